/*
 * Builds the command frames, sends them through the shared CommandBuffer and takes the replies
 * from the shared ResponseBuffer. An exchange holds the link lock from sending until its reply has
 * been received, and functions that interpret the reply keep it until they are done with the
 * buffer. Register reads build on ReadRegister, with ReadRegisterChecked separating values from
 * failures; long registers are joined by LongReplyGatherer. The status helpers share one request
 * and decode single digits of its answer.
 */
#include "commands/registers.h"

#include <algorithm>
#include <cstring>

#include "commands/frame_writer.h"
#include "link/command_table.h"
#include "link/error_report.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/shutdown.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// Through CommandBuffer, as every frame goes out.
void Send(const Frame& frame) {
    // CommandBuffer is shared, so the caller must hold the link lock. The frame has to fit in it.
    uint8_t* cmd = App().CommandBuffer;
    std::memcpy(cmd, frame.data(), frame.size());
    SendFrame(cmd, frame.size());
}

void SendStatusRequest() {
    Send(StatusRequestFrame());
}

// The GS 6 answer, joined when it arrives in pieces.
uint16_t ReceiveStatus(ReplyWait wait) {
    return ReceiveReplyOfLength(App().ResponseBuffer, wait, kStatusReplyLength,
                                CodeOf(Cmd::Status));
}

// Why a GS 6 reply of `length` bytes (in ResponseBuffer) is no status.
std::string StatusFailure(uint16_t length) {
    std::string failure = ReplyFailure(App().ResponseBuffer, length);
    // An empty failure means the code bytes read "000", yet the reply was too short for a status.
    return failure.empty() ? "resposta incompleta" : failure;
}

// GS 6 then one reply; a slow printer gets a second wait of its own.
uint16_t StatusWithSecondWait() {
    SendStatusRequest();
    uint16_t n = ReceiveStatus(WaitNormal);
    if (n == 0) {
        // Waits again without sending again: a second request could bring a second answer, which
        // the next exchange would take for its own.
        SleepMs(1000);
        n = ReceiveStatus(WaitNormal);
    }
    return n;
}

bool OlderFirmwareNeedsPowerCycle() {
    return App().FirmwareVersion.load() < ModelRow(App().PrinterModel.load()).speedAtOnceFirmware;
}

}  // namespace

Frame RegisterReadFrame(std::string_view reg) {
    FrameWriter w(Cmd::ReadRegister);
    // Missing digits are filled in on the right: "95" asks for register "950", so leading zeros
    // must be passed, as in "095". Characters after the third are ignored.
    for (size_t i = 0; i < 3; ++i) w.Byte(i < reg.size() ? static_cast<uint8_t>(reg[i]) : '0');
    return *w.Finish();
}

Frame BlockReadFrame(std::string_view parameter) {
    // Cut to what CommandBuffer holds after the head and the check byte.
    return *FrameWriter(Cmd::Download).Bytes(parameter.substr(0, kCommandBufferSize - 4)).Finish();
}

Frame StatusRequestFrame() {
    return *FrameWriter(Cmd::Status).Finish();
}

Frame SpeedChangeFrame(int speed) {
    return *FrameWriter(Cmd::ChangeSpeed).Byte(SpeedCode(speed)).Bytes("0000").Finish();
}

void SendRegisterRead(std::string_view reg) {
    Send(RegisterReadFrame(reg));
}

const uint8_t* ReadRegister(std::string_view reg, ReplyWait wait, uint16_t* replyLength,
                            size_t contentLength) {
    auto lock = LockLink();
    AppState& app = App();
    SendRegisterRead(reg);
    // A short wait could run out before the printer has begun to answer, so it gets 100 ms first.
    if (wait == WaitShort) SleepMs(100);
    // With a content length of 14 the read waits for 19 bytes, the five leading ones included.
    const uint16_t n = contentLength == 0
                           ? ReceiveReply(app.ResponseBuffer, wait)
                           : ReceiveReplyOfLength(app.ResponseBuffer, wait, 5 + contentLength,
                                                  CodeOf(Cmd::ReadRegister));
    if (replyLength) *replyLength = n;
    return app.ResponseBuffer + 5;
}

const char* const kNoReplyText = "sem resposta";

std::string ErrorReplyText(const std::string& code) {
    return "erro " + code + " " + ErrorDescription(code);
}

std::string ReplyFailure(const uint8_t* reply, size_t length) {
    if (length == 0) return kNoReplyText;
    // The code sits in bytes 3 to 5, so fewer than six bytes cannot hold it.
    if (length < 6) return "resposta incompleta";
    std::string code(reinterpret_cast<const char*>(reply) + 3, 3);
    if (code == "000") return {};
    return ErrorReplyText(code);
}

