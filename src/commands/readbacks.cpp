/*
 * Reads the printer's programming registers and turns their fixed-width contents into the values
 * the data editor shows. The ReadX functions go through one local Read, which pads the content
 * with blanks to a fixed size, so they can cut fields out of it without checking how much arrived.
 * Failures are recorded in the ReadFailureLog current on the thread, and after a silent printer
 * that log also stops further register reads from being sent. The logo is the exception in shape:
 * its register is too long for one reply, so ReadLogo gathers the chunks itself under one link
 * lock.
 */
#include "commands/readbacks.h"

#include <cstring>

#include "commands/register_text.h"
#include "commands/registers.h"
#include "link/error_report.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "shared/app_state.h"

namespace orbidex {
namespace {

// The innermost live log on this thread, or null when there is none. Logs form a stack through
// previous_.
thread_local ReadFailureLog* tFailureLog = nullptr;

// A register's content (the whole reply area from byte 5) and the reply's length. Past the
// reply's end, and wholly when the read failed, the content is blanks: neither the time-out
// filler nor an error reply decodes as a value.
struct RegisterReply {
    // Counts the five bytes before the content too, so a reply with 3 content bytes has length 8.
    // Stays 0 on failure.
    uint16_t length = 0;
    bool failed = false;
    std::string failure;  // failed: kNoReplyText or the printer's error
    std::string content;

