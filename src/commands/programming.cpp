/*
 * Programs the printer's settings. Most setters turn their arguments into a frame and return what
 * Run reports. SetClockAt can skip judging the reply, and SetEmulation judges it by the emulation
 * read back afterwards. The logo and bank table bypass Execute: RawUpload writes their blocks and
 * takes one reply, which the caller then checks.
 */
#include "commands/programming.h"

#include <filesystem>
#include <iterator>

#include "commands/readbacks.h"
#include "commands/registers.h"
#include "commands/transact.h"
#include "link/error_report.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/file_system.h"
#include "commands/bank_table.h"
#include "shared/app_state.h"

namespace orbidex {
namespace {

bool Run(const std::optional<Frame>& frame) {
    return Execute(frame);
}

// Writes `data` block by block as the plan says and takes one reply.
Reply RawUpload(const uint8_t* data, const std::vector<UploadBlock>& plan) {
    Reply reply;
    // The lock is held from the first block until the reply has been copied. Released earlier,
    // another exchange could write between the blocks or overwrite the shared ResponseBuffer.
    auto lock = LockLink();
    bool first = true;
    for (const UploadBlock& block : plan) {
        // Stale chunks go once, before the first block: an answer that comes after an early
        // block (a refusal) is this upload's answer.
        if (first)
            SendFrame(data + block.offset, block.length);
        else
            SendMore(data + block.offset, block.length);
        first = false;
        // The pause comes before the next block, or before the receive after the last one, with
        // the link still locked.
        if (block.pauseAfterMs > 0) SleepMs(block.pauseAfterMs);
    }
    AppState& app = App();
    reply.length = ReceiveReply(app.ResponseBuffer, WaitNormal);
    // The whole buffer is copied, not just the part received, so bytes beyond reply.length are no
    // part of the answer. Callers must go by the length.
    std::copy(std::begin(app.ResponseBuffer), std::end(app.ResponseBuffer), reply.bytes.begin());
    return reply;
}

}  // namespace

bool SetTaxRate(int slot, bool isServiceTax, std::string_view rate) {
    // An empty slot of the editor: nothing to program, and not a failure.
    if (!rate.empty() && rate[0] == '/') return true;
    return Run(TaxRateFrame(slot, isServiceTax, rate));
}

bool SetPaymentMethodName(int number, std::string_view description) {
    return Run(PaymentMethodFrame(number, description));
}

bool SetFirstBoundPaymentMethod(int number) {
    return Run(FirstBoundPaymentMethodFrame(number));
}

bool SetVoucherName(int number, std::string_view name) {
    return Run(VoucherNameFrame(number, name));
}

bool SetReportName(int number, std::string_view name) {
    return Run(ReportNameFrame(number, name));
}

bool SetApplicationName(std::string_view name) {
    return Run(ApplicationNameFrame(name));
}

bool SetCurrencyNames(const CurrencyNames& names) {
    return Run(CurrencyNamesFrame(names));
}

bool SetCurrencySymbol(std::string_view symbol) {
    return Run(CurrencySymbolFrame(symbol));
}

bool SetStoreIdentification(std::string_view store) {
    return Run(StoreIdentificationFrame(store));
}

bool SetOperator(std::string_view name) {
    return Run(OperatorFrame(name));
}

bool SetIssDiscount(bool allowed) {
    return Run(IssDiscountFrame(allowed));
}

bool SetOneLineDescription(bool oneLine) {
    return Run(OneLineDescriptionFrame(oneLine));
}

bool SetDecimalPrinting(bool quantityZeros, bool valueThirdZero) {
    return Run(DecimalPrintingFrame(quantityZeros, valueThirdZero));
}

bool SetDocumentOptions(int separation, int guillotineLines, char guillotineByte,
                        char headerInAdvanceByte) {
    return Run(
        DocumentOptionsFrame(separation, guillotineLines, guillotineByte, headerInAdvanceByte));
}

bool SetCalculationCriterion(bool truncation) {
    return Run(CalculationCriterionFrame(truncation));
}

bool SetDecimals(int quantityDecimals, int valueDecimals) {
    return Run(DecimalsFrame(quantityDecimals, valueDecimals));
}

bool SetDaylightSaving(bool on) {
    return Run(DaylightSavingFrame(on));
}

bool SetHeaderText(std::string_view assembled) {
    std::optional<Frame> frame = HeaderTextFrame(assembled);
    // Caught before Run so that the operator learns the size limit. The four bytes taken off equal
    // what FrameWriter adds to an FS frame: three for the head and one check byte.
    if (!frame) {
        ShowError("Clichê não enviado: o texto convertido excede " +
                  std::to_string(kCommandBufferSize - 4) + " bytes.");
        return false;
    }
    return Run(frame);
}

bool SetHeaderText(const HeaderText& header) {
    // The assembled text still holds its tags; the limit in the other overload concerns the
    // converted text.
    return SetHeaderText(AssembleHeaderText(header));
}

bool SetEcfNumber(int number) {
    return Run(EcfNumberFrame(number));
}

bool ClearProgramming(std::string_view mask) {
    return Run(ClearProgrammingFrame(mask));
}

bool SetClock(bool oneHourBack, bool checkReply) {
    return SetClockAt(std::time(nullptr), oneHourBack, checkReply);
}

bool SetClockAt(std::time_t now, bool oneHourBack, bool checkReply) {
    const std::optional<Frame> frame = ClockFrame(PrinterClockTime(now, oneHourBack));
    // An empty frame goes to Run even when the reply is not to be checked, since *frame below
    // needs a value. Past this line the reply is dropped, so true says only that the exchange was
    // made, not that the printer accepted the time.
    if (checkReply || !frame) return Run(frame);
    Transact(*frame);
    return true;
}

bool SetTransportMode(std::string_view state) {
    return Run(TransportModeFrame(state));
}

bool SetEmulation(char emulatedModel, char codePage) {
    // Transact returns the reply unjudged, because its form depends on the emulation, which is not
    // known until register 138 has been read.
    const Reply reply = Transact(EmulationFrame(emulatedModel, codePage));
    // No answer at all is no success, whatever the emulation in force.
    if (reply.length == 0) {
        ShowError("Erro ao efetuar configuração!\r\nA impressora não respondeu.");
        return false;
    }
    // Read after the command, so it shows the emulation now in force. If it cannot be read, the
    // reply cannot be interpreted and the change counts as failed.
    const CheckedRegister register138 = ReadRegisterChecked("138");
    if (!register138.ok) {
        ShowError("Erro ao efetuar configuração!\r\nEmulação não lida (registrador 138: " +
                  register138.failure + ").");
        return false;
    }
    const std::optional<char> emulation = DecodeEmulation(register138.content);
    const std::string code = ModeErrorCode(reply.bytes.data(), reply.length);
    if (emulation == kEmulationTR05) {
        // In this emulation success needs the explicit code "00".
        if (reply.length > 0 && code == "00") return true;
        ShowError("Erro ao efetuar configuração!\r\nCódigo de Erro (Modo 2): " + code);
        return false;
    }
    if (emulation == kEmulationTR03) {
        // Here an error is recognised by its ":E" prefix and any other answer is success; the code
        // serves just the message.
        if (reply.length > 0 && reply.Text(0, 2) != ":E") return true;
        ShowError("Erro ao efetuar configuração!\r\nCódigo de Erro (Modo 3): " + code);
        return false;
    }
    // Reached when the emulation is neither of the two above or could not be decoded; having
    // answered at all is then enough.
    return true;
}

bool UploadLogo(const uint8_t* data, size_t length) {
    // The plan cuts the data into blocks by offset, so `data` must hold `length` bytes until the
    // upload returns.
    const Reply reply = RawUpload(data, LogoUploadPlan(length));
    return CheckReply(reply.length, reply.bytes.data(), true);
}

bool UploadBankTable(const std::string& fileName) {
    std::string content;
    std::string error;
    // The file is read in full before the link is used, so a bad file sends nothing to the
    // printer.
    if (!ReadBankTable(fileName, content, &error)) {
        // With an error code, exists() does not throw; if the check itself fails it returns false
        // and the message is the one for a missing file.
        std::error_code ec;
        // A file that is there but cannot be taken (too large, unreadable) says why.
        if (std::filesystem::exists(Utf8Path(fileName), ec))
            ShowError("Erro ao ler a tabela de bancos: " + error);
        else
            ShowError("Arquivo de Cheques Inexistente");
        return false;
    }
    const Reply reply = RawUpload(reinterpret_cast<const uint8_t*>(content.data()),
                                  BankTableUploadPlan(content.size()));
    // Success is "00" at characters 2 and 3 of the reply. Silence falls through to the error
    // message as well.
    if (reply.length > 0 && reply.Text(2, 2) == "00") return true;
    const std::string code = ModeErrorCode(reply.bytes.data(), reply.length);
    // The printer's own answer decides: a refused table is a failure.
    ShowError("Erro ao carregar tabela de bancos!\r\nCódigo de Erro (Modo 2): " + code);
    return false;
}

}  // namespace orbidex
