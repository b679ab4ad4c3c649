#include "commands/readbacks.h"

#include <cstring>

#include "app/app_state.h"
#include "commands/transact.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/encoding.h"

namespace orbidex {
namespace {

constexpr size_t kRegisterData = 5;  // a register's content starts at reply byte 5

struct RegisterReply {
    Reply reply;
    std::string_view Content() const {
        return std::string_view(reinterpret_cast<const char*>(reply.bytes.data()) + kRegisterData,
                                reply.bytes.size() - kRegisterData);
    }
    // The content as far as the reply went (for registers read to their end).
    std::string_view Received() const {
        const size_t n = reply.length > kRegisterData ? reply.length - kRegisterData : 0;
        return Content().substr(0, n);
    }
};

Frame RegisterFrame(int number) {
    return *FrameWriter(0x1C, 'R', 200).Number(number, 3).Finish();
}

RegisterReply Read(int number, ReplyWait wait = WaitNormal) {
    TransactOptions options;
    options.wait = wait;
    if (wait == WaitShort) options.pauseMs = 100;
    return {Transact(RegisterFrame(number), options)};
}

std::string TrimTrailing(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string ReadText(int number, size_t width, bool trim) {
    std::string wire(Read(number).Content().substr(0, width));
    // The time-out filler's zero bytes are not text.
    if (auto end = wire.find('\0'); end != std::string::npos) wire.resize(end);
    return FromWire(trim ? TrimTrailing(wire) : wire);
}

bool LowBit(int number) {
    return (Read(number).Content()[0] & 1) != 0;
}

}  // namespace

std::optional<TaxTable> ReadTaxRates() {
    RegisterReply r = Read(125);
    if (r.reply.length == 0) return std::nullopt;
    return DecodeTaxRates(r.Content().substr(0, 80));
}

PaymentMethods ReadPaymentMethods() {
    const std::string count(Read(133).Content().substr(0, 2));
    return DecodePaymentMethods(Read(126).Content().substr(0, 300), count);
}

NameTable ReadReportNames() {
    return DecodeNameTable(Read(128).Content().substr(0, 300), false);
}

NameTable ReadVoucherNames() {
    return DecodeNameTable(Read(127).Content().substr(0, 300), false);
}

std::string ReadApplicationName() {
    return ReadText(131, 42, true);
}

CurrencyNames ReadCurrencyNames() {
    const std::string data(Read(101).Content().substr(0, 100));
    auto field = [&](size_t i) { return FromWire(data.substr(i * 25, 25)); };
    return {field(0), field(1), field(2), field(3)};
}

std::string ReadStoreIdentification() {
    return ReadText(129, 4, true);
}

std::string ReadOperator() {
    return ReadText(130, 20, true);
}

DocumentLines ReadDocumentLines() {
    DocumentLines lines;
    lines.separation = std::string(Read(122).Content().substr(0, 2));
    lines.guillotineLines = std::string(Read(123).Content().substr(0, 2));
    return lines;
}

char ReadCodePage() {
    return Read(141).Content()[0];
}

std::optional<char> ReadEmulation() {
    return DecodeEmulation(Read(138).Content());
}

Decimals ReadDecimals() {
    const std::string_view data = Read(139).Content();
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
    return {digit(data[0]), digit(data[1])};
}

std::string ReadCurrencySymbol() {
    return ReadText(95, 2, false);
}

bool ReadDaylightSaving() {
    return LowBit(108);
}

ProgrammingOptions ReadOptions(int model) {
    ProgrammingOptions options;
    options.daylightSaving = LowBit(108);
    options.issDiscount = LowBit(109);
    options.oneLineDescription = LowBit(110);
    options.quantityZeros = LowBit(111);
    options.valueThirdZero = LowBit(112);
    options.guillotine = DecodeGuillotine(model, Read(113).Content()[0]);
    options.headerInAdvance = !LowBit(119);
    options.truncation = Read(165).Content()[0] != '0';
    return options;
}

std::string ReadEcfNumber() {
    return ReadText(107, 3, false);
}

bool ReadTransportMode() {
    return Read(142).Content()[0] == '1';
}

std::optional<PrinterClock> ReadClock(ReplyWait wait) {
    RegisterReply r = Read(66, wait);
    if (r.reply.length == 0) return std::nullopt;
    return DecodeClock(r.Content().substr(0, 14));
}

HeaderText ReadHeaderText(int model) {
    RegisterReply r = Read(132);
    const std::string_view data = r.Received();
    return SplitHeaderText(
        DecodeHeaderText(reinterpret_cast<const uint8_t*>(data.data()), data.size(), model));
}

LogoReadBack ReadLogo() {
    LogoReadBack result;
    {
        auto lock = LockLink();
        if (Read(146).Content()[0] == '0') {
            result.status = LogoReadBack::Status::NoLogo;
        } else {
            AppState& app = App();
            const Frame frame = RegisterFrame(135);
            std::memcpy(app.CommandBuffer, frame.data(), frame.size());
            SendFrame(app.CommandBuffer, frame.size());
            LogoGatherer gatherer;
            int emptyPolls = 0;
            result.status = LogoReadBack::Status::Ok;
            while (true) {
                const uint16_t n = ReceiveReply(app.ResponseBuffer, WaitShort);
                if (n > 0) {
                    if (gatherer.AddPiece(app.ResponseBuffer, n)) break;
                    continue;
                }
                if (++emptyPolls > kLogoEmptyPollLimit) {
                    result.status = LogoReadBack::Status::Timeout;
                    break;
                }
                SleepMs(50);
                if (!IsCtsOn()) {
                    result.status = LogoReadBack::Status::LineDown;
                    break;
                }
            }
            if (result.status == LogoReadBack::Status::Ok) {
                result.data = gatherer.Data();
                result.truncated = gatherer.Truncated();
            }
        }
    }
    // Messages only once the link is free again.
    if (result.status == LogoReadBack::Status::NoLogo)
        ShowWarning("Impressora não possui logotipo.");
    else if (result.status == LogoReadBack::Status::Timeout)
        ShowError("Erro ao ler Logotipo (TIMEOUT)");
    return result;
}

}  // namespace orbidex
