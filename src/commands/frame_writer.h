#pragma once
// Bounded frame assembly for the command builders. A frame that would not fit CommandBuffer
// (or a number that would not fit its field) marks the writer as failed; Finish() then
// yields nothing and the builder refuses the command.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "link/command_table.h"
#include "link/exchange.h"
#include "shared/app_state.h"

namespace orbidex {

using Frame = std::vector<uint8_t>;

class FrameWriter {
  public:
    // Starts the frame with its command's head from the command table (FS, letter, code; ESC
    // or GS and its code; CAN alone), so no frame is written from a bare code. Only FS frames
    // get a check byte.
    explicit FrameWriter(Cmd command);

    FrameWriter& Byte(uint8_t value);
    FrameWriter& Bytes(std::string_view bytes);
    // value as `width` decimal digits, zero-filled; fails when it needs more digits.
    FrameWriter& Number(int64_t value, int width);
    // A digit text right-aligned and zero-filled; fails on a non-digit or when too long.
    FrameWriter& DigitText(std::string_view digits, int width);
    // Left-aligned, blank-padded; fails when longer than width.
    FrameWriter& Padded(std::string_view text, int width);
    // Text followed by 0xFF; fails when the text itself holds 0xFF (the Windows-1252 'ÿ'),
    // which would end it early on the wire.
    FrameWriter& Terminated(std::string_view text);
    FrameWriter& Fail() {
        ok_ = false;
        return *this;
    }

    bool ok() const { return ok_; }
    size_t size() const { return bytes_.size(); }

    // The frame, with the check byte when its command is an FS one (withCheckByte false leaves
    // it off). Empty when anything failed or the frame would pass kCommandBufferSize.
    std::optional<Frame> Finish(bool withCheckByte = true);

  private:
    bool Room(size_t n);

    Frame bytes_;
    bool ok_ = true;
    bool checkByte_ = true;
};

}  // namespace orbidex