std::optional<std::string> RegisterErrorCode(const uint8_t* reply, size_t length) {
    // A register with four content bytes also makes a nine-byte reply, so length alone proves
    // nothing; the digits, the two zeros and the command code must fit as well. ":0008800"
    // followed by byte 200 gives "088".
    if (length != 9 || reply[0] != ':' || reply[8] != CodeOf(Cmd::ReadRegister))
        return std::nullopt;
    for (size_t i = 1; i < 8; ++i)
        if (reply[i] < '0' || reply[i] > '9') return std::nullopt;
    if (reply[6] != '0' || reply[7] != '0') return std::nullopt;
    std::string code(reinterpret_cast<const char*>(reply) + 3, 3);
    // Code "000" is no error, so such a reply counts as content.
    if (code == "000") return std::nullopt;
    return code;
}

CheckedRegister ReadRegisterChecked(std::string_view reg, ReplyWait wait, size_t contentLength) {
    // Taken here as well as in ReadRegister, because the reply is still examined and copied out of
    // ResponseBuffer after that call returns.
    auto lock = LockLink();
    uint16_t n = 0;
    ReadRegister(reg, wait, &n, contentLength);
    const uint8_t* reply = App().ResponseBuffer;
    CheckedRegister r;
    // Silence is told by the length, as the buffer then holds filler that must not be parsed.
    if (n == 0) {
        r.failure = kNoReplyText;
    } else if (auto code = RegisterErrorCode(reply, n)) {
        r.failure = ErrorReplyText(*code);
    } else {
        r.ok = true;
        // A reply of five bytes or fewer is still ok, with empty content.
        if (n > 5) r.content.assign(reinterpret_cast<const char*>(reply) + 5, n - 5u);
    }
    return r;
}

std::string ReadRegisterText(std::string_view reg, size_t length, ReplyWait wait) {
    // Neither an error reply nor the time-out filler is content.
    CheckedRegister read = ReadRegisterChecked(reg, wait);
    // Empty rather than zero-filled, so with a nonzero length the caller can tell a failure by the
    // size.
    if (!read.ok) return {};
    // Cuts or pads to the exact length: 4 bytes received for a length of 6 end in two zero bytes.
    read.content.resize(length, '\0');
    return read.content;
}

// Example: a first chunk of 100 bytes with "0150" in bytes 5 to 8 sets the total to 150 and stores
// 91 bytes. A second chunk of 61 brings 152, and 152 - 2 reaches 150, so the read is over.
bool LongReplyGatherer::Add(const uint8_t* chunk, size_t length) {
    if (Complete() || full_) return true;
    size_t from = 0;
    // A negative total marks the first chunk, the one that carries the head.
    if (total_ < 0) {
        total_ = 0;
        // Stops at the first character that is no digit or at the chunk's end; with no digits at
        // all the total is 0.
        for (size_t i = 5; i < 9 && i < length && chunk[i] >= '0' && chunk[i] <= '9'; ++i)
            total_ = total_ * 10 + (chunk[i] - '0');
        // A first chunk shorter than nine bytes stores nothing; the min keeps the unsigned
        // subtraction below from wrapping.
        from = std::min<size_t>(9, length);
    }
    size_t count = length - from;
    // gathered_ does not exceed capacity_, so the difference cannot wrap. The chunk's surplus is
    // dropped.
    if (count > capacity_ - gathered_) {
        count = capacity_ - gathered_;
        full_ = true;
    }
    if (count > 0) std::memcpy(destination_ + gathered_, chunk + from, count);
    gathered_ += count;
    // A destination filled exactly but still short of the total also ends the read, since no later
    // chunk could be stored.
    if (gathered_ == capacity_ && !Complete()) full_ = true;
    return Complete() || full_;
}

bool LongReplyGatherer::Complete() const {
    // The cast to signed matters: with nothing gathered, 0 - 2 must be negative, not a huge
    // unsigned number.
    return total_ >= 0 && static_cast<long>(gathered_) - 2 >= total_;
}

long ReadLongRegister(std::string_view reg, uint8_t* destination, size_t capacity,
                      int maxEmptyPolls) {
    auto lock = LockLink();
    AppState& app = App();
    SendRegisterRead(reg);

    LongReplyGatherer gatherer(destination, capacity);
    int emptyPolls = 0;
    for (;;) {
        uint16_t n = ReceiveReply(app.ResponseBuffer, WaitShort);
        if (n == 0) {
            // A closed port ends the read at the first empty poll instead of using up the rest.
            if (++emptyPolls > maxEmptyPolls || !IsPortOpen()) return -1;
            continue;
        }
        if (gatherer.Add(app.ResponseBuffer, n)) break;
    }
    // A destination that filled up before the announced length gives -1, although it holds the
    // bytes gathered so far.
    return gatherer.Complete() ? static_cast<long>(gatherer.Gathered()) : -1;
}

