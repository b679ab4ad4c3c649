/*
 * Builds and sends the commands for vouchers, cash movements, management reports, barcodes, the X
 * and Z reports and slip authentication. Nearly all go the same way: a frame builder returns
 * nullopt for input that does not fit, and Execute refuses that or sends the frame and checks the
 * reply. Commands that open or reverse a document then keep its COO in the shared state.
 * Authentication runs its own receive loop instead, because it may wait indefinitely and can be
 * cancelled from outside through an atomic flag.
 */
#include "commands/vouchers.h"

#include <cstring>
#include <ctime>

#include "commands/registers.h"
#include "commands/transact.h"
#include "link/error_report.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "platform/local_time.h"
#include "shared/app_state.h"

namespace orbidex {
namespace {

// Atomic because it is raised by CancelAuthentication while Authenticate, holding the link lock,
// polls it between waits.
std::atomic<bool> cancelAuthentication{false};

void KeepCoo(std::string& field, const Reply& reply) {
    // Transact has released the lock by the time its reply gets here, so it is taken again to
    // write the shared field.
    auto lock = LockLink();
    field = reply.Text(9, 6);
}

// Register "138": a model name right-aligned in ten characters.
std::string EmulationMode() {
    // Searching the text instead of comparing it makes the padding irrelevant. Any other content
    // gives an empty result, which switches off both reply checks at the end of Authenticate.
    std::string content = ReadRegisterText("138", 10);
    if (content.find("TR-05") != std::string::npos) return "TR-05";
    if (content.find("TR-03") != std::string::npos) return "TR-03";
    return {};
}

}  // namespace

std::optional<Frame> OpenCreditDebitVoucherFrame(int method, int instalments,
                                                 std::string_view couponCoo, int64_t amount,
                                                 const ConsumerData& consumer) {
    FrameWriter writer(Cmd::OpenVoucher);
    writer.Number(method, 2).Number(instalments, 2).DigitText(couponCoo, 6).Number(amount, 12);
    AppendConsumerData(writer, consumer);
    return writer.Finish();
}

bool OpenCreditDebitVoucher(int method, int instalments, std::string_view couponCoo, int64_t amount,
                            const ConsumerData& consumer) {
    Reply reply;
    if (!Execute(OpenCreditDebitVoucherFrame(method, instalments, couponCoo, amount, consumer),
                 &reply)) {
        return false;
    }
    KeepCoo(App().LastVoucherCoo, reply);
    return true;
}

std::optional<Frame> DocumentTextFrame(Cmd command, std::string_view text, int bitmap) {
    FrameWriter writer(command);
    AppendPromoBitmap(writer, bitmap);
    writer.Terminated(text);
    return writer.Finish();
}

bool VoucherText(std::string_view text, int bitmap) {
    return Execute(DocumentTextFrame(Cmd::VoucherText, text, bitmap));
}

bool ManagementReportText(std::string_view text, int bitmap) {
    return Execute(DocumentTextFrame(Cmd::ReportText, text, bitmap));
}

std::optional<Frame> BareFrame(Cmd command) {
    return FrameWriter(command).Finish();
}
bool CloseCreditDebitVoucher() {
    return Execute(BareFrame(Cmd::CloseVoucher));
}
bool ReprintVoucher() {
    return Execute(BareFrame(Cmd::Reprint));
}
bool CloseManagementReport() {
    return Execute(BareFrame(Cmd::CloseReport));
}

std::optional<Frame> VoucherInstalmentCopyFrame(const ConsumerData& consumer) {
    FrameWriter writer(Cmd::VoucherCopy);
    AppendConsumerData(writer, consumer);
    return writer.Finish();
}

bool VoucherInstalmentCopy(const ConsumerData& consumer) {
    return Execute(VoucherInstalmentCopyFrame(consumer));
}

std::optional<Frame> ReverseVoucherFrame(std::string_view voucherCoo,
                                         const ConsumerData& consumer) {
    FrameWriter writer(Cmd::ReverseVoucher);
    writer.DigitText(voucherCoo, 6);
    AppendConsumerData(writer, consumer);
    return writer.Finish();
}

bool ReverseVoucher(std::string_view voucherCoo, const ConsumerData& consumer) {
    Reply reply;
    // On a refusal LastVoucherCoo keeps its earlier value.
    if (!Execute(ReverseVoucherFrame(voucherCoo, consumer), &reply)) return false;
    KeepCoo(App().LastVoucherCoo, reply);
    return true;
}

std::optional<Frame> CashMovementFrame(bool supply, int64_t amount, std::string_view text) {
    FrameWriter writer(supply ? Cmd::CashSupply : Cmd::CashWithdrawal);
    writer.Number(amount, 11).Terminated(text);
    return writer.Finish();
}

bool CashMovement(bool supply, int64_t amount, std::string_view text) {
    return Execute(CashMovementFrame(supply, amount, text));
}

std::optional<Frame> OpenManagementReportFrame(int report) {
    return FrameWriter(Cmd::OpenReport).Number(report, 2).Finish();
}

bool OpenManagementReport(int report, bool copyCoo) {
    Reply reply;
    if (!Execute(OpenManagementReportFrame(report), &reply)) return false;
    if (copyCoo) KeepCoo(App().LastDocumentCoo, reply);
    return true;
}

std::optional<Frame> PrintBarcodeFrame(const BarcodeRecord& barcode) {
    // The data ends with a zero byte and the vertical text with SYN: neither may hold them.
    if (barcode.data.size() > 50 || barcode.verticalText.size() > 600 ||
        barcode.data.find('\0') != std::string::npos ||
        barcode.verticalText.find('\x16') != std::string::npos) {
        return std::nullopt;
    }
    // A barcode travels inside a report text command as an ESC sequence. With the record's
    // defaults and data "123" the content is ESC, 'b', "01", '3', "080", '1', "123", 0, line feed,
    // 0xFF.
    FrameWriter writer(Cmd::ReportText);
    writer.Byte(ESC)
        .Byte(barcode.vertical ? 'a' : 'b')
        .DigitText(barcode.symbology, 2)
        .DigitText(std::string_view(&barcode.width, 1), 1)
        .DigitText(barcode.height, 3)
        .Byte(barcode.humanReadable ? '1' : '0')
        .Bytes(barcode.data)
        .Byte(0);
    if (barcode.vertical) {
        // The vertical text is bracketed by 0x16 0x12 and 0x16 0x13. Without the vertical flag it
        // is not sent, yet the checks above still apply to it.
        writer.Byte(0x16).Byte(0x12).Bytes(barcode.verticalText).Byte(0x16).Byte(0x13);
    }
    writer.Byte('\n').Byte(0xFF);
    return writer.Finish();
}

bool PrintBarcode(const BarcodeRecord& barcode) {
    return Execute(PrintBarcodeFrame(barcode));
}

std::optional<Frame> PrintXReportFrame() {
    return FrameWriter(Cmd::XReport).Byte('0').Finish();
}
bool PrintXReport() {
    return Execute(PrintXReportFrame());
}

std::optional<Frame> PrintZReportFrame(std::string_view dateTime) {
    if (dateTime.size() != 12) return std::nullopt;
    return FrameWriter(Cmd::ZReport).DigitText(dateTime, 12).Finish();
}

bool PrintZReport(std::string_view dateTime) {
    return Execute(PrintZReportFrame(dateTime));
}

std::string ZReportDateTimeNow() {
    std::time_t now = std::time(nullptr);
    const std::tm local = LocalTime(now);
    // Twelve digits and the terminator fit in 16: 5 March 2024 at 14:07:09 gives "050324140709",
    // the length PrintZReportFrame insists on.
    char text[16];
    std::strftime(text, sizeof text, "%d%m%y%H%M%S", &local);
    return text;
}

std::optional<Frame> AuthenticateFrame(std::string_view text, AuthenticationSide side) {
    if (text.size() > 18) return std::nullopt;
    const Cmd command = side == AuthenticationSide::Left    ? Cmd::AuthenticateLeft
                        : side == AuthenticationSide::Right ? Cmd::AuthenticateRight
                                                            : Cmd::AuthenticateFrontSlip;
    FrameWriter writer(command);
    // The front slip command closes its text with 0xFF, the left and right ones with a line feed.
    writer.Bytes(text).Byte(side == AuthenticationSide::FrontSlip ? 0xFF : '\n');
    return writer.Finish();
}

bool Authenticate(std::string_view text, AuthenticationSide side) {
    // Clears a cancel left over from an earlier call. One that arrives after this point, even
    // before the frame is sent, is still honoured by the loop below.
    cancelAuthentication = false;
    auto frame = AuthenticateFrame(text, side);
    if (!frame) {
        ShowError(kFrameTooLongText);
        return false;
    }
    // Asked before the authentication is sent, because from then on the link is kept for that one
    // command until it ends.
    std::string emulation = EmulationMode();
    Reply reply;
    {
        // Held for the whole wait, so other commands that take the link lock stand still until the
        // slip is answered, cancelled or the link is lost.
        auto lock = LockLink();
        AppState& app = App();
        std::memcpy(app.CommandBuffer, frame->data(), frame->size());
        SendFrame(app.CommandBuffer, frame->size());
        for (;;) {
            // A short wait per turn keeps the loop returning to the cancel flag and the port
            // state.
            uint16_t length = ReceiveReply(app.ResponseBuffer, WaitShort);
            // Tested ahead of the reply, so a cancel that coincides with an answer wins and the
            // answer is dropped. The exchange reads and clears the flag in one step.
            if (cancelAuthentication.exchange(false)) {
                app.CommandBuffer[0] = Command(Cmd::Cancel).control;
                SendFrame(app.CommandBuffer, 1);
                // Takes the answer to the cancel while the lock is still held, so it is not left
                // for the next command. Its content does not matter.
                ReceiveReply(app.ResponseBuffer, WaitNormal);
                return true;
            }
            if (length != 0) {
                reply.length = length;
                std::memcpy(reply.bytes.data(), app.ResponseBuffer, reply.bytes.size());
                break;
            }
            // A closed port answers at once and a hung-up line never will: stop waiting.
            if (!IsPortOpen() || !IsReaderRunning()) break;
        }
    }
    // Still zero only when the loop gave up on the port or its reader.
    if (reply.length == 0) {
        ShowError("Erro ao Autenticar!\r\nA impressora não responde: a comunicação foi perdida.");
        return false;
    }
    // What a refusal looks like depends on the emulated model: for TR-05 anything but "00" in
    // bytes 2 and 3, for TR-03 a reply starting with ":E". In any other mode a reply of whatever
    // content counts as success.
    if (emulation == "TR-05" && reply.Text(2, 2) != "00") {
        ShowError("Erro ao Autenticar!\r\nCódigo de Erro (Modo 2): " +
                  ModeErrorCode(reply.bytes.data(), reply.length));
        return false;
    }
    if (emulation == "TR-03" && reply.Text(0, 2) == ":E") {
        ShowError("Erro ao Autenticar!\r\nCódigo de Erro (Modo 3): " +
                  ModeErrorCode(reply.bytes.data(), reply.length));
        return false;
    }
    return true;
}

void CancelAuthentication() {
    // Must not take the link lock: Authenticate holds it throughout its wait, so a cancel that
    // needed it would block until the wait was over.
    cancelAuthentication = true;
}

}  // namespace orbidex
