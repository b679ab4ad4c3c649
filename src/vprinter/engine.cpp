/*
 * Cuts a raw byte stream into command frames, passes each to the modules and releases their
 * replies at the times they fall due. Incoming bytes gather in input_, where ParseInput finds a
 * frame's end by fixed length, terminator or silence; CompleteFrame then applies the faults and
 * checks before a module acts. Answers wait in queue_, FillReady turns its front entry into timed
 * pieces in ready_, and TakeOutput hands those out. Silence and pauses are noticed only during a
 * call, so the caller has to come back when NextWakeMs says.
 */
#include "vprinter/engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "link/command_table.h"
#include "platform/clock.h"

namespace orbidex::vprinter {

// The one place that lists the modules (module_list.cpp).
std::vector<std::unique_ptr<Module>> MakeModules();

namespace {

constexpr size_t kFrameLogSize = 256;

bool IsControl(uint8_t b) {
    return b == kFS || b == kESC || b == kGS || b == kCAN;
}

// Bytes before the fields: FS, letter, code; ESC or GS and its code; CAN alone.
size_t HeaderLength(uint8_t control) {
    return control == kFS ? 3 : control == kCAN ? 1 : 2;
}

}  // namespace

// Fixed-width decimal: short values get leading zeros, long ones keep their last digits and
// negatives count as zero. With width 3, 7 gives "007" and 1234 gives "234".
std::string Digits(int64_t value, int width) {
    if (value < 0) value = 0;
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) > width) return text.substr(text.size() - width);
    return std::string(width - text.size(), '0') + text;
}

