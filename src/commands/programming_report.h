#pragma once
// A printer's whole programming, read back at once and put in words (orbidexctl
// read-programming; a technician's view of what the printer holds).
#include <map>
#include <optional>
#include <string>

#include "commands/readbacks.h"

namespace orbidex {

struct ProgrammingSnapshot {
    int model = 0;
    std::optional<TaxTable> taxRates;  // nothing when the printer did not answer
    PaymentMethods paymentMethods;
    NameTable reportNames;
    NameTable voucherNames;
    std::string applicationName;
    CurrencyNames currencyNames;
    std::string currencySymbol;
    std::string storeIdentification;
    std::string operatorName;
    ProgrammingOptions options;
    DocumentLines documentLines;
    Decimals decimals;
    std::optional<char> emulation;
    char codePage = 0;
    std::optional<PrinterClock> clock;
    std::string ecfNumber;
    bool transportMode = false;
    HeaderText header;
    std::optional<LogoReadBack> logo;  // nothing when not read
    // Registers whose read failed -> "sem resposta" or "erro NNN ...": their items show that
    // instead of a value.
    std::map<std::string, std::string> failures;
};

// Every read-back, one after the other; the logo only when asked (it is long).
ProgrammingSnapshot ReadProgramming(int model, bool withLogo);

// Readable text, one item per line, in the editor's words; never a zero or control byte
// (other than the line ends).
std::string DescribeProgramming(const ProgrammingSnapshot& snapshot);

}  // namespace orbidex
