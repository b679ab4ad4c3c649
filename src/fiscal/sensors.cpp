/*
 * Polls the printer's status on a worker thread and turns the answer into lit or dark indicators.
 * Requests for the drawer and the cut are atomic flags that the worker takes up between polls, so
 * the caller never waits for the printer. Results leave through the hooks, which run on the
 * worker. SensorPolls keeps the previous answer, so that a caller can show just what changed.
 */
#include "fiscal/sensors.h"

#include "commands/registers.h"
#include "commands/transact.h"
#include "link/exchange.h"
#include "link/port.h"
#include "shared/printer_model.h"

namespace orbidex {

// The order is fixed: the kSensor... index constants and the `shown` indexes point into this
// table.
const std::array<SensorIndicator, kSensorCount> kSensors = {{
    {"LedGaveta", "Gaveta", 4, 8, true},
    {"LedTampaTerm", "Tampa térm.", 8, 1, true},
    {"LedPapel", "Fim de Papel", 3, 1, true},
    {"LedPoucoPapel", "Pouco Papel", 3, 2, true},
    {"LedTampaOKI", "Tampa OKI", 9, 4, true},
    {"LedCheque", "Cheque", 4, 2, false},
    {"LedAutent", "Autenticação", 4, 1, false},
    {"LedGabinete", "Gabinete", 10, 2, true},
}};

std::array<bool, kSensorCount> SensorStates(const uint8_t nibbles[14]) {
    std::array<bool, kSensorCount> lit{};
    for (size_t i = 0; i < kSensorCount; ++i) {
        const SensorIndicator& s = kSensors[i];
        const bool set = (nibbles[s.nibble] & s.bit) != 0;
        // With nibble 4 at 10 (8 + 2), "Gaveta" is lit by its bit 8, "Cheque" is dark because its
        // bit 2 is set, and "Autenticação" is lit because its bit 1 is clear.
        lit[i] = set == s.litWhenSet;
    }
    return lit;
}

bool SensorPresent(size_t index, int model) {
    switch (index) {
        case kSensorTampaOki:
        case kSensorCheque:
        case kSensorAutent:
            return HasChequeUnit(model);
        case kSensorGabinete:
            return ModelRow(model).cabinetSensor;
        default:
            return true;
    }
}

// The flags are read before they are overwritten. `lit` covers all table entries, even sensors the
// model lacks; only `shown` is filtered. After a silence the comparison is with the last answer
// before it.
SensorPolls::Answer SensorPolls::Answered(const std::array<uint8_t, 14>& nibbles) {
    Answer answer;
    answer.first = !answered_;
    answer.again = silent_;
    answer.lit = SensorStates(nibbles.data());
    for (size_t i = 0; i < kSensorCount; ++i)
        if (SensorPresent(i, model_) && (answer.first || answer.lit[i] != last_[i]))
            answer.shown.push_back(i);
    answered_ = true;
    silent_ = false;
    last_ = answer.lit;
    return answer;
}

bool SensorPolls::Unanswered() {
    const bool starts = !silent_;
    silent_ = true;
    return starts;
}

Frame DrawerFrame() {
    return *FrameWriter(Cmd::OpenDrawer).Bytes("100").Finish();
}

Frame PaperFeedFrame() {
    return Frame(5, '\n');
}

Frame CutFrame(int model, char guillotineSetting) {
    // The parameter runs opposite to the setting: '1' sends '0', anything else sends '1'.
    FrameWriter cut(Cmd::PaperCut);
    // Without a partial cut there is no parameter: the head and its check byte.
    if (ModelRow(model).partialCut) cut.Byte(guillotineSetting == '1' ? '0' : '1');
    return *cut.Finish();
}

bool OpenDrawer(std::string* failure) {
    const Reply reply = Transact(DrawerFrame());
    // On success `failure` is set too, to an empty text.
    std::string why = ReplyFailure(reply.bytes.data(), reply.length);
    if (failure) *failure = why;
    return why.empty();
}

SensorWatch::SensorWatch(int model, char guillotineSetting, Hooks hooks)
    : model_(model), guillotine_(guillotineSetting), hooks_(std::move(hooks)) {}

SensorWatch::~SensorWatch() {
    Stop();
}

// Does nothing while a thread is held. Requests made before the start are dropped, and the stop
// signal must be reset or the new worker would end at once.
void SensorWatch::Start() {
    if (thread_.joinable()) return;
    stop_.Reset();
    drawer_ = false;
    cut_ = false;
    thread_ = std::thread([this] { Execute(); });
}

// Must not be called from a hook: the worker would join itself.
void SensorWatch::Stop() {
    stop_.Request();
    if (thread_.joinable()) thread_.join();
}

void SensorWatch::Execute() {
    while (!stop_.Requested()) {
        // The flag is cleared before the send, so a request arriving meanwhile is served next
        // turn; several before it count as one.
        if (drawer_.exchange(false)) {
            const bool answered = Transact(DrawerFrame()).length != 0;
            if (hooks_.drawer) hooks_.drawer(answered);
        }
        if (cut_.exchange(false)) {
            // Held over feed and cut so that no other exchange comes between them; the cut hook
            // also runs under this lock.
            auto lock = LockLink();
            const Frame feed = PaperFeedFrame();
            std::copy(feed.begin(), feed.end(), App().CommandBuffer);
            SendFrame(App().CommandBuffer, feed.size());
            const Reply reply = Transact(CutFrame(model_, guillotine_));
            if (hooks_.cut) hooks_.cut(ReplyFailure(reply.bytes.data(), reply.length));
        }
        if (!stop_.Sleep(250)) break;
        const Reply reply =
            Transact(*FrameWriter(Cmd::Status).Finish(),
                     {.wait = WaitShort, .pauseMs = 500, .replyLength = kStatusReplyLength});
        // A stop during the poll discards its result, and no hook is called.
        if (stop_.Requested()) break;
        if (reply.length < kStatusReplyLength) {
            if (hooks_.silent) hooks_.silent();
            auto lock = LockLink();
            if (PortCameBack()) ReopenPort();
            continue;
        }
        std::array<uint8_t, 14> nibbles{};
        // Reply byte 0 is skipped: nibble 4 comes from byte 5.
        for (size_t i = 0; i < nibbles.size(); ++i) nibbles[i] = NibbleValue(reply.bytes[i + 1]);
        if (hooks_.polled) hooks_.polled(nibbles);
    }
}

}  // namespace orbidex
