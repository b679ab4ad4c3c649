#pragma once
// Programming read-backs: register reads (FS R 200) decoded into what the data editor shows.
// The reads do not check the reply's error code; a read that gets no reply decodes the
// time-out filler, except where a result says otherwise. Texts come back as UTF-8.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/header_text.h"
#include "commands/programming.h"
#include "link/exchange.h"

namespace orbidex {

struct TaxRate {
    bool isServiceTax = false;  // ISS; ICMS otherwise
    std::string rate = "////";  // four digits in hundredths of a percent, "////" when empty

    bool operator==(const TaxRate&) const = default;
};
using TaxTable = std::array<TaxRate, 16>;

struct PaymentMethod {
    std::string description;  // trailing blanks removed
    bool bound = false;

    bool operator==(const PaymentMethod&) const = default;
};
using PaymentMethods = std::array<PaymentMethod, 20>;
using NameTable = std::array<std::string, 20>;

struct DocumentLines {
    std::string separation;       // register "122", two digits
    std::string guillotineLines;  // register "123", two digits
};

struct Guillotine {
    bool on = false;
    bool partialCut = false;  // models outside the TR-10/20 group only
};

struct ProgrammingOptions {
    bool daylightSaving = false;      // 108
    bool issDiscount = false;         // 109
    bool oneLineDescription = false;  // 110
    bool quantityZeros = false;       // 111
    bool valueThirdZero = false;      // 112
    Guillotine guillotine;            // 113
    bool headerInAdvance = false;     // 119 (the register holds the inverse)
    bool truncation = false;          // 165: '0' rounding, anything else truncation
};

struct Decimals {
    int quantity = 0;  // 0 when the register did not hold a digit
    int value = 0;
};

struct PrinterClock {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;

    bool operator==(const PrinterClock&) const = default;
};

// While alive, every read-back on this thread that gets no reply or an error reply is noted
// here (register number -> "sem resposta" or "erro NNN ..."); the failed read decodes blanks.
class ReadFailureLog {
  public:
    ReadFailureLog();
    ~ReadFailureLog();
    ReadFailureLog(const ReadFailureLog&) = delete;
    ReadFailureLog& operator=(const ReadFailureLog&) = delete;

    const std::map<std::string, std::string>& Failures() const { return failures_; }
    // The same failures in the order they happened.
    const std::vector<std::pair<std::string, std::string>>& InOrder() const { return inOrder_; }
    void Note(const std::string& reg, const std::string& failure);
    // A read got no reply at all: the printer is gone, and the later reads are noted
    // "sem resposta" without waiting for each one's time-out.
    bool PrinterGone() const { return gone_; }

  private:
    std::map<std::string, std::string> failures_;
    std::vector<std::pair<std::string, std::string>> inOrder_;
    bool gone_ = false;
    ReadFailureLog* previous_;
};

// ---- Decoders (data = register content, from reply byte 5)
TaxTable DecodeTaxRates(std::string_view data);  // 80 bytes
// 20 entries of 15; an entry starting with 0xFF is 15 blanks; optionally trailing blanks cut.
NameTable DecodeNameTable(std::string_view data, bool trimTrailingBlanks);
// Register "133" gives how many methods, from the first, are not bound.
PaymentMethods DecodePaymentMethods(std::string_view table126, std::string_view register133);
Guillotine DecodeGuillotine(int model, char registerByte);
// "2" TR-05, "3" TR-03, nothing for any other name.
std::optional<char> DecodeEmulation(std::string_view register138);
// Nothing unless the 14 characters are digits.
std::optional<PrinterClock> DecodeClock(std::string_view register066);

// ---- Reads
std::optional<TaxTable> ReadTaxRates();  // nothing when no reply came
PaymentMethods ReadPaymentMethods();
NameTable ReadReportNames();   // blanks kept
NameTable ReadVoucherNames();  // blanks kept
std::string ReadApplicationName();
CurrencyNames ReadCurrencyNames();  // blanks kept
std::string ReadStoreIdentification();
std::string ReadOperator();
DocumentLines ReadDocumentLines();
char ReadCodePage();  // '0' ISO 8859-1, '1' CP 850, '2' Abicomp, '3' CP 437
std::optional<char> ReadEmulation();
Decimals ReadDecimals();
std::string ReadCurrencySymbol();  // two blanks: none programmed
bool ReadDaylightSaving();
ProgrammingOptions ReadOptions(int model);
std::string ReadEcfNumber();
bool ReadTransportMode();
std::optional<PrinterClock> ReadClock(ReplyWait wait = WaitNormal);
HeaderText ReadHeaderText(int model);

// ---- Logo (registers "146" and "135")
constexpr size_t kLogoBufferSize = 7500;
constexpr int kLogoEmptyPollLimit = 200;

struct LogoReadBack {
    // Refused: register "146" was answered with an error (`failure`, shown already).
    enum class Status { Ok, NoLogo, Timeout, LineDown, Refused };
    Status status = Status::NoLogo;
    std::string failure;
    std::vector<uint8_t> data;  // 5-byte head and the rows, at most kLogoBufferSize bytes
    bool truncated = false;     // the printer announced more than the buffer holds: the read
                                // stopped at the buffer's end
};
// Shows "Impressora não possui logotipo.", "Erro ao ler Logotipo (TIMEOUT)" or the printer's
// error as they happen (not a line that went silent: the caller tells that).
LogoReadBack ReadLogo();

}  // namespace orbidex
