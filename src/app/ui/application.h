#pragma once
// Start-up of the desktop application: the Qt platform, the windows in their creation order,
// start-up completion and the orderly end.
#include <memory>

#include "app/ui/main_window.h"
#include "app/ui/status_window.h"
#include "link/ui/viewer_window.h"
#include "programming/ui/prg_lote_window.h"

namespace orbidex {

// The application's windows. Screens that later work adds join this list in their creation
// order and register with the main window's buttons.
struct OrbidexWindows {
    std::unique_ptr<TfmMain> fmMain;
    std::unique_ptr<TfmVisualizacao> fmVisualizacao;
    std::unique_ptr<TfmStatus> fmStatus;
    std::unique_ptr<TfmPrgLote> fmPrgLote;

    // Stops detection and closes the port before the windows go (the viewer's FormDestroy).
    ~OrbidexWindows();
};

// Creates every window (hidden but the main window, which is shown) in the start-up order.
// AppState's switches, version and application folder must be set first.
std::unique_ptr<OrbidexWindows> CreateWindows();

// The whole start-up and the user-interface loop; returns the exit status.
int RunOrbidex(int argc, char** argv);

}  // namespace orbidex
