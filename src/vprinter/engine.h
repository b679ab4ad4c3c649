#pragma once
// The virtual printer's protocol engine: bytes in, replies out. No threads and no I/O; time
// comes from an injected Clock. A front end (the pty, or a test) feeds the bytes it reads,
// calls Service() when NextWakeMs() comes, and takes the bytes that are due with TakeOutput().
// Not thread-safe: the front end serialises calls.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vprinter/module.h"
#include "vprinter/printer_state.h"

namespace orbidex::vprinter {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual uint64_t TickMs() const = 0;      // monotonic milliseconds
    virtual int64_t WallSeconds() const = 0;  // unix time
};

class SystemClock final : public Clock {
  public:
    uint64_t TickMs() const override;
    int64_t WallSeconds() const override;
};

// For tests: time moves only when told to.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(int64_t wallSeconds = 1262304000) : wall_(wallSeconds) {}
    uint64_t TickMs() const override { return tick_; }
    int64_t WallSeconds() const override { return wall_ + static_cast<int64_t>(tick_ / 1000); }
    void Advance(uint64_t ms) { tick_ += ms; }

  private:
    uint64_t tick_ = 1000;
    int64_t wall_;
};

// The printer's clock as DDMMYYYYhhmmss (local time of `t`, unix seconds), and back; the
// parse fails on anything but 14 digits of a real date.
std::string FormatPrinterTime(int64_t t);
bool ParsePrinterTime(std::string_view digits, int64_t& t);

// A long answer produced piece by piece, only when the previous piece has gone out (a
// detail-tape download of many megabytes is never held whole).
class ReplyStream {
  public:
    virtual ~ReplyStream() = default;
    // The next piece and the pause before it; false when the answer is complete.
    virtual bool NextPiece(std::string& piece, uint32_t& pauseBeforeMs) = 0;
};

// Misbehaviour on demand, for tests and for trying the system's error handling by hand.
struct Faults {
    bool silent = false;        // never answer (commands still act)
    uint32_t delayMs = 0;       // extra pause before every reply
    size_t splitPieces = 0;     // cut every reply piece into this many pieces (0 or 1: whole)
    uint32_t splitPauseMs = 0;  // pause between the cut pieces
    bool garbage = false;       // replace every reply byte by noise
    // FS command code (200 to 239) -> three-digit error code answered instead of acting.
    std::map<int, std::string> errorFor;

    // Fail at the k-th frame received from now on (1: the next one): answer `failCode`
    // instead of acting, fall silent from then on, or switch off. 0: never.
    enum class FailKind { Error, Silence, PowerOff };
    uint64_t failAtFrame = 0;
    FailKind failKind = FailKind::Error;
    std::string failCode = "088";

    // A buffering USB adapter on the way to the computer (the pty front end): bytes are held
    // `adapterHoldMs` after the first of them and then delivered at once, so replies a
    // printer sent apart arrive merged; with `adapterPacketBytes` at most that many per
    // delivery, so a long reply arrives split. 0: straight through.
    uint32_t adapterHoldMs = 0;
    size_t adapterPacketBytes = 0;
};

// The catalogue's paper-end error ("072 Fim do papel").
constexpr const char* kPaperEndError = "072";

