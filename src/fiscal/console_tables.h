#pragma once
// ConsoleTables: what the fiscal console reads from the printer's programming and the
// document screens offer as lists. Each list pairs the text shown with the two-character
// code sent for it; entry k of a list is sent as code k (position 0 when nothing is selected).
// Filled by the console's list reading; read by the document screens on the user-interface
// thread.
#include <string>
#include <vector>

namespace orbidex {

struct ConsoleEntry {
    std::string text;  // UTF-8, as shown ("17,00%", "CARTAO")
    std::string code;  // two digits ("01", "17")

    bool operator==(const ConsoleEntry&) const = default;
};

struct ConsoleTables {
    std::vector<ConsoleEntry> icms;           // cbSTICMS of both item screens (22 at most)
    std::vector<ConsoleEntry> issqn;          // cbSTISSQN (22 at most)
    std::vector<ConsoleEntry> linkedMethods;  // cbFPV, cbFPV1, cbFPV2, the voucher screen's cbFPV
    std::vector<ConsoleEntry> otherMethods;   // cbFPNV, cbFPNV1, cbFPNV2
    std::vector<ConsoleEntry> nonFiscal;      // cbCNFNV ("03" to "20")
    std::vector<ConsoleEntry> reports;        // cbRG ("01" to "20")
    // Register "139": quantity decimals, then unit-value decimals ("32" before the first reading).
    std::string PrinterDecimals = "32";

    // The code behind entry `index` of `list` (position 0 for -1, "" for an empty list).
    static std::string CodeAt(const std::vector<ConsoleEntry>& list, int index) {
        if (list.empty()) return {};
        if (index < 0 || index >= static_cast<int>(list.size())) index = 0;
        return list[static_cast<size_t>(index)].code;
    }
};

// The process-wide tables (the console owns their contents).
ConsoleTables& Tables();

}  // namespace orbidex
