#include "link/exchange.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "link/link_channel.h"
#include "link/port.h"
#include "platform/clock.h"
#include "shared/app_state.h"

namespace orbidex {
namespace {

constexpr size_t kLastFrameSize = 2048;
constexpr size_t kClearedReplyBytes = 1000;

std::mutex gLastFrameMutex;
std::string gLastFrame;

std::mutex gHookMutex;
TrafficHook gTrafficHook;

void Mirror(TrafficDirection direction, const uint8_t* data, size_t length) {
    if (!App().ViewerEnabled.load()) return;
    TrafficHook hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gTrafficHook;
    }
    if (hook) hook(direction, data, length);
}

thread_local int tNotRecorded = 0;

// While a macro is being recorded, a command the printer accepted becomes one line.
void RecordMacroLine(const uint8_t* chunk, size_t length) {
    AppState& app = App();
    if (tNotRecorded > 0 || app.MacroState.load() != MacroPhase::Recording || !app.MacroFile)
        return;
    if (length < 6 || std::memcmp(chunk + 1, "00000", 5) != 0) return;
    std::string frame = LastFrame();
    if (frame.empty() || static_cast<uint8_t>(frame[0]) == GS) return;
    std::string line =
        EncodeMacroLine(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
    std::fwrite(line.data(), 1, line.size(), app.MacroFile);
    std::fflush(app.MacroFile);
}

}  // namespace

NotRecorded::NotRecorded() {
    ++tNotRecorded;
}

NotRecorded::~NotRecorded() {
    --tNotRecorded;
}

std::recursive_mutex& LinkMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

uint8_t CheckByte(const uint8_t* frame, size_t n) {
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) x ^= frame[i];
    return x;
}

size_t FinishFsFrame(uint8_t* frame, size_t n) {
    frame[n] = CheckByte(frame, n);
    return n + 1;
}

namespace {

void Write(LinkChannel& channel, const uint8_t* frame, size_t length) {
    channel.port->Write(frame, length);
    Mirror(TrafficDirection::Sent, frame, length);
    std::lock_guard lock(gLastFrameMutex);
    gLastFrame.assign(reinterpret_cast<const char*>(frame), std::min(length, kLastFrameSize));
}

}  // namespace

void SendMore(const uint8_t* frame, size_t length) {
    auto channel = CurrentChannel();
    if (!channel) return;
    Write(*channel, frame, length);
}

void SendFrame(const uint8_t* frame, size_t length) {
    auto channel = CurrentChannel();
    if (!channel) return;
    {
        // A late answer to an earlier command must not pass for the answer to this one.
        std::lock_guard lock(channel->mutex);
        channel->DropQueued();
    }
    Write(*channel, frame, length);
}