class Engine {
  public:
    // Builds the modules listed in module_list.cpp; `clock` must outlive the engine.
    explicit Engine(const Clock& clock, PrinterState initial = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Front end: input.
    void Feed(const uint8_t* data, size_t length);
    void Feed(std::string_view bytes) {
        Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Completes a frame whose quiet gap has passed.
    void Service();

    // Front end: output. Appends to `out` at most `max` bytes that are due now; returns how many.
    size_t TakeOutput(std::string& out, size_t max);
    // True while any reply byte is queued or being produced.
    bool OutputPending() const;
    // The tick at which Service() or TakeOutput() has something new to do; nullopt: nothing
    // until more input arrives.
    std::optional<uint64_t> NextWakeMs() const;

    // Test and fuzz helper: completes any pending frame and returns every reply byte, ignoring
    // pauses. Not for unbounded streams.
    std::string Drain(size_t limit = 64 * 1024 * 1024);

    // Replies (for modules).
    // FS reply layout: ':' "00" error "00" code-byte data.
    static std::string FsReply(uint8_t code, std::string_view error, std::string_view data = {});
    void ReplyOk(const Frame& frame, std::string_view data = {});
    void ReplyError(const Frame& frame, std::string_view error);
    void ReplyRegister(std::string_view content);  // content from reply byte 5
    void Reply(std::string bytes, uint32_t pauseBeforeMs = 0);
    void ReplyStream(std::unique_ptr<vprinter::ReplyStream> stream);
    // Runs once every reply byte queued before it has been taken (a speed change answers at
    // the old speed first).
    void AfterOutput(std::function<void(Engine&)> action);
    // GS 6 reports busy for `ms` from now.
    void MarkBusy(uint32_t ms);

    // Shared state.
    PrinterState& State() { return state_; }
    const PrinterState& State() const { return state_; }
    uint64_t NowMs() const { return clock_.TickMs(); }
    // The printer's own clock in unix seconds (wall clock plus the programmed offset).
    int64_t PrinterTime() const { return clock_.WallSeconds() + state_.clockOffsetSeconds; }
    int LineSpeed() const { return state_.speed; }

    template <class T>
    T* FindModule() {
        for (auto& m : modules_)
            if (auto* p = dynamic_cast<T*>(m.get())) return p;
        return nullptr;
    }
    // Appended after the listed modules (tests).
    void AddModule(std::unique_ptr<Module> module);

    // Registers: a test override first, then the modules.
    std::optional<std::string> RegisterContent(int number) const;
    void SetRegisterOverride(int number, std::string content);
    void ClearRegisterOverride(int number);

    // GS 6: the values from every module, and as the fourteen hex digits of the reply.
    StatusNibbles Status() const;
    std::string StatusDigits() const;

    Faults& GetFaults() { return faults_; }
    // Arms Faults::failAtFrame: the k-th frame from now on fails (k >= 1).
    void FailAt(uint64_t k, Faults::FailKind kind, std::string code = "088");
    // A power-off asked for by a fault; the front end switches off (true once per request).
    bool TakePowerOffRequest() {
        bool requested = powerOffRequested_;
        powerOffRequested_ = false;
        return requested;
    }

    // Power: off drops pending input and output and ignores input until on again. On applies a
    // speed change that waited for the power cycle.
    void PowerOff();
    void PowerOn();
    bool Powered() const { return powered_; }

    // State file: [printer] for the shared state, one section per module.
    StateFile SaveState() const;
    void LoadState(const StateFile& file);

    // The last frames received (oldest first, at most 256), for tests and the status line.
    const std::deque<std::string>& FrameLog() const { return frameLog_; }

  private:
    struct QueuedReply {
        std::string bytes;
        uint32_t pauseMs = 0;
        std::unique_ptr<vprinter::ReplyStream> stream;
        std::function<void(Engine&)> action;
        bool streamStarted = false;
    };
    struct Piece {
        std::string bytes;
        uint32_t pauseMs = 0;
    };

    void ParseInput(bool forceQuiet);
    bool PaperEndRefuses(const Frame& frame) const;
    void CompleteFrame(const CommandKey& key, const FramingRule& rule, const Module* framer,
                       size_t length);
    const Module* FindFramer(const CommandKey& key, FramingRule& rule) const;
    void AddPieces(std::string bytes, uint32_t pauseMs, bool firstOfReply);
    bool FillReady();

    const Clock& clock_;
    PrinterState state_;
    std::vector<std::unique_ptr<Module>> modules_;
    std::map<int, std::string> registerOverrides_;
    Faults faults_;
    bool powered_ = true;
    uint64_t framesSeen_ = 0;
    bool powerOffRequested_ = false;

    // Input: the bytes of the frame being received.
    std::string input_;
    uint64_t lastInputMs_ = 0;
    uint32_t waitGapMs_ = kQuietGapMs;  // quiet gap that ends the frame being received
    bool discarding_ = false;           // frame over its limit: swallow until quiet, then "014"
    uint8_t discardCode_ = 0;

    // Output: replies waiting, and the pieces of the one going out.
    std::deque<QueuedReply> queue_;
    std::deque<Piece> ready_;
    bool filling_ = false;
    bool frontStarted_ = false;
    uint64_t frontDueMs_ = 0;
    size_t frontPos_ = 0;
    uint64_t noise_ = 0x9E3779B97F4A7C15ull;

    std::deque<std::string> frameLog_;
};

}  // namespace orbidex::vprinter
