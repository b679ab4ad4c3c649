#pragma once
// One command sent and its reply taken, under the link lock. The reply is copied out so
// that the error box (which waits for the operator) is shown after the lock is released.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "commands/frame_writer.h"
#include "link/exchange.h"
#include "shared/app_state.h"

namespace orbidex {

struct Reply {
    uint16_t length = 0;
    std::array<uint8_t, kResponseBufferSize> bytes{};

    // Reply bytes [offset, offset + n) as text (zero bytes included as they are).
    std::string Text(size_t offset, size_t n) const;
};

struct TransactOptions {
    ReplyWait wait = WaitNormal;
    int pauseMs = 0;          // sleep between sending and the first wait
    bool secondWait = false;  // on silence, sleep 1000 ms and wait once more without resending
    // A reply of known length (GS 6: 15), joined when it arrives in pieces; 0: one chunk.
    size_t replyLength = 0;
};

// Fills CommandBuffer with the frame, sends it and takes one reply.
Reply Transact(const Frame& frame, TransactOptions options = {});

// Transact, then CheckReply (showing the command). A frame that could not be built
// (nullopt: a text or number too long for its field or for CommandBuffer) is refused with
// an error box and nothing is sent.
bool Execute(const std::optional<Frame>& frame, Reply* reply = nullptr,
             TransactOptions options = {});

// The text of the refusal of a frame that does not fit.
extern const char* const kFrameTooLongText;

}  // namespace orbidex
