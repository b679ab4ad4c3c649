/*
 * Turns the printer's tax rates, payment methods, totalizers, reports and decimals into the lists
 * and masks the console shows. ReadConsoleLists does the reading and hands the raw tables to
 * BuildConsoleTables, which touches no device: it makes a Candidate per slot, sorts them and
 * copies the usable ones. A code is set from the slot position before sorting, so it stays with
 * its entry wherever that lands. The rate read comes first, and the other reads are skipped when
 * it fails.
 */
#include "fiscal/console_lists.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "commands/registers.h"
#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// One candidate entry: the bytes compared when sorting (wire text, a zero byte, the number),
// the text shown and the code sent.
struct Candidate {
    // The zero byte sorts below all others and the code ends the key, so equal names keep slot
    // order: two slots named CARTAO, 04 and 07, stay 04 before 07.
    std::string key;
    std::string text;
    std::string code;
};

std::string TwoDigits(int n) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02d", n % 100);
    return buffer;
}

Candidate NameCandidate(const std::string& name, int number) {
    std::string wire = ToWire(name);
    // resize both cuts and pads, so a name fills exactly 15 bytes; the shown text is taken back
    // from these bytes and so shows the cut too.
    wire.resize(15, ' ');
    Candidate c;
    c.code = TwoDigits(number);
    c.key = wire + std::string(1, '\0') + c.code;
    c.text = FromWire(TrimTrailingBlanks(wire));
    return c;
}