namespace {

constexpr uint64_t kNormalWaitMs = 6000;
constexpr uint64_t kNoDeadline = std::numeric_limits<uint64_t>::max();

uint64_t WaitLengthMs(ReplyWait wait) {
    switch (wait) {
        case WaitShort:
            return 100;
        case WaitMedium:
            return 2000;
        default:
            return kNormalWaitMs;
    }
}

// Takes the next chunk. Waits until `deadline` (kNoDeadline: without limit); a chunk that has
// begun arriving by then is waited for until it is complete, up to `bound`. False on time-out
// or a line that hung up (printer switched off, adapter pulled: nothing more comes).
bool TakeChunk(LinkChannel& channel, uint64_t deadline, uint64_t bound,
               std::vector<uint8_t>& chunk) {
    std::unique_lock lock(channel.mutex);
    auto taken = [&] { return !channel.chunks.empty() || channel.closing || channel.readerEnded; };
    if (!WaitUntilMs(channel.ready, lock, deadline, taken) && channel.receiving)
        WaitUntilMs(channel.ready, lock, std::max(deadline, bound), taken);
    if (channel.chunks.empty()) return false;
    chunk = std::move(channel.chunks.front());
    channel.chunks.pop_front();
    channel.queuedBytes -= chunk.size();
    return true;
}

// A complete error reply to the command `code`: ":", two digits, a code other than "000",
// two digits and the command code (nine bytes).
bool IsErrorReply(const std::vector<uint8_t>& reply, uint8_t code) {
    if (reply.size() < 9 || reply[0] != ':' || reply[8] != code) return false;
    for (size_t i = 1; i < 8; ++i)
        if (reply[i] < '0' || reply[i] > '9') return false;
    return !(reply[3] == '0' && reply[4] == '0' && reply[5] == '0');
}

// What has arrived could still become an error reply: ':', digits, and a code
// other than "000" once its three digits are there.
bool MayBecomeErrorReply(const std::vector<uint8_t>& reply) {
    if (reply.empty() || reply.size() >= 9 || reply[0] != ':') return false;
    for (size_t i = 1; i < reply.size(); ++i)
        if (reply[i] < '0' || reply[i] > '9') return false;
    return reply.size() < 6 || !(reply[3] == '0' && reply[4] == '0' && reply[5] == '0');
}

// A register's content follows ":0000"; a short reply that begins otherwise and may become an
// error reply can be nothing else.
bool SurelyErrorReply(const std::vector<uint8_t>& reply) {
    return MayBecomeErrorReply(reply) && reply.size() >= 5 &&
           std::memcmp(reply.data() + 1, "0000", 4) != 0;
}

// How long the rest of an error reply is waited for after a short reply whose content reads
// like the start of an error code (":00001": register "144" holding "1", or error 001 cut
// after its sixth byte). Longer than a buffering adapter holds a piece.
constexpr uint64_t kErrorTailWaitMs = 500;

// The beginning of a reply as the printer words it: ':' and then digits (hexadecimal in a
// status). Noise (a line at the wrong speed) is not waited on for more.
bool LooksLikeReply(const std::vector<uint8_t>& reply) {
    if (reply.empty() || reply[0] != ':') return false;
    for (size_t i = 1; i < reply.size() && i < 5; ++i)
        if (!std::isxdigit(reply[i])) return false;
    return true;
}

// One reply: the first chunk within `wait`; with `length` set, later chunks are joined until
// `length` bytes or an error reply to `code` arrived, waiting for each up to the normal wait
// counted from the first. A reply of `length` bytes, shorter than an error reply, that may
// still become one is not complete yet: its rest is waited for up to the normal wait when it
// can only be an error, for kErrorTailWaitMs when its content reads like an error code.
uint16_t Receive(uint8_t* destination, ReplyWait wait, size_t length, uint8_t code) {
    auto channel = CurrentChannel();
    if (!channel) return 0;
    std::memset(destination, 0, kClearedReplyBytes);

    const uint64_t start = TickMs();
    const uint64_t deadline = wait == WaitUnlimited ? kNoDeadline : start + WaitLengthMs(wait);
    std::vector<uint8_t> reply;
    if (!TakeChunk(*channel, deadline, start + kNormalWaitMs, reply)) {
        std::memcpy(destination, "999999", 6);
        return 0;
    }
    Mirror(TrafficDirection::Received, reply.data(), reply.size());
    const uint64_t piecesBound = TickMs() + kNormalWaitMs;
    std::vector<uint8_t> piece;
    // A short register (content under four characters) is complete before an error reply
    // would be: what may still become one is waited on before it is taken for content.
    auto bound = [&]() -> std::optional<uint64_t> {
        if (length == 0 || reply.size() >= kChunkSize || !LooksLikeReply(reply) ||
            IsErrorReply(reply, code))
            return std::nullopt;
        if (reply.size() < length || SurelyErrorReply(reply)) return piecesBound;
        if (MayBecomeErrorReply(reply))
            return std::min(piecesBound, TickMs() + kErrorTailWaitMs);
        return std::nullopt;
    };
    for (auto until = bound(); until && TakeChunk(*channel, *until, *until, piece);
         until = bound()) {
        Mirror(TrafficDirection::Received, piece.data(), piece.size());
        piece.resize(std::min(piece.size(), kChunkSize - reply.size()));
        reply.insert(reply.end(), piece.begin(), piece.end());
    }

    RecordMacroLine(reply.data(), reply.size());
    std::memcpy(destination, reply.data(), reply.size());
    return static_cast<uint16_t>(reply.size());
}

}  // namespace

uint16_t ReceiveReply(uint8_t* destination, ReplyWait wait) {
    return Receive(destination, wait, 0, 0);
}

uint16_t ReceiveReplyOfLength(uint8_t* destination, ReplyWait wait, size_t length,
                              uint8_t commandCode) {
    return Receive(destination, wait, length, commandCode);
}

std::string LastFrame() {
    std::lock_guard lock(gLastFrameMutex);
    return gLastFrame;
}

void SetTrafficHook(TrafficHook hook) {
    std::lock_guard lock(gHookMutex);
    gTrafficHook = std::move(hook);
}

}  // namespace orbidex
