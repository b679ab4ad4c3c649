/*
 * Sends registrations, report and voucher texts, voucher emissions and reversals, and cash
 * movements. Digit fields arrive as text and are read by DigitsValue before any command, so one
 * bad field shows kFrameTooLongText and nothing is sent. Long text is split by SplitDocumentText
 * and goes out piece by piece, with a wait for the printer at the end. No state is kept between
 * calls.
 */
#include "fiscal/documents.h"

#include "commands/registers.h"
#include "commands/transact.h"
#include "commands/vouchers.h"
#include "platform/dialogs.h"

namespace orbidex {

std::string LinesWithCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::vector<std::string> MemoLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        lines.emplace_back(text.substr(start, end - start));
        // CR LF counts as one break, and so does a CR or LF alone: "a\r\n\r\nb" gives "a", "" and
        // "b". A break at the very end adds no empty line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> SplitDocumentText(std::string_view text, size_t limit) {
    std::vector<std::string> pieces;
    // A limit of 0 could yield empty cuts and a loop without end.
    if (limit == 0) limit = 1;
    while (!text.empty()) {
        size_t cut = text.size();
        if (cut > limit) {
            // Cuts just after the last LF within the limit: with limit 10 and an LF at index 6 the
            // piece is 7 bytes. A longer line is cut at the limit itself.
            size_t lf = text.rfind('\n', limit - 1);
            cut = lf == std::string_view::npos ? limit : lf + 1;
        }
        pieces.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    return pieces;
}

std::string NonFiscalRegistration::Record() const {
    std::string record(27, '\0');
    std::string fields = totalizer + amount + action + unit + adjustment;
    // At most 26 bytes are copied, so the last byte stays zero and the record keeps its size.
    record.replace(0, std::min(fields.size(), record.size() - 1), fields, 0,
                   std::min(fields.size(), record.size() - 1));
    return record;
}

std::optional<int64_t> DigitsValue(std::string_view digits) {
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    // Blanks are trimmed outside and refused inside: " 12 " is 12, "1 2" is nothing. Eighteen
    // digits cannot overflow int64_t.
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool SendNonFiscalRegistration(const NonFiscalRegistration& registration) {
    auto totalizer = DigitsValue(registration.totalizer);
    auto amount = DigitsValue(registration.amount);
    auto adjustment =
        Adjustment::FromLetters(registration.action, registration.unit, registration.adjustment);
    if (!totalizer || !amount || !adjustment) {
        ShowError(kFrameTooLongText);
        return false;
    }
    return RegisterNonFiscal(static_cast<int>(*totalizer), *amount, *adjustment);
}

bool SendDocumentText(bool report, std::string_view text, int bitmap, bool waitWhenEmpty) {
    if (text.empty()) {
        if (waitWhenEmpty) WaitIdle();
        return true;
    }
    // The bitmap goes with the first piece only: it is printed once, above the text.
    for (const std::string& piece : SplitDocumentText(text)) {
        bool ok = report ? ManagementReportText(piece, bitmap) : VoucherText(piece, bitmap);
        // Pieces sent before a failure are not taken back, and the final wait is skipped.
        if (!ok) return false;
        bitmap = 0;
    }
    WaitIdle();
    return true;
}

bool EmitVoucher(const VoucherEmission& emission) {
    auto method = DigitsValue(emission.method);
    auto instalments = DigitsValue(emission.instalments);
    auto amount = DigitsValue(emission.amount);
    if (!method || !instalments || !amount) {
        ShowError(kFrameTooLongText);
        return false;
    }
    return OpenCreditDebitVoucher(static_cast<int>(*method), static_cast<int>(*instalments),
                                  emission.couponCoo, *amount,
                                  emission.consumer.value_or(ConsumerData{}));
}

bool ReverseAndCloseVoucher(std::string_view voucherCoo, const ConsumerData& consumer) {
    if (!ReverseVoucher(voucherCoo, consumer)) return false;
    // The close goes out only once the wait has succeeded; a failed step ends the sequence, so a
    // false result can come after the reversal was already sent.
    if (!WaitIdle()) return false;
    return CloseCreditDebitVoucher();
}

bool SendCashMovement(bool supply, std::string_view amountDigits, std::string_view text) {
    auto amount = DigitsValue(amountDigits);
    if (!amount) {
        ShowError(kFrameTooLongText);
        return false;
    }
    if (text.size() > kCashMovementTextLimit) text = text.substr(0, kCashMovementTextLimit);
    return CashMovement(supply, *amount, text);
}

}  // namespace orbidex
