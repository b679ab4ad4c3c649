#pragma once
// Credit/debit vouchers, cash movements, management reports with text and barcodes, the X
// and Z reports, and slip authentication. Same conventions as commands/fiscal.h.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/fiscal.h"
#include "commands/frame_writer.h"

namespace orbidex {

// --- credit/debit voucher

std::optional<Frame> OpenCreditDebitVoucherFrame(int method, int instalments,
                                                 std::string_view couponCoo, int64_t amount,
                                                 const ConsumerData& consumer);
// FS F 212; on success LastVoucherCoo gets reply bytes 9-14.
bool OpenCreditDebitVoucher(int method, int instalments, std::string_view couponCoo, int64_t amount,
                            const ConsumerData& consumer);

// FS F 213 (voucher) or FS F 231 (management report): bitmap 0 none, 1-5.
std::optional<Frame> DocumentTextFrame(Cmd command, std::string_view text, int bitmap);
bool VoucherText(std::string_view text, int bitmap = 0);
bool ManagementReportText(std::string_view text, int bitmap = 0);

std::optional<Frame> BareFrame(Cmd command);  // the head and the check byte
bool CloseCreditDebitVoucher();
bool ReprintVoucher();
bool CloseManagementReport();

std::optional<Frame> VoucherInstalmentCopyFrame(const ConsumerData& consumer);
bool VoucherInstalmentCopy(const ConsumerData& consumer);

std::optional<Frame> ReverseVoucherFrame(std::string_view voucherCoo, const ConsumerData& consumer);
bool ReverseVoucher(std::string_view voucherCoo, const ConsumerData& consumer);

// --- cash movements and reports

std::optional<Frame> CashMovementFrame(bool supply, int64_t amount, std::string_view text);
bool CashMovement(bool supply, int64_t amount, std::string_view text);

std::optional<Frame> OpenManagementReportFrame(int report);
// copyCoo: LastDocumentCoo gets reply bytes 9-14 on success.
bool OpenManagementReport(int report, bool copyCoo = true);

struct BarcodeRecord {
    bool vertical = false;
    std::string symbology = "01";  // "01".."11"
    char width = '3';              // '2'..'5'
    std::string height = "080";    // "050".."200"
    bool humanReadable = true;
    std::string data;          // at most 50
    std::string verticalText;  // at most 600
};
std::optional<Frame> PrintBarcodeFrame(const BarcodeRecord& barcode);
bool PrintBarcode(const BarcodeRecord& barcode);

std::optional<Frame> PrintXReportFrame();
bool PrintXReport();

// FS F 234 with "ddmmyyhhmmss".
std::optional<Frame> PrintZReportFrame(std::string_view dateTime);
bool PrintZReport(std::string_view dateTime);
// The PC's local date and time as "ddmmyyhhmmss".
std::string ZReportDateTimeNow();

// --- authentication

// Each side is a command of its own (the authentication rows of the command table).
enum class AuthenticationSide { Left, Right, FrontSlip };
std::optional<Frame> AuthenticateFrame(std::string_view text, AuthenticationSide side);
// Waits without limit for the slip (the printer answers once it has authenticated) unless
// CancelAuthentication is called meanwhile, which sends one CAN byte and succeeds.
bool Authenticate(std::string_view text, AuthenticationSide side);
void CancelAuthentication();

}  // namespace orbidex
