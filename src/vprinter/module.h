#pragma once
// The virtual printer's command groups. Each group is one Module in its own source file
// (module_registers.cpp, module_programming.cpp, module_fiscal.cpp, ...); the engine frames the
// incoming bytes, checks the FS check byte, and hands each frame to the module that claims its
// command. A module answers through the engine, contributes register contents and GS 6 status
// bits, and keeps its own part of the state file.
//
// Adding a module (the whole recipe; the core files stay untouched):
//
//   // src/vprinter/module_drawer.cpp
//   #include "vprinter/engine.h"
//   namespace orbidex::vprinter {
//   namespace {
//   class DrawerModule final : public Module {
//   public:
//       const char* Name() const override { return "drawer"; }
//       std::optional<FramingRule> Claims(const CommandKey& key) const override {
//           // A command of the command table (link/command_table.h), framed by its row.
//           const CommandInfo* c = FindCommand(key.control, key.letter, key.code);
//           if (c && c->id == Cmd::OpenDrawer) return FramingRule{.length = c->frameLength};
//           return std::nullopt;
//       }
//       bool Handle(const Frame& frame, Engine& engine) override {
//           engine.State().conditions.drawerOpen = true;
//           ++opened_;
//           engine.MarkBusy(300);
//           engine.ReplyOk(frame);  // ":00000" "00" code
//           return true;
//       }
//       std::optional<std::string> Register(int number, const Engine&) const override {
//           if (number == 777) return Digits(opened_, 4);
//           return std::nullopt;
//       }
//       void AddStatus(StatusNibbles& n, const Engine&) const override { if (opened_) n[7] |= 1; }
//       void Save(StateSection& out) const override { out.SetInt("opened", opened_); }
//       void Load(const StateSection& in) override { opened_ = (int)in.GetInt("opened", 0); }
//   private:
//       int opened_ = 0;
//   };
//   }  // namespace
//   std::unique_ptr<Module> MakeDrawerModule() { return std::make_unique<DrawerModule>(); }
//   }  // namespace orbidex::vprinter
//
// and one line in module_list.cpp (the only place that lists the modules).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vprinter/printer_state.h"

namespace orbidex::vprinter {

class Engine;

constexpr uint8_t kFS = 0x1C;
constexpr uint8_t kESC = 0x1B;
constexpr uint8_t kGS = 0x1D;
// CAN stands alone: it cancels a waiting authentication.
constexpr uint8_t kCAN = 0x18;
// Longest frame the printer takes unless a command's rule allows more (raw uploads).
constexpr size_t kMaxFrame = 1024;
// A frame without a fixed length ends when the line has been quiet this long.
constexpr uint32_t kQuietGapMs = 15;

// What identifies a command: FS frames by letter and code; ESC and GS frames by their code
// byte (letter 0); CAN by itself (letter and code 0).
struct CommandKey {
    uint8_t control = 0;
    uint8_t letter = 0;
    uint8_t code = 0;
};

// How the engine finds the end of a claimed command's frame.
struct FramingRule {
    size_t length = 0;                  // complete once this many bytes arrived (0: not fixed)
    int terminator = -1;                // complete at this byte, counted after the code byte
    uint32_t quietGapMs = kQuietGapMs;  // otherwise complete on a quiet line
    size_t maxLength = kMaxFrame;       // longer frames are answered "014"
    bool checkByte = true;              // FS frames: the last byte is the XOR of the others
};

struct Frame {
    CommandKey key;
    std::string bytes;  // the whole frame as received, check byte included

    // FS: the bytes between the code byte and the check byte (all after the code byte when the
    // rule has no check byte); ESC and GS: the bytes after the code byte.
    std::string_view Fields() const;
    bool hasCheckByte = true;
};

// The fourteen GS 6 values (0 to 15 each), nibble i is reply byte i + 1.
using StatusNibbles = std::array<uint8_t, 14>;

class Module {
  public:
    virtual ~Module() = default;

    // The module's section in the state file; unique among the modules.
    virtual const char* Name() const = 0;

    // A rule when this module takes frames of `key`. Several modules may claim the same key
    // (FS R 201 block reads, say): the first claimant's rule frames it, and Handle is offered
    // to each claimant in list order until one returns true.
    virtual std::optional<FramingRule> Claims(const CommandKey& key) const { return std::nullopt; }

    // Acts on a complete frame whose check byte is right; answers through the engine (ReplyOk,
    // ReplyError, Reply, ReplyStream...). False: not this module's frame after all.
    virtual bool Handle(const Frame& frame, Engine& engine) { return false; }

    // The content of register `number` (from reply byte 5), or nullopt when not this
    // module's register.
    virtual std::optional<std::string> Register(int number, const Engine& engine) const {
        return std::nullopt;
    }

    // OR this module's bits into the GS 6 values.
    virtual void AddStatus(StatusNibbles& nibbles, const Engine& engine) const {}

    // The module's own state in its section of the state file.
    virtual void Save(StateSection& out) const {}
    virtual void Load(const StateSection& in) {}

    // Power returns after a power cycle: drop what a real printer loses (open transfers...).
    virtual void PowerOn(Engine& engine) {}
};

// Zero-padded decimal of a fixed width (the rightmost digits when the value is wider).
std::string Digits(int64_t value, int width);
// Text cut or padded with blanks to a fixed width.
std::string Padded(std::string_view text, size_t width);

}  // namespace orbidex::vprinter
