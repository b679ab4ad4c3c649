#pragma once
// AppState: the one process-wide record shared by the link, the command set and the screens.
//
// Thread rules: CommandBuffer, ResponseBuffer, LastFrame, MacroFile and the two COO texts are
// guarded by the link lock (LockLink(), link/exchange.h). Flags and numbers that several
// threads read are atomics. Identity texts are behind identityMutex; use Identity() and
// SetIdentity() to read and write them whole.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace orbidex {

constexpr size_t kCommandBufferSize = 1024;
constexpr size_t kResponseBufferSize = 2048;
constexpr int kMaxPorts = 32;

struct Switches {
    bool FP = false;     // "-FP"
    bool PMFD = false;   // "-PMFD"
    bool VED = false;    // "-VED"
    bool CNPJ0 = false;  // "-CNPJ0"
    bool VI = false;     // "-VI"
    bool MB = false;     // "-MB"
    bool HP = false;     // "-HP"
};

// Compares every argument exactly (index 0 included) with each switch.
Switches ParseSwitches(int argc, const char* const* argv);

// The serial shown while the printer's own is not known (not found, lost, read failed).
inline constexpr const char* kUnknownSerial = "????????";

struct PrinterIdentity {
    std::string PrinterSerial = kUnknownSerial;  // register "078", or eight '?' when unknown
    std::string firmwareText;                    // "01.04.00"
    std::string printerNumber;                   // register "107"
    std::string modelIdentifier;                 // register "082"
    std::string portName;                        // "COM3" while connected
    int speed = 0;                               // bit/s while connected
    int portType = 0;                            // 0 fiscal, 1 user serial, 2 user USB
    std::string portLabel;                       // "Porta Fisco", ...
};

// The macro recorder's state.
enum class MacroPhase : int { Idle = 0, Recording = 1, Paused = 2, Playing = 3 };

struct AppState {
    std::atomic<bool> connected{false};
    std::atomic<int> PrinterModel{0};
    std::atomic<int> FirmwareVersion{0};
    std::atomic<bool> TransportFeatures{false};

    // Guarded by the link lock.
    uint8_t CommandBuffer[kCommandBufferSize] = {};
    uint8_t ResponseBuffer[kResponseBufferSize] = {};
    std::FILE* MacroFile = nullptr;
    std::string LastDocumentCoo = "000000";
    std::string LastVoucherCoo = "000000";

    // Detection saves and clears it in one exchange when the printer is lost, and puts it back
    // only while nothing else changed it (SuspendMacro / ResumeMacro).
    std::atomic<MacroPhase> MacroState{MacroPhase::Idle};
    std::atomic<MacroPhase> MacroStateSaved{MacroPhase::Idle};
    std::atomic<bool> ViewerEnabled{true};
    std::atomic<bool> ProgrammingCached{false};

    // Printer clock as last read: seconds since the Unix epoch, and its daylight-saving flag.
    // The one-second tick changes it by compare-exchange, so a reading stored meanwhile by a
    // printer job is never overwritten with the tick's older value.
    std::atomic<int64_t> printerClock{0};
    std::atomic<bool> printerDaylightSaving{false};

    // Set once at start-up.
    Switches switches;
    std::string versionText;        // "1.0.0" (shown as "V.1.0.0")
    std::string applicationFolder;  // with a trailing '/'

    // Written by ListPorts (detection thread only): "COM1", "COM3", ... at most kMaxPorts.
    std::vector<std::string> PortList;

    // The printer was lost: the recorder's state is kept aside and the recorder paused.
    void SuspendMacro() { MacroStateSaved = MacroState.exchange(MacroPhase::Idle); }
    // The printer came back: the kept state returns unless the console set one meanwhile.
    void ResumeMacro() {
        MacroPhase idle = MacroPhase::Idle;
        MacroState.compare_exchange_strong(idle, MacroStateSaved.load());
    }

    PrinterIdentity Identity() const {
        std::lock_guard lock(identityMutex);
        return identity;
    }
    void SetIdentity(const PrinterIdentity& value) {
        std::lock_guard lock(identityMutex);
        identity = value;
    }
    std::string PrinterSerial() const { return Identity().PrinterSerial; }

    mutable std::mutex identityMutex;
    PrinterIdentity identity;
};

// The process's AppState.
AppState& App();

// Back to start-up values (tests).
void ResetAppState();

}  // namespace orbidex