void SendBlockRead(std::string_view parameter) {
    Send(BlockReadFrame(parameter));
}

uint16_t ReadBlock(std::string_view parameter, int pauseMs, uint8_t* destination, ReplyWait wait) {
    auto lock = LockLink();
    SendBlockRead(parameter);
    SleepMs(pauseMs);
    // The reply goes straight into the caller's buffer, so it stays valid after the lock is
    // released.
    return ReceiveReply(destination, wait);
}

uint8_t NibbleValue(uint8_t digit) {
    // 'A' is 65, so it gives 10, and 'F' gives 15.
    return static_cast<uint8_t>(digit > '9' ? digit - 55 : digit - '0');
}

bool QueryStatus(uint8_t destination[kStatusNibbles], ReplyWait wait, std::string* failure) {
    auto lock = LockLink();
    AppState& app = App();
    SendStatusRequest();
    // Fourteen digits after the lead byte; an error reply is shorter and is no status.
    const uint16_t n = ReceiveStatus(wait);
    // Returns before the copy, so destination is left untouched on failure.
    if (n < kStatusReplyLength) {
        if (failure) *failure = StatusFailure(n);
        return false;
    }
    for (size_t i = 0; i < kStatusNibbles; ++i) {
        // Nibble i is reply byte i + 1, after the lead byte. It is decoded in place, so
        // ResponseBuffer afterwards holds values, not digits.
        app.ResponseBuffer[i + 1] = NibbleValue(app.ResponseBuffer[i + 1]);
        destination[i] = app.ResponseBuffer[i + 1];
    }
    return true;
}

bool WaitIdle(std::string* failure) {
    for (;;) {
        // Sleeps before taking the lock, which is released at the end of each turn, so other
        // threads can use the link between two polls.
        SleepMs(500);
        auto lock = LockLink();
        SendStatusRequest();
        SleepMs(500);
        uint16_t n = ReceiveStatus(WaitNormal);
        if (n == 0) {
            SleepMs(1000);
            // As in StatusWithSecondWait, a late answer is waited for without a new request.
            n = ReceiveStatus(WaitNormal);
        }
        if (n < kStatusReplyLength) {  // silence, or an error reply: not a status
            if (failure) *failure = StatusFailure(n);
            return false;
        }
        // Byte 6 is nibble 5: '2' has the low bit clear and ends the wait, '3' asks again.
        if ((NibbleValue(App().ResponseBuffer[6]) & 1) == 0) return true;
    }
}

bool InMit() {
    auto lock = LockLink();
    // No status after both waits reads as not in intervention mode, so false does not prove the
    // mode is off.
    if (StatusWithSecondWait() < kStatusReplyLength) return false;
    return (NibbleValue(App().ResponseBuffer[1]) & 8) != 0;
}

bool UserProgrammed() {
    auto lock = LockLink();
    SendStatusRequest();
    // An error reply is no status: like silence, it does not tell an owner is there.
    if (ReceiveStatus(WaitNormal) < kStatusReplyLength) return false;
    // The bit is inverted: '8' means no owner, '0' means one is programmed.
    return (NibbleValue(App().ResponseBuffer[3]) & 8) == 0;
}

uint8_t SpeedCode(int speed) {
    switch (speed) {
        case 9600:
            return '9';
        case 19200:
            return '6';
        case 38400:
            return '7';
        case 57600:
            return '5';
        case 115200:
            return '8';
        case 230400:
            return '3';
        default:
            // The zero byte, not the digit '0', marks a speed without a code.
            return 0;
    }
}

bool ChangeSpeed(int speed) {
    uint8_t reply[kResponseBufferSize];
    uint16_t length;
    {
        auto lock = LockLink();
        AppState& app = App();
        Send(SpeedChangeFrame(speed));
        length = ReceiveReply(app.ResponseBuffer, WaitNormal);
        // Copies the whole buffer whatever the length, so CheckReply can work on it once the lock
        // is gone and ResponseBuffer may have been reused.
        std::memcpy(reply, app.ResponseBuffer, sizeof reply);
    }
    // The box waits for the operator: never with the link lock held.
    if (!CheckReply(length, reply, true)) return false;

    std::string text = "Mudança de velocidade efetuada com sucesso!\r\n";
    // Firmware at or above the model's threshold needs no restart, so the call ends with the first
    // message.
    if (!OlderFirmwareNeedsPowerCycle()) {
        ShowWarning(text, DialogIcon::Information);
        return true;
    }
    // The message comes before the wait, since the operator must act on it: CTS is then polled
    // every 100 ms. Shutdown ends the wait too, and the result is true either way.
    text += "É necessário desligar e ligar a impressora.";
    ShowWarning(text, DialogIcon::Information);
    while (IsCtsOn() && !ShuttingDown()) SleepMs(100);
    return true;
}

}  // namespace orbidex
