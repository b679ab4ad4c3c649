/*
 * Builds the process-wide state on the first App() call, parses the command line into switches and
 * puts the state back to its defaults for tests.
 */
#include "shared/app_state.h"

#include <cstring>

namespace orbidex {

AppState& App() {
    static AppState state;
    return state;
}

// Null entries are skipped and unknown ones change nothing; repeating a switch has no further
// effect.
Switches ParseSwitches(int argc, const char* const* argv) {
    Switches s;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i]) continue;
        const char* a = argv[i];
        if (std::strcmp(a, "-FP") == 0) s.FP = true;
        if (std::strcmp(a, "-PMFD") == 0) s.PMFD = true;
        if (std::strcmp(a, "-VED") == 0) s.VED = true;
        if (std::strcmp(a, "-CNPJ0") == 0) s.CNPJ0 = true;
        if (std::strcmp(a, "-VI") == 0) s.VI = true;
        if (std::strcmp(a, "-MB") == 0) s.MB = true;
        if (std::strcmp(a, "-HP") == 0) s.HP = true;
    }
    return s;
}

// AppState holds a mutex and atomics and cannot be assigned whole, so fields are reset one by one;
// versionText and applicationFolder keep their values.
void ResetAppState() {
    AppState& a = App();
    a.connected = false;
    a.PrinterModel = 0;
    a.FirmwareVersion = 0;
    a.TransportFeatures = false;
    std::memset(a.CommandBuffer, 0, sizeof a.CommandBuffer);
    std::memset(a.ResponseBuffer, 0, sizeof a.ResponseBuffer);
    a.MacroFile = nullptr;
    a.LastDocumentCoo = "000000";
    a.LastVoucherCoo = "000000";
    a.MacroState = MacroPhase::Idle;
    a.MacroStateSaved = MacroPhase::Idle;
    a.ViewerEnabled = true;
    a.ProgrammingCached = false;
    a.printerClock = 0;
    a.printerDaylightSaving = false;
    a.switches = {};
    a.PortList.clear();
    a.SetIdentity({});
}

}  // namespace orbidex