    // Read fills content before returning, so index 0 exists even for a failed read, where it is a
    // blank.
    char First() const { return content[0]; }
    // The content as far as the reply went (for registers read to their end).
    std::string_view Received() const {
        // A length of 12 gives 7 characters; 5 or less gives an empty view. The view points into
        // content, so the reply must outlive it.
        return std::string_view(content).substr(0, length > 5 ? length - 5u : 0u);
    }
};

// `length`: the register's content length, when known; a reply that arrives in pieces is then
// joined instead of its first piece being taken for the whole (and the rest for the next reply).
RegisterReply Read(std::string_view reg, ReplyWait wait = WaitNormal, size_t length = 0) {
    RegisterReply r;
    // The full-size blank fill comes first, so both early returns below already carry content that
    // callers can cut.
    r.content.assign(kResponseBufferSize - 5, ' ');
    // Once one read got no reply, later ones fail at once without touching the link. This needs a
    // live log; without one, each read waits out its own time-out.
    if (tFailureLog && tFailureLog->PrinterGone()) {
        r.failed = true;
        r.failure = kNoReplyText;
        tFailureLog->Note(std::string(reg), kNoReplyText);
        return r;
    }
    CheckedRegister checked = ReadRegisterChecked(reg, wait, length);
    if (!checked.ok) {
        r.failed = true;
        r.failure = checked.failure;
        if (tFailureLog) tFailureLog->Note(std::string(reg), checked.failure);
        return r;
    }
    // The checked read drops the five leading bytes, so they are added back to keep Received()
    // right.
    r.length = static_cast<uint16_t>(checked.content.size() + 5);
    // Replaces as many characters as it inserts, so the string keeps its size and the blanks past
    // the reply's end.
    r.content.replace(0, checked.content.size(), checked.content);
    return r;
}

std::string ReadText(std::string_view reg, size_t width, bool trim) {
    // Width counts wire bytes, so the cut comes before the conversion, which can make the text
    // longer. Trimming also works on wire bytes, before control bytes become blanks.
    std::string wire = Read(reg, WaitNormal, width).content.substr(0, width);
    return PrintableText(trim ? TrimTrailingBlanks(wire) : wire);
}

bool LowBit(std::string_view reg) {
    // '1' (0x31) gives true; '0' (0x30) and a failed read's blank (0x20) give false.
    return (Read(reg, WaitNormal, 1).First() & 1) != 0;
}

}  // namespace

ReadFailureLog::ReadFailureLog() : previous_(tFailureLog) {
    // From here on the failures go to this log alone; an enclosing log sees none of them until
    // this one is destroyed.
    tFailureLog = this;
}

ReadFailureLog::~ReadFailureLog() {
    // Restoring the saved pointer requires logs on a thread to be destroyed in reverse order of
    // creation, on the thread that created them.
    tFailureLog = previous_;
}

void ReadFailureLog::Note(const std::string& reg, const std::string& failure) {
    // A register that fails twice keeps its latest failure here, while inOrder_ keeps both.
    failures_[reg] = failure;
    inOrder_.emplace_back(reg, failure);
    if (failure == kNoReplyText) gone_ = true;
}

std::optional<TaxTable> ReadTaxRates() {
    RegisterReply r = Read("125", WaitNormal, 80);
    // An error reply ends here as well as silence, so blanks are not decoded as a tax table.
    if (r.failed) return std::nullopt;
    return DecodeTaxRates(r.content.substr(0, 80));
}

PaymentMethods ReadPaymentMethods() {
    // Two separate exchanges: the link lock is not held from one to the other unless the caller
    // holds it.
    const std::string count(Read("133", WaitNormal, 2).content.substr(0, 2));
    return DecodePaymentMethods(Read("126", WaitNormal, 300).content.substr(0, 300), count);
}

NameTable ReadReportNames() {
    return DecodeNameTable(Read("128", WaitNormal, 300).content.substr(0, 300), false);
}

NameTable ReadVoucherNames() {
    return DecodeNameTable(Read("127", WaitNormal, 300).content.substr(0, 300), false);
}

std::string ReadApplicationName() {
    return ReadText("131", 42, true);
}

CurrencyNames ReadCurrencyNames() {
    const std::string data(Read("101", WaitNormal, 100).content.substr(0, 100));
    // Field 2 is bytes 50 to 74. The cut is made on wire bytes, since converted text could shift
    // the offsets.
    auto field = [&](size_t i) { return PrintableText(data.substr(i * 25, 25)); };
    return {field(0), field(1), field(2), field(3)};
}

std::string ReadStoreIdentification() {
    return ReadText("129", 4, true);
}

std::string ReadOperator() {
    return ReadText("130", 20, true);
}

DocumentLines ReadDocumentLines() {
    DocumentLines lines;
    lines.separation = PrintableText(Read("122", WaitNormal, 2).content.substr(0, 2));
    lines.guillotineLines = PrintableText(Read("123", WaitNormal, 2).content.substr(0, 2));
    return lines;
}

char ReadCodePage() {
    return Read("141", WaitNormal, 1).First();
}

std::optional<char> ReadEmulation() {
    return DecodeEmulation(Read("138", WaitNormal, 10).content);
}

Decimals ReadDecimals() {
    const std::string data = Read("139", WaitNormal, 2).content.substr(0, 2);
    // "23" gives 2 quantity and 3 value decimals. Blanks from a failed read are not digits and
    // give 0.
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
    return {digit(data[0]), digit(data[1])};
}

std::string ReadCurrencySymbol() {
    // Not trimmed, so a symbol of two blanks reaches the caller as two blanks.
    return ReadText("095", 2, false);
}

bool ReadDaylightSaving() {
    return LowBit("108");
}

ProgrammingOptions ReadOptions(int model) {
    ProgrammingOptions options;
    options.daylightSaving = LowBit("108");
    options.issDiscount = LowBit("109");
    options.oneLineDescription = LowBit("110");
    options.quantityZeros = LowBit("111");
    options.valueThirdZero = LowBit("112");
    options.guillotine = DecodeGuillotine(model, Read("113", WaitNormal, 1).First());
    options.headerInAdvance = !LowBit("119");
    options.truncation = Read("165", WaitNormal, 1).First() != '0';
    return options;
}

std::string ReadEcfNumber() {
    return ReadText("107", 3, false);
}

bool ReadTransportMode() {
    return Read("142", WaitNormal, 1).First() == '1';
}

std::optional<PrinterClock> ReadClock(ReplyWait wait) {
    RegisterReply r = Read("066", wait, 14);
    // Checked before decoding, so a failed read and content that is no valid clock both come back
    // as nothing.
    if (r.failed) return std::nullopt;
    return DecodeClock(r.content.substr(0, 14));
}

HeaderText ReadHeaderText(int model) {
    RegisterReply r = Read("132");
    // The text's length is not known beforehand, so the decoder gets just the bytes that came,
    // without the blank padding. The view needs r alive until decoding is done.
    const std::string_view data = r.Received();
    return SplitHeaderText(
        DecodeHeaderText(reinterpret_cast<const uint8_t*>(data.data()), data.size(), model));
}

LogoReadBack ReadLogo() {
    LogoReadBack result;
    {
        // Held from the "146" question to the last "135" chunk, so no other exchange can take a
        // chunk for its own reply. Read locks again inside, so the lock must allow nesting on one
        // thread.
        auto lock = LockLink();
        RegisterReply hasLogo = Read("146", WaitNormal, 1);
        if (hasLogo.failed && hasLogo.failure != kNoReplyText) {
            // The printer refused: its error, as every refused command shows it.
            result.status = LogoReadBack::Status::Refused;
            // Built while the lock is held, because ResponseBuffer still has the error reply and
            // the next exchange would overwrite it.
            result.failure = ErrorMessage(App().ResponseBuffer, true);
        } else if (hasLogo.failed) {
            result.status = LogoReadBack::Status::LineDown;
        } else if (hasLogo.First() == '0') {
            result.status = LogoReadBack::Status::NoLogo;
        } else {
            AppState& app = App();
            SendRegisterRead("135");
            std::vector<uint8_t> buffer(kLogoBufferSize);
            // The gatherer writes through this raw pointer, so the vector must not be resized
            // until gathering ends.
            LongReplyGatherer gatherer(buffer.data(), buffer.size());
            int emptyPolls = 0;
            // Assumed good; the two failure exits of the loop overwrite it.
            result.status = LogoReadBack::Status::Ok;
            while (true) {
                const uint16_t n = ReceiveReply(app.ResponseBuffer, WaitShort);
                if (n > 0) {
                    if (gatherer.Add(app.ResponseBuffer, n)) break;
                    continue;
                }
                // Counted over the whole read, not reset by data: the 201st empty poll gives up,
                // after at least 200 x 50 ms = 10 s of pauses.
                if (++emptyPolls > kLogoEmptyPollLimit) {
                    result.status = LogoReadBack::Status::Timeout;
                    break;
                }
                SleepMs(50);
                // CTS off means the printer is gone, so the loop ends without using up the
                // remaining polls.
                if (!IsCtsOn()) {
                    result.status = LogoReadBack::Status::LineDown;
                    break;
                }
            }
            if (result.status == LogoReadBack::Status::Ok) {
                // Cuts the buffer to the bytes received. After a time-out or a dropped line this
                // is skipped and data stays empty.
                buffer.resize(gatherer.Gathered());
                result.data = std::move(buffer);
                result.truncated = gatherer.Full();
            }
        }
    }
    // Messages only once the link is free again.
    if (result.status == LogoReadBack::Status::NoLogo)
        ShowWarning("Impressora não possui logotipo.");
    else if (result.status == LogoReadBack::Status::Timeout)
        ShowError("Erro ao ler Logotipo (TIMEOUT)");
    else if (result.status == LogoReadBack::Status::Refused)
        ShowError(result.failure);
    return result;
}

}  // namespace orbidex
