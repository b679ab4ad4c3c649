#pragma once
// Register reads (FS R 200, FS R 201), the GS 6 status helpers, the speed change (FS C 213)
// and the beep. Every function takes the link lock for its own exchange; a caller that reads
// ResponseBuffer afterwards (ReadRegister's pointer) holds LockLink() around both.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/exchange.h"
#include "platform/beep.h"  // Beep(): the platform's simple beep

namespace orbidex {

constexpr size_t kStatusNibbles = 14;
// A GS 6 answer: the lead byte and the fourteen digits.
constexpr size_t kStatusReplyLength = kStatusNibbles + 1;

// FS R 200 for a three-digit register; returns the content, App().ResponseBuffer + 5. Never
// reports an error: after a time-out the content reads "9" followed by zero bytes.
// `replyLength` (optional) gets what ReceiveReply returned (0 on time-out). With
// `contentLength` the reply is joined across chunks until it holds that many content bytes
// (or is an error reply): a reply that a slow line or an adapter delivers in pieces.
const uint8_t* ReadRegister(std::string_view reg, ReplyWait wait = WaitNormal,
                            uint16_t* replyLength = nullptr, size_t contentLength = 0);
// A register read that tells a value from a missing reply or an error reply, so neither the
// time-out filler nor an error is ever taken for the register's content.
struct CheckedRegister {
    bool ok = false;
    std::string content;  // from reply byte 5 to the reply's end (ok only)
    std::string failure;  // "sem resposta", or "erro NNN description" (not ok)
};
CheckedRegister ReadRegisterChecked(std::string_view reg, ReplyWait wait = WaitNormal,
                                    size_t contentLength = 0);
// The error code when a register read was answered with an error reply (":00NNN00" and the
// command code 200, nine bytes), nullopt for a register's content.
std::optional<std::string> RegisterErrorCode(const uint8_t* reply, size_t length);
// What a failed read shows instead of a value.
extern const char* const kNoReplyText;                // "sem resposta"
std::string ErrorReplyText(const std::string& code);  // "erro 088 ..."
// Why a reply is not a success: empty when its code (bytes 3-5) is "000", kNoReplyText for
// a time-out (length 0), the error text for an error reply, "resposta incompleta" for a reply
// too short to hold a code.
std::string ReplyFailure(const uint8_t* reply, size_t length);

// The frames: FS R 200 for a three-digit register ('0' for a missing digit), FS R 201 with
// its parameter (cut to what CommandBuffer holds), GS 6 and FS C 213 with SpeedCode(speed).
std::vector<uint8_t> RegisterReadFrame(std::string_view reg);
std::vector<uint8_t> BlockReadFrame(std::string_view parameter);
std::vector<uint8_t> StatusRequestFrame();
std::vector<uint8_t> SpeedChangeFrame(int speed);

// Only sends FS R 200; the caller holds the link lock and takes the reply (a long register
// read in pieces).
void SendRegisterRead(std::string_view reg);
// The first `length` content bytes of a register (zero bytes past the reply's end), copied
// under the link lock; empty when the read failed (no reply, or an error reply).
std::string ReadRegisterText(std::string_view reg, size_t length, ReplyWait wait = WaitNormal);

// Joins a long register that arrives in several chunks: the first chunk's bytes 5-8 give the
// length in four decimal digits and its data starts at byte 9; later chunks are appended
// whole. Complete once the bytes gathered minus 2 reach the length. Never writes past
// `capacity`: a destination that fills up ends the read (Full()).
class LongReplyGatherer {
  public:
    LongReplyGatherer(uint8_t* destination, size_t capacity)
        : destination_(destination), capacity_(capacity) {}
    // Takes one chunk; true when the read is over (complete or full).
    bool Add(const uint8_t* chunk, size_t length);
    bool Complete() const;
    bool Full() const { return full_; }
    size_t Gathered() const { return gathered_; }
    // The announced length, or -1 before the first chunk.
    long TotalLength() const { return total_; }

  private:
    uint8_t* destination_;
    size_t capacity_;
    size_t gathered_ = 0;
    long total_ = -1;
    bool full_ = false;
};

// FS R 200 for a long register, gathered with WaitShort polls; gives up after more than
// `maxEmptyPolls` polls without data (counted over the whole read). Returns the bytes gathered
// when the read completed, -1 otherwise.
long ReadLongRegister(std::string_view reg, uint8_t* destination, size_t capacity,
                      int maxEmptyPolls = 200);

// FS R 201 (block read) with its ASCII parameter ("0010002", "0020000000", "022000123"...).
// SendBlockRead only sends (the caller holds the link lock and takes the chunks itself);
// ReadBlock sends, sleeps `pauseMs` (the answer is long) and takes one reply into
// `destination` (room for 2048 bytes), returning its length.
void SendBlockRead(std::string_view parameter);
uint16_t ReadBlock(std::string_view parameter, int pauseMs, uint8_t* destination,
                   ReplyWait wait = WaitNormal);

// Value of one GS 6 status digit: '0'-'9' give 0-9, anything above '9' the character minus 55.
uint8_t NibbleValue(uint8_t digit);

// GS 6; on success the fourteen nibble values are in `destination`. `failure` (optional)
// gets why there is no status: kNoReplyText, or the printer's error reply.
bool QueryStatus(uint8_t destination[kStatusNibbles], ReplyWait wait = WaitNormal,
                 std::string* failure = nullptr);
// Repeats GS 6 until the busy bit (nibble 5, value 1) is clear; false when the printer stops
// answering or answers with an error (`failure` says which, as QueryStatus).
bool WaitIdle(std::string* failure = nullptr);
// In technical intervention mode (nibble 0, value 8).
bool InMit();
// An owner is programmed (nibble 2, value 8 clear); false on a time-out.
bool UserProgrammed();

// Speed code of FS C 213: 9600 '9', 19200 '6', 38400 '7', 57600 '5', 115200 '8', 230400 '3';
// any other speed 0.
uint8_t SpeedCode(int speed);
// FS C 213. On success tells the operator, and on a TR-10 or TR-20T below firmware 10400
// waits until the printer is switched off (CTS drops) or the application shuts down.
bool ChangeSpeed(int speed);

}  // namespace orbidex