std::string Padded(std::string_view text, size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string_view Frame::Fields() const {
    std::string_view all(bytes);
    size_t header = HeaderLength(key.control);
    if (all.size() <= header) return {};
    size_t end = all.size();
    // The check byte is not a field. A frame of header plus check byte alone gives an empty view,
    // since the size test above leaves at least one byte to drop. The view points into bytes, so
    // it must not outlive the frame.
    if (key.control == kFS && hasCheckByte) --end;
    return all.substr(header, end - header);
}

std::string FormatPrinterTime(int64_t t) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    localtime_r(&tt, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

bool ParsePrinterTime(std::string_view digits, int64_t& t) {
    if (digits.size() != 14 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) v = v * 10 + (digits[i] - '0');
        return v;
    };
    struct tm tm {};
    tm.tm_mday = num(0, 2);
    tm.tm_mon = num(2, 2) - 1;
    tm.tm_year = num(4, 4) - 1900;
    tm.tm_hour = num(8, 2);
    tm.tm_min = num(10, 2);
    tm.tm_sec = num(12, 2);
    // Lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    struct tm check = tm;
    time_t value = mktime(&tm);
    // mktime normalises impossible dates instead of refusing them: 31 February 2011 becomes 3
    // March, so the day no longer matches the copy and the parse fails. On failure t keeps its old
    // value.
    if (value == static_cast<time_t>(-1) || tm.tm_mday != check.tm_mday ||
        tm.tm_mon != check.tm_mon || tm.tm_year != check.tm_year)
        return false;
    t = static_cast<int64_t>(value);
    return true;
}

uint64_t SystemClock::TickMs() const {
    return orbidex::TickMs();
}

int64_t SystemClock::WallSeconds() const {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

Engine::Engine(const Clock& clock, PrinterState initial)
    : clock_(clock), state_(std::move(initial)), modules_(MakeModules()) {}

Engine::~Engine() = default;

void Engine::AddModule(std::unique_ptr<Module> module) {
    modules_.push_back(std::move(module));
}

// ---- input

void Engine::Feed(const uint8_t* data, size_t length) {
    // An empty chunk must not touch lastInputMs_, or it would restart the quiet gap of the frame
    // being received.
    if (!powered_ || length == 0) return;
    lastInputMs_ = NowMs();
    // While an overlong frame is being swallowed its bytes are not kept, but their arrival has
    // still pushed the end of the quiet gap back.
    if (!discarding_) input_.append(reinterpret_cast<const char*>(data), length);
    ParseInput(false);
    FillReady();
}

// Unlike Feed, this leaves lastInputMs_ alone, so the gap can run out and end a frame that has
// neither a length nor a terminator to close it.
void Engine::Service() {
    ParseInput(false);
    FillReady();
}

// The first module in list order that claims the key decides the framing. With no claimant the
// default rule still delimits the frame, so that it can be answered with an error.
const Module* Engine::FindFramer(const CommandKey& key, FramingRule& rule) const {
    for (const auto& m : modules_) {
        if (auto r = m->Claims(key)) {
            rule = *r;
            return m.get();
        }
    }
    rule = FramingRule{};
    return nullptr;
}

// Each pass of the loop finishes one frame or returns to wait for more bytes, so several commands
// in one chunk are handled in order. forceQuiet treats every gap as already passed.
void Engine::ParseInput(bool forceQuiet) {
    auto quiet = [&](uint32_t gapMs) { return forceQuiet || NowMs() - lastInputMs_ >= gapMs; };
    for (;;) {
        if (discarding_) {
            // Answering only after silence keeps the tail of an overlong frame from being read as
            // new commands.
            if (!quiet(waitGapMs_)) return;
            discarding_ = false;
            Reply(FsReply(discardCode_, "014"));
            continue;
        }
        // Bytes outside a frame (paper feeds, line noise) are dropped.
        auto start = std::find_if(input_.begin(), input_.end(),
                                  [](char c) { return IsControl(static_cast<uint8_t>(c)); });
        input_.erase(input_.begin(), start);
        if (input_.empty()) return;

        const uint8_t control = static_cast<uint8_t>(input_[0]);
        const size_t header = HeaderLength(control);
        if (input_.size() < header) {
            // Recorded so that NextWakeMs can tell when this unfinished header times out. The
            // error reply then carries code 0, because the command code may not have arrived.
            waitGapMs_ = kQuietGapMs;
            if (!quiet(kQuietGapMs)) return;
            input_.clear();
            Reply(FsReply(0, "014"));
            return;
        }
        CommandKey key;
        key.control = control;
        if (control == kFS) {
            key.letter = static_cast<uint8_t>(input_[1]);
            key.code = static_cast<uint8_t>(input_[2]);
        } else if (control != kCAN) {
            key.code = static_cast<uint8_t>(input_[1]);
        }
        FramingRule rule;
        const Module* framer = FindFramer(key, rule);
        if (rule.length != 0 && input_.size() >= rule.length) {
            CompleteFrame(key, rule, framer, rule.length);
            continue;
        }
        if (rule.terminator >= 0) {
            // The search starts after the header, so a letter or code byte that happens to equal
            // the terminator does not end the frame.
            size_t at = input_.find(static_cast<char>(rule.terminator), header);
            if (at != std::string::npos && at < rule.maxLength) {
                CompleteFrame(key, rule, framer, at + 1);
                continue;
            }
        }
        waitGapMs_ = rule.quietGapMs;
        if (input_.size() > rule.maxLength) {
            discarding_ = true;
            discardCode_ = key.code;
            input_.clear();
            continue;
        }
        if (!quiet(rule.quietGapMs)) return;
        if (rule.length != 0) {  // a fixed-length frame cut short
            input_.clear();
            Reply(FsReply(key.code, "014"));
            return;
        }
        // Silence is a valid end here: whatever has arrived is the frame, even if its rule names a
        // terminator that never came.
        CompleteFrame(key, rule, framer, input_.size());
    }
}

void Engine::CompleteFrame(const CommandKey& key, const FramingRule& rule, const Module* framer,
                           size_t length) {
    Frame frame;
    frame.key = key;
    frame.bytes = input_.substr(0, length);
    // Removed before anything is handled, so the next pass starts at the following frame and a
    // power-off in here finds no trace of this one.
    input_.erase(0, length);
    frame.hasCheckByte = key.control == kFS && rule.checkByte;

    // Logged ahead of the checks, so refused frames appear too.
    frameLog_.push_back(frame.bytes);
    if (frameLog_.size() > kFrameLogSize) frameLog_.pop_front();

    // Frames are counted only while a failure is armed, and clearing failAtFrame makes it fire
    // once. Armed with 2, the first frame passes normally and the second fails without reaching a
    // module.
    if (faults_.failAtFrame != 0 && ++framesSeen_ == faults_.failAtFrame) {
        faults_.failAtFrame = 0;
        switch (faults_.failKind) {
            case Faults::FailKind::Error:
                ReplyError(frame, faults_.failCode);
                return;
            case Faults::FailKind::Silence:
                faults_.silent = true;
                return;
            case Faults::FailKind::PowerOff:
                PowerOff();
                powerOffRequested_ = true;
                return;
        }
    }

    if (frame.hasCheckByte) {
        if (frame.bytes.size() < 4) {
            ReplyError(frame, "014");
            return;
        }
        uint8_t x = 0;
        // The XOR covers the check byte as well, so an intact frame comes to zero: if the
        // preceding bytes give 0x92, the check byte must be 0x92.
        for (char c : frame.bytes) x ^= static_cast<uint8_t>(c);
        if (x != 0) {
            ReplyError(frame, "024");
            return;
        }
    }
    // Tested after the check byte, so a damaged frame is reported as 024 and not as a lack of
    // paper.
    if (PaperEndRefuses(frame)) {
        ReplyError(frame, kPaperEndError);
        return;
    }
    if (key.control == kFS) {
        auto forced = faults_.errorFor.find(key.code);
        if (forced != faults_.errorFor.end()) {
            ReplyError(frame, forced->second);
            return;
        }
    }
    if (framer != nullptr) {
        // The module that set the framing need not be the one that acts: each claimant is tried in
        // order until one returns true. If all decline, the command gets 014.
        for (auto& m : modules_)
            if (m->Claims(key) && m->Handle(frame, *this)) return;
    }
    ReplyError(frame, "014");
}

void Engine::FailAt(uint64_t k, Faults::FailKind kind, std::string code) {
    // Restarts the count, so k is relative to this call. A code that is not three characters long
    // is replaced by "088".
    framesSeen_ = 0;
    faults_.failAtFrame = k;
    faults_.failKind = kind;
    faults_.failCode = code.size() == 3 ? std::move(code) : "088";
}

// With the paper at its end a printer refuses what would print: the fiscal documents (FS F),
// the printed readings (FS F 233 kinds '2' and '3', FS M 210) and the ESC printing commands.
bool Engine::PaperEndRefuses(const Frame& frame) const {
    if (!state_.conditions.paperEnd) return false;
    const CommandKey& key = frame.key;
    const CommandInfo* command = FindCommand(key.control, key.letter, key.code);
    // Has to come before the general 'F' test at the end, which would also refuse the readings
    // that do not print.
    if (command && command->id == Cmd::ReadFiscalMemory) {
        std::string_view fields = frame.Fields();
        return !fields.empty() && (fields[0] == '2' || fields[0] == '3');
    }
    if (command && command->id == Cmd::PrintDetailTape) return true;
    return key.control == kFS && key.letter == 'F';
}

// ---- replies

std::string Engine::FsReply(uint8_t code, std::string_view error, std::string_view data) {
    std::string reply = ":00";
    reply += Padded(error, 3);
    // Padding the error to three characters keeps the code byte at offset 8 and the data from
    // offset 9.
    reply += "00";
    reply += static_cast<char>(code);
    reply += data;
    return reply;
}

void Engine::ReplyOk(const Frame& frame, std::string_view data) {
    Reply(FsReply(frame.key.code, "000", data));
}

void Engine::ReplyError(const Frame& frame, std::string_view error) {
    Reply(FsReply(frame.key.code, error));
}

void Engine::ReplyRegister(std::string_view content) {
    std::string reply = ":0000";
    reply += content;
    Reply(std::move(reply));
}

void Engine::Reply(std::string bytes, uint32_t pauseBeforeMs) {
    QueuedReply q;
    q.bytes = std::move(bytes);
    q.pauseMs = pauseBeforeMs;
    queue_.push_back(std::move(q));
    FillReady();
}

// The parameter type is qualified because this method's name hides the class of the same name.
void Engine::ReplyStream(std::unique_ptr<vprinter::ReplyStream> stream) {
    QueuedReply q;
    q.stream = std::move(stream);
    queue_.push_back(std::move(q));
    FillReady();
}

// With nothing ahead of it the action runs before this call returns, unless FillReady is already
// active. A power-off discards actions still waiting.
void Engine::AfterOutput(std::function<void(Engine&)> action) {
    QueuedReply q;
    q.action = std::move(action);
    queue_.push_back(std::move(q));
    FillReady();
}

void Engine::MarkBusy(uint32_t ms) {
    // A shorter request never cuts a longer one: busy until 5000, a call at 4000 for 300 ms leaves
    // 5000.
    state_.busyUntilMs = std::max(state_.busyUntilMs, NowMs() + ms);
}

void Engine::AddPieces(std::string bytes, uint32_t pauseMs, bool firstOfReply) {
    // Checked when a reply leaves the queue, so pieces already in ready_ still go out.
    if (faults_.silent) return;
    if (firstOfReply) pauseMs += faults_.delayMs;
    if (faults_.garbage) {
        for (char& c : bytes) {
            // A xorshift generator with a fixed starting value, so the noise repeats from run to
            // run. The length of the reply is unchanged.
            noise_ ^= noise_ << 13;
            noise_ ^= noise_ >> 7;
            noise_ ^= noise_ << 17;
            c = static_cast<char>(noise_ & 0xFF);
        }
    }
    const size_t parts = std::min(faults_.splitPieces, bytes.size());
    if (parts <= 1) {
        ready_.push_back({std::move(bytes), pauseMs});
        return;
    }
    const size_t size = bytes.size();
    size_t from = 0;
    for (size_t i = 0; i < parts; ++i) {
        // Cutting by proportion spreads the remainder: 10 bytes in 3 parts end at 3, 6 and 10.
        // Since parts is at most the size, no part is empty.
        size_t to = size * (i + 1) / parts;
        ready_.push_back({bytes.substr(from, to - from), i == 0 ? pauseMs : faults_.splitPauseMs});
        from = to;
    }
}

bool Engine::FillReady() {
    // An action may call Reply, which calls back into here. The nested call returns at once and
    // the outer loop picks up the new entry.
    if (filling_) return false;
    filling_ = true;
    while (ready_.empty() && !queue_.empty()) {
        QueuedReply& q = queue_.front();
        if (q.action) {
            // Moved out and popped before it runs, because the action may change the queue, for
            // instance through PowerOff.
            auto action = std::move(q.action);
            queue_.pop_front();
            action(*this);
            continue;
        }
        if (q.stream) {
            std::string piece;
            uint32_t pause = 0;
            if (q.stream->NextPiece(piece, pause)) {
                AddPieces(std::move(piece), pause, !q.streamStarted);
                q.streamStarted = true;
                // An empty piece still costs its pause.
                if (ready_.empty() && pause > 0 && !faults_.silent) ready_.push_back({{}, pause});
            } else {
                queue_.pop_front();
            }
            continue;
        }
        std::string bytes = std::move(q.bytes);
        uint32_t pause = q.pauseMs;
        queue_.pop_front();
        AddPieces(std::move(bytes), pause, true);
    }
    if (!ready_.empty() && !frontStarted_) {
        // The pause counts from the moment a piece reaches the front, not from when it was queued.
        // The flag fixes the due time once, so repeated calls do not postpone it.
        frontStarted_ = true;
        frontDueMs_ = NowMs() + ready_.front().pauseMs;
        frontPos_ = 0;
    }
    filling_ = false;
    return !ready_.empty();
}

size_t Engine::TakeOutput(std::string& out, size_t max) {
    FillReady();
    size_t taken = 0;
    while (taken < max && !ready_.empty()) {
        if (NowMs() < frontDueMs_) break;
        Piece& piece = ready_.front();
        // frontPos_ remembers how far a piece has been taken: with max 4, a 10-byte piece leaves
        // in calls of 4, 4 and 2.
        size_t n = std::min(max - taken, piece.bytes.size() - frontPos_);
        out.append(piece.bytes, frontPos_, n);
        frontPos_ += n;
        taken += n;
        if (frontPos_ == piece.bytes.size()) {
            ready_.pop_front();
            frontStarted_ = false;
            frontPos_ = 0;
            // Brings up the next piece, and runs any waiting action, within this same call, so
            // replies without a pause follow on directly.
            FillReady();
        }
    }
    return taken;
}

bool Engine::OutputPending() const {
    return !ready_.empty() || !queue_.empty();
}

std::optional<uint64_t> Engine::NextWakeMs() const {
    std::optional<uint64_t> wake;
    auto consider = [&](uint64_t t) {
        if (!wake || t < *wake) wake = t;
    };
    if (!input_.empty() || discarding_) consider(lastInputMs_ + waitGapMs_);
    if (!ready_.empty())
        consider(frontDueMs_);
    else if (!queue_.empty())
        consider(NowMs());
    return wake;
}

std::string Engine::Drain(size_t limit) {
    ParseInput(true);
    std::string out;
    while (OutputPending() && out.size() < limit) {
        FillReady();
        // Must follow FillReady, which sets the due time of a newly started piece; zeroing it
        // skips the pause.
        frontDueMs_ = 0;
        if (TakeOutput(out, limit - out.size()) == 0 && ready_.empty() && queue_.empty()) break;
    }
    return out;
}

// ---- registers and status

std::optional<std::string> Engine::RegisterContent(int number) const {
    auto it = registerOverrides_.find(number);
    if (it != registerOverrides_.end()) return it->second;
    for (const auto& m : modules_)
        if (auto content = m->Register(number, *this)) return content;
    return std::nullopt;
}

void Engine::SetRegisterOverride(int number, std::string content) {
    registerOverrides_[number] = std::move(content);
}

void Engine::ClearRegisterOverride(int number) {
    registerOverrides_.erase(number);
}

StatusNibbles Engine::Status() const {
    StatusNibbles nibbles{};
    for (const auto& m : modules_) m->AddStatus(nibbles, *this);
    // Modules write into one shared array; the mask keeps each value within 0 to 15, one hex
    // digit.
    for (auto& n : nibbles) n &= 0x0F;
    return nibbles;
}

std::string Engine::StatusDigits() const {
    static const char kHex[] = "0123456789ABCDEF";
    std::string digits;
    for (uint8_t n : Status()) digits += kHex[n & 0x0F];
    return digits;
}

// ---- power and state

void Engine::PowerOff() {
    // Only traffic in progress and the busy time are dropped. The rest of the state, the armed
    // faults, register overrides and frame log survive.
    powered_ = false;
    input_.clear();
    discarding_ = false;
    queue_.clear();
    ready_.clear();
    frontStarted_ = false;
    frontPos_ = 0;
    state_.busyUntilMs = 0;
}

void Engine::PowerOn() {
    // Keeps the modules' PowerOn to real off-to-on changes. The waiting speed is applied first, so
    // they already see the new one.
    if (powered_) return;
    powered_ = true;
    if (state_.pendingSpeed != 0) {
        state_.speed = state_.pendingSpeed;
        state_.pendingSpeed = 0;
    }
    for (auto& m : modules_) m->PowerOn(*this);
}

StateFile Engine::SaveState() const {
    StateFile file;
    state_.Save(file.Section("printer"));
    for (const auto& m : modules_) m->Save(file.Section(m->Name()));
    return file;
}

void Engine::LoadState(const StateFile& file) {
    state_.Load(file.Section("printer"));
    // Sections are matched by Name(), and only modules present now are loaded, so AddModule has to
    // come first.
    for (auto& m : modules_) m->Load(file.Section(m->Name()));
}

}  // namespace orbidex::vprinter
