#pragma once
// One frame sent, one reply taken. Builders fill App().CommandBuffer under the link lock,
// send it, and take the reply into App().ResponseBuffer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace orbidex {

enum ReplyWait : int { WaitNormal = 0, WaitUnlimited = 1, WaitShort = 2, WaitMedium = 3 };

constexpr uint8_t FS = 0x1C;
constexpr uint8_t ESC = 0x1B;
constexpr uint8_t GS = 0x1D;
constexpr uint8_t CAN = 0x18;

// The process-wide link lock: hold it from filling CommandBuffer until the reply is read.
// Recursive, so a builder may call another builder. Never hold it while waiting for the
// user-interface thread.
std::recursive_mutex& LinkMutex();
inline std::unique_lock<std::recursive_mutex> LockLink() {
    return std::unique_lock<std::recursive_mutex>(LinkMutex());
}

// Writes the frame (does nothing when no port is open); mirrors it to the traffic hook and
// keeps it as LastFrame. Chunks received before the call are discarded.
void SendFrame(const uint8_t* frame, size_t length);

// The next piece of one exchange (a raw upload sent in blocks): like SendFrame, but the
// chunks already received stay, so a printer that answers after the first block is heard.
void SendMore(const uint8_t* frame, size_t length);

// Waits for the next chunk, copies it to `destination` (room for 2048 bytes) and returns its
// length; on time-out writes "999999" at bytes 0-5 (after clearing bytes 0-999) and returns 0.
// Returns 0 at once, leaving destination untouched, when no port is open. A chunk that has
// begun arriving when a short or medium wait runs out is waited for until it is complete
// (up to the normal wait), so a slow line or a buffering adapter is not taken for silence.
uint16_t ReceiveReply(uint8_t* destination, ReplyWait wait);

// ReceiveReply for a reply of known length (the model register, GS 6): chunks are joined
// until `length` bytes, or a complete error reply to the command `commandCode`, have
// arrived. After the first chunk each later one is waited for up to the normal wait; a reply
// still short then, or a first chunk that does not begin like a reply (':' and digits: noise
// on a line at another speed), is returned as it is (shorter than `length`).
uint16_t ReceiveReplyOfLength(uint8_t* destination, ReplyWait wait, size_t length,
                              uint8_t commandCode);

// XOR of the first n bytes.
uint8_t CheckByte(const uint8_t* frame, size_t n);

// Appends the check byte of the first n bytes at position n; returns n + 1.
size_t FinishFsFrame(uint8_t* frame, size_t n);

// Last frame given to SendFrame (for the macro recorder).
std::string LastFrame();

// Traffic viewer hook: receives sent frames and taken chunks while ViewerEnabled is set.
enum class TrafficDirection { Sent, Received };
using TrafficHook = std::function<void(TrafficDirection, const uint8_t*, size_t)>;
void SetTrafficHook(TrafficHook hook);

// While alive, the commands this thread exchanges are never recorded into a macro, whatever
// the recorder's state (the console's list reading). The recorder's own state (MacroState) is
// left to the recorder's buttons.
class NotRecorded {
  public:
    NotRecorded();
    ~NotRecorded();
    NotRecorded(const NotRecorded&) = delete;
    NotRecorded& operator=(const NotRecorded&) = delete;
};

// One macro-file line (with its CR LF) for a frame: "[FS]F[201]..." etc.
std::string EncodeMacroLine(const uint8_t* frame, size_t length);

}  // namespace orbidex
