#include "link/exchange.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "link/link_channel.h"
#include "link/port.h"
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
    if (tNotRecorded > 0 || app.MacroState.load() != 1 || !app.MacroFile) return;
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

uint16_t ReceiveReply(uint8_t* destination, ReplyWait wait) {
    auto channel = CurrentChannel();
    if (!channel) return 0;
    std::memset(destination, 0, kClearedReplyBytes);

    std::vector<uint8_t> chunk;
    {
        std::unique_lock lock(channel->mutex);
        // A line that hung up (printer switched off, adapter pulled) brings nothing more:
        // no wait runs out its time on it.
        auto taken = [&] {
            return !channel->chunks.empty() || channel->closing || channel->readerEnded;
        };
        if (wait == WaitUnlimited) {
            channel->ready.wait(lock, taken);
        } else {
            int ms = wait == WaitShort ? 100 : wait == WaitMedium ? 2000 : 6000;
            channel->ready.wait_for(lock, std::chrono::milliseconds(ms), taken);
        }
        if (channel->chunks.empty()) {
            std::memcpy(destination, "999999", 6);
            return 0;
        }
        chunk = std::move(channel->chunks.front());
        channel->chunks.pop_front();
        channel->queuedBytes -= chunk.size();
    }

    RecordMacroLine(chunk.data(), chunk.size());
    Mirror(TrafficDirection::Received, chunk.data(), chunk.size());
    std::memcpy(destination, chunk.data(), chunk.size());
    return static_cast<uint16_t>(chunk.size());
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
