#pragma once
// The live sensor test: which sensors a model has, how the GS 6 nibbles light them, the drawer
// and guillotine frames, and the polling worker shared by the sensor screen and
// `orbidexctl sensors`.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/frame_writer.h"
#include "fiscal/stop_signal.h"

namespace orbidex {

struct SensorIndicator {
    const char* led;    // "LedGaveta"
    const char* label;  // "Gaveta"
    int nibble;         // GS 6 nibble (reply byte nibble + 1)
    int bit;            // bit value
    bool litWhenSet;    // lit when the bit is set (otherwise when clear)
};

constexpr size_t kSensorCount = 8;
extern const std::array<SensorIndicator, kSensorCount> kSensors;
// Indexes of the sensors that depend on the model.
constexpr size_t kSensorTampaOki = 4;
constexpr size_t kSensorCheque = 5;
constexpr size_t kSensorAutent = 6;
constexpr size_t kSensorGabinete = 7;

// The lit state of each indicator from the fourteen nibble values.
std::array<bool, kSensorCount> SensorStates(const uint8_t nibbles[14]);
// The sensors the model has: the cheque-unit ones on TR-20T and VEGA 3, the cabinet on all
// but TR-10 and TR-20T.
bool SensorPresent(size_t index, int model);

// What the sensor test says while its polls go unanswered, on the screen and on the command line.
inline constexpr char kSensorsSilentText[] = "A impressora não responde.";
// ... and when the printer answers again after that (the screen just clears the line).
inline constexpr char kSensorsAnswerAgainText[] = "A impressora responde de novo.";

// Follows the polls of a SensorWatch for one model: which sensors to show with each answer,
// and when the printer falls silent and answers again. One thread at a time.
class SensorPolls {
  public:
    explicit SensorPolls(int model) : model_(model) {}

    struct Answer {
        bool first = false;  // the first answer of the watch
        bool again = false;  // the first answer after unanswered polls
        // The model's sensors to show: all of them with the first answer, then the ones that
        // changed.
        std::vector<size_t> shown;
        std::array<bool, kSensorCount> lit{};
    };
    Answer Answered(const std::array<uint8_t, 14>& nibbles);
    // A poll without an answer: true when it starts a silence (the first since the last answer
    // or since the start), the moment to say so.
    bool Unanswered();

    bool Silent() const { return silent_; }
    bool EverAnswered() const { return answered_; }

  private:
    int model_;
    bool answered_ = false;
    bool silent_ = false;
    std::array<bool, kSensorCount> last_{};
};

// ESC "p100": opens the drawer.
Frame DrawerFrame();
// The cut frame after the five LF bytes: TR-10, TR-20T and TR-10 USB take FS N 202 0x98; the
// others FS N 202, a mode ('0' when register "113" starts with '1', else '1') and the check
// byte.
Frame CutFrame(int model, char guillotineSetting);
// Five LF bytes fed before the cut.
Frame PaperFeedFrame();

// Opens the drawer (frame and one reply); false without an answer or on an error reply
// (`failure` says which, as ReplyFailure).
bool OpenDrawer(std::string* failure = nullptr);

// ThreadSensores: polls GS 6 about every 750 ms and reports each poll, answered or not; acts
// on the drawer and guillotine requests between polls. A printer switched off and on again
// is reached on its port opened anew, since detection is suspended meanwhile (the screen
// suspends it around the watch).
class SensorWatch {
  public:
    // Called on the worker; they must not wait for the UI thread.
    struct Hooks {
        // Every answered poll.
        std::function<void(const std::array<uint8_t, 14>&)> polled;
        // Every poll the printer did not answer (polling goes on).
        std::function<void()> silent;
        // The drawer frame was sent: whether the printer answered it.
        std::function<void(bool answered)> drawer;
        // The cut was sent: why it failed (ReplyFailure), empty when the printer accepted it.
        std::function<void(const std::string& failure)> cut;
    };
    SensorWatch(int model, char guillotineSetting, Hooks hooks);
    ~SensorWatch();  // Stop()
    SensorWatch(const SensorWatch&) = delete;
    SensorWatch& operator=(const SensorWatch&) = delete;

    void Start();
    // Asks the worker to end and waits for it (at most one exchange).
    void Stop();
    bool Running() const { return thread_.joinable(); }

    void RequestDrawer() { drawer_ = true; }
    void RequestCut() { cut_ = true; }
    void SetGuillotineSetting(char c) { guillotine_ = c; }

  private:
    void Execute();

    int model_;
    std::atomic<char> guillotine_;
    Hooks hooks_;
    std::atomic<bool> drawer_{false};
    std::atomic<bool> cut_{false};
    StopSignal stop_;
    std::thread thread_;
};

}  // namespace orbidex