void SortFrom(std::vector<Candidate>& list, size_t first) {
    // Guards the iterator sum below: begin() plus more than size() is undefined, as with an empty
    // list and first = 1.
    if (list.size() <= first) return;
    std::sort(list.begin() + static_cast<std::ptrdiff_t>(first), list.end(),
              [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
}

// A name slot worth offering: not five blanks at its start, and a printable first byte.
bool Offered(const Candidate& c) {
    // The cast matters where char is signed: an accented first letter such as 0xC7 would be
    // negative and fail the >= 0x20 test.
    const auto first = static_cast<unsigned char>(c.key[0]);
    return c.key.compare(0, 5, "     ") != 0 && first >= 0x20 && first != 0x7F;
}

void AddOffered(const std::vector<Candidate>& from, std::vector<ConsoleEntry>& to) {
    for (const Candidate& c : from)
        if (Offered(c)) to.push_back({c.text, c.code});
}

}  // namespace

ConsoleTables FixedConsoleTables() {
    ConsoleTables t;
    static const char* const kIcms[] = {"F1", "F2", "I1", "I2", "N1", "N2"};
    static const char* const kIssqn[] = {"FS1", "FS2", "IS1", "IS2", "NS1", "NS2"};
    // Codes run on from one list to the next: F1 to N2 are 17 to 22, FS1 to NS2 are 23 to 28.
    for (int i = 0; i < 6; ++i) {
        t.icms.push_back({kIcms[i], TwoDigits(17 + i)});
        t.issqn.push_back({kIssqn[i], TwoDigits(23 + i)});
    }
    return t;
}

ConsoleTables BuildConsoleTables(const TaxTable& rates, const PaymentMethods& methods,
                                 const NameTable& nonFiscal, const NameTable& reports,
                                 std::string_view decimals) {
    ConsoleTables t = FixedConsoleTables();

    std::vector<Candidate> icms, issqn;
    for (size_t i = 0; i < rates.size(); ++i) {
        std::string r = rates[i].rate;
        // A missing digit is filled with '/', so an empty slot becomes "//,//%" and addRates drops
        // it for not starting with a digit; "1700" becomes "17,00%".
        r.resize(4, '/');
        Candidate c;
        c.text = r.substr(0, 2) + "," + r.substr(2, 2) + "%";
        c.code = TwoDigits(static_cast<int>(i) + 1);
        c.key = c.text + std::string(1, '\0') + c.code;
        (rates[i].isServiceTax ? issqn : icms).push_back(c);
    }
    SortFrom(icms, 0);
    SortFrom(issqn, 0);
    auto addRates = [](const std::vector<Candidate>& from, std::vector<ConsoleEntry>& to) {
        for (const Candidate& c : from)
            if (c.text[0] >= '0' && c.text[0] <= '9') to.push_back({c.text, c.code});
    };
    addRates(icms, t.icms);
    addRates(issqn, t.issqn);

    std::vector<Candidate> other, linked;
    for (size_t i = 0; i < methods.size(); ++i) {
        Candidate c = NameCandidate(methods[i].description, static_cast<int>(i) + 1);
        (methods[i].bound ? linked : other).push_back(c);
    }
    SortFrom(other, 1);  // the first method (cash) keeps its place
    SortFrom(linked, 0);
    AddOffered(other, t.otherMethods);
    AddOffered(linked, t.linkedMethods);

    std::vector<Candidate> totalizers;
    for (size_t i = 2; i < nonFiscal.size(); ++i)
        totalizers.push_back(NameCandidate(nonFiscal[i], static_cast<int>(i) + 1));
    SortFrom(totalizers, 0);
    AddOffered(totalizers, t.nonFiscal);

    std::vector<Candidate> reportList;
    for (size_t i = 0; i < reports.size(); ++i)
        reportList.push_back(NameCandidate(reports[i], static_cast<int>(i) + 1));
    // Slot 1 is left out of the sort, so if offered it heads the list with code "01".
    SortFrom(reportList, 1);
    AddOffered(reportList, t.reports);

    t.PrinterDecimals = std::string(decimals.substr(0, 2));
    t.PrinterDecimals.resize(2, ' ');
    return t;
}

std::string DecimalsReadFailedText(const std::string& failure, std::string_view inForce) {
    const std::string q(1, inForce.size() > 0 ? inForce[0] : '?');
    const std::string v(1, inForce.size() > 1 ? inForce[1] : '?');
    return "Erro ao ler as casas decimais da IF (registrador 139): " + failure +
           "\r\nMantidas as casas decimais em uso: " + q + " na quantidade e " + v + " no valor.";
}

bool ReadConsoleLists(ConsoleTables& tables) {
    // The reads of the list reading never go into a macro being recorded; the recorder's
    // buttons stay the only ones to change its state, even while the lists are read.
    NotRecorded notRecorded;

    std::optional<TaxTable> rates = ReadTaxRates();
    if (!rates) {
        tables = FixedConsoleTables();
        ShowError("Erro ao ler programação da IF!");
        return false;
    }
    const PaymentMethods methods = ReadPaymentMethods();
    const NameTable nonFiscal = ReadVoucherNames();
    const NameTable reports = ReadReportNames();
    // A failed decimals read keeps the decimals in force (no error filler taken for digits):
    // values sent with the wrong decimals would go out 10 or 100 times off.
    const std::string inForce = tables.PrinterDecimals;
    const CheckedRegister decimals = ReadRegisterChecked("139");
    // A reply can succeed and still hold no usable decimals, so both characters must be digits
    // before they replace the ones in force.
    const bool digits = decimals.ok && decimals.content.size() >= 2 &&
                        std::isdigit(static_cast<unsigned char>(decimals.content[0])) &&
                        std::isdigit(static_cast<unsigned char>(decimals.content[1]));
    // Both views point into locals that outlive the call, and the builder copies the two
    // characters.
    tables = BuildConsoleTables(
        *rates, methods, nonFiscal, reports,
        digits ? std::string_view(decimals.content).substr(0, 2) : std::string_view(inForce));
    if (!digits) {
        ShowError(DecimalsReadFailedText(
            decimals.ok ? "resposta sem as casas decimais" : decimals.failure, inForce));
        return false;
    }
    return true;
}

// The quantity masks have seven digit places and the unit-value masks eight, the counts
// SaleItemFromScreen reads; only the separators move. Typed digits 0001500 mean 1,500 under
// "0.000,000" and 15,00 under "00.000,00".
std::string CancelQuantityMask(char quantityDigit) {
    if (quantityDigit == '4') return "000,0000;0;_";
    if (quantityDigit == '3') return "0.000,000;0;_";
    return "00.000,00;0;_";
}

std::string UnitValueMask(char valueDigit) {
    return valueDigit == '3' ? "00.000,000;0;_" : "000.000,00;0;_";
}

std::string QuantityMask(char quantityDigit) {
    switch (quantityDigit) {
        case '5':
            return "00,00000;0;_";
        case '4':
            return "000,0000;0;_";
        case '3':
            return "0.000,000;0;_";
        default:
            return "00.000,00;0;_";
    }
}

ExtendedItemControls ExtendedItemControlsFor(bool viSwitch, int model, int firmwareVersion) {
    ExtendedItemControls c;
    if (!viSwitch) return c;
    // INMETRO and decimals share the promotional bitmap's condition, so a change to
    // PromoBitmapAvailable moves them too.
    c.inmetro = c.decimals = PromoBitmapAvailable(model, firmwareVersion);
    c.calculation = firmwareVersion >= ModelRow(model).calculationFirmware;
    return c;
}

}  // namespace orbidex
