#pragma once
// The non-fiscal documents of the console: registration in a non-fiscal totalizer, the
// credit/debit voucher (emission, text, copies, reprint, reversal), the management report and
// the cash withdrawal or supply. The screens copy their fields into these records; each
// function runs the whole command sequence (on a worker, never on the user-interface thread)
// and reports printer errors through the builders.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/fiscal.h"

namespace orbidex {

// Lines joined, each followed by CR LF (the text boxes' lines as the printer takes them).
std::string LinesWithCrLf(const std::vector<std::string>& lines);

// The lines of a text box's text, the one rule of every screen: lines end in LF, CR LF or CR;
// a line break at the very end starts no line of its own (a text that ends with Enter sends
// no extra empty line), and an empty text has no lines. "a\n\n" is "a" and an empty line.
std::vector<std::string> MemoLines(std::string_view text);

// Text bytes one FS F 213 / FS F 231 frame carries: CommandBuffer less the frame's own 8 bytes.
constexpr size_t kDocumentTextChunk = 1016;
// Splits `text` into pieces of at most `limit` bytes, cutting after a LF where one falls in the
// piece, otherwise at the limit: nothing is dropped and the pieces joined give `text` back.
std::vector<std::string> SplitDocumentText(std::string_view text,
                                           size_t limit = kDocumentTextChunk);

// The non-fiscal registration record of the screen: totalizer code, 11 amount digits, the
// action letter ('N', 'A', 'D'), the unit letter ('V', 'P') and the adjustment digits (11 for
// a value, 4 for a percentage).
struct NonFiscalRegistration {
    std::string totalizer;  // "03".."20"
    std::string amount;     // 11 digits
    char action = 'N';
    char unit = 'V';
    std::string adjustment;  // digits

    // The 27-byte zero-filled record (the last byte is the zero).
    std::string Record() const;
};
// RegisterNonFiscal with the record's fields; a malformed record is refused with a message.
bool SendNonFiscalRegistration(const NonFiscalRegistration& registration);

// Text of a voucher or a management report: nothing is sent for an empty text; a text longer
// than one command goes as several commands, split at line boundaries. `report` picks FS F 231
// (management report) over FS F 213 (voucher). Then, unless a command failed, waits until the
// printer is no longer busy (also for an empty text when `waitWhenEmpty`). False when a
// command failed.
bool SendDocumentText(bool report, std::string_view text, int bitmap, bool waitWhenEmpty);

// The voucher emission fields of the first tab.
struct VoucherEmission {
    std::string method;       // code of the linked payment method, "01".."20"
    std::string instalments;  // two digits
    std::string couponCoo;    // six digits
    std::string amount;       // 12 digits
    std::optional<ConsumerData> consumer;
};
bool EmitVoucher(const VoucherEmission& emission);

// Reversal: FS F 218, then (once the printer is idle again) FS F 214.
bool ReverseAndCloseVoucher(std::string_view voucherCoo, const ConsumerData& consumer);

// Withdrawal (supply false) or supply: the text is cut to 619 bytes.
constexpr size_t kCashMovementTextLimit = 619;
bool SendCashMovement(bool supply, std::string_view amountDigits, std::string_view text);

// Blank-trimmed digits as a number; nullopt when anything else is there.
std::optional<int64_t> DigitsValue(std::string_view digits);

}  // namespace orbidex
