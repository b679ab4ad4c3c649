// Decoders of the programming read-backs (no I/O).
#include <algorithm>
#include <cctype>

#include "commands/readbacks.h"
#include "commands/register_text.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// Typed as char so that it equals a 0xFF byte of the reply even where char is signed; the int 0xFF
// would not.
constexpr char kEmpty = '\xFF';

// substr throws when the offset lies beyond the end, so a short reply yields an empty or shortened
// piece instead.
std::string_view Slice(std::string_view data, size_t offset, size_t n) {
    if (offset >= data.size()) return {};
    return data.substr(offset, n);
}

// The caller must have checked that both characters exist and are digits.
int TwoDigits(std::string_view text, size_t offset) {
    return (text[offset] - '0') * 10 + (text[offset + 1] - '0');
}

}  // namespace

TaxTable DecodeTaxRates(std::string_view data) {
    TaxTable table;
    for (size_t i = 0; i < table.size(); ++i) {
        std::string entry(Slice(data, i * 5, 5));
        entry.resize(5, '\0');
        // In a full entry the type byte precedes the four digits: "11800" is a service tax at
        // "1800".
        table[i].isServiceTax = entry[0] != '0' && entry[0] != kEmpty;
        // A slot past a short reply reads blanks: empty, like a slot the printer marks so.
        table[i].rate = entry[1] == kEmpty || entry[1] == ' ' ? "////" : entry.substr(1, 4);
    }
    return table;
}

NameTable DecodeNameTable(std::string_view data, bool trimTrailingBlanks) {
    NameTable names;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string entry(Slice(data, i * 15, 15));
        entry.resize(15, ' ');
        // The mark in the first byte voids the whole entry, so whatever follows it never shows up
        // as a name.
        if (entry[0] == kEmpty) entry.assign(15, ' ');
        if (trimTrailingBlanks) entry = TrimTrailingBlanks(entry);
        names[i] = PrintableText(entry);
    }
    return names;
}

PaymentMethods DecodePaymentMethods(std::string_view table126, std::string_view register133) {
    NameTable names = DecodeNameTable(table126, true);
    // A count that is not two digits (no reply) leaves every method unbound.
    size_t unbound = names.size();
    if (register133.size() >= 2 && std::isdigit(static_cast<unsigned char>(register133[0])) &&
        std::isdigit(static_cast<unsigned char>(register133[1])))
        unbound = static_cast<size_t>(TwoDigits(register133, 0));
    PaymentMethods methods;
    for (size_t i = 0; i < methods.size(); ++i) {
        methods[i].description = names[i];
        methods[i].bound = i >= unbound;
    }
    return methods;
}

Guillotine DecodeGuillotine(int model, char registerByte) {
    // Only the lowest bit counts on these models: '1' is 0x31 and means on, '0' is 0x30 and means
    // off.
    if (!ModelRow(model).partialCut) return {(registerByte & 1) != 0, false};
    if (registerByte == '1') return {true, false};
    if (registerByte == '2') return {true, true};
    return {};
}

std::optional<char> DecodeEmulation(std::string_view register138) {
    // Only the first ten characters are compared, the five leading blanks included; anything after
    // them is ignored.
    std::string_view name = Slice(register138, 0, 10);
    if (name == "     TR-05") return kEmulationTR05;
    if (name == "     TR-03") return kEmulationTR03;
    return std::nullopt;
}

std::optional<PrinterClock> DecodeClock(std::string_view data) {
    // The digit check must come first, as TwoDigits tests nothing.
    if (data.size() < 14 ||
        !std::all_of(data.begin(), data.begin() + 14, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    PrinterClock clock;
    clock.day = TwoDigits(data, 0);
    clock.month = TwoDigits(data, 2);
    // The order is that of ClockFrame: "01022025134500" is 1 February, 20 * 100 + 25 = 2025,
    // 13:45:00.
    clock.year = TwoDigits(data, 4) * 100 + TwoDigits(data, 6);
    clock.hour = TwoDigits(data, 8);
    clock.minute = TwoDigits(data, 10);
    clock.second = TwoDigits(data, 12);
    return clock;
}

}  // namespace orbidex
