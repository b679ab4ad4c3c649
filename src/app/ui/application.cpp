#include "app/ui/application.h"

#include <QApplication>

#include "app/startup.h"
#include "app/ui/app_icon.h"
#include "app/ui/screen_registry.h"
#include "app/ui/qt_platform.h"
#include "link/port.h"
#include "orbidex_version.h"
#include "platform/job_queue.h"
#include "platform/shutdown.h"
#include "shared/app_state.h"

namespace orbidex {

OrbidexWindows::~OrbidexWindows() {
    RequestShutdown();
    // Printer work still queued is dropped; the running job ends with the shutdown flag.
    PrinterJobs().Stop();
    if (fmMain) fmMain->StopDetection();
    ClosePort();
}

std::unique_ptr<OrbidexWindows> CreateWindows() {
    auto windows = std::make_unique<OrbidexWindows>();
    QApplication::setWindowIcon(OrbidexIcon());
    windows->fmMain = std::make_unique<TfmMain>();
    windows->fmVisualizacao = std::make_unique<TfmVisualizacao>(windows->fmMain.get());
    windows->fmStatus = std::make_unique<TfmStatus>(windows->fmMain.get());
    windows->fmMain->SetScreen(Screen::Visualizacao, windows->fmVisualizacao.get());
    windows->fmMain->SetScreen(Screen::Status, windows->fmStatus.get());
    windows->fmPrgLote = std::make_unique<TfmPrgLote>(windows->fmMain.get());
    RegisterScreen(windows->fmPrgLote.get());
    windows->fmMain->SetScreen(Screen::PrgLote, windows->fmPrgLote.get());
    windows->fmMain->show();
    return windows;
}

int RunOrbidex(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbidex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orbidex"));
    // Wayland matches the window to orbidex.desktop (its name and icon) by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("orbidex"));

    static QtDialogs dialogs;
    SetDialogs(&dialogs);
    static QtSettingsStore settings;
    SetSettings(&settings);
    InstallQtBeep();

    AppState& app = App();
    app.switches = ParseSwitches(argc, argv);
    if (app.switches.HP) RaiseProcessPriority();
    app.versionText = ORBIDEX_VERSION_TEXT;
    app.applicationFolder = ResolveApplicationFolder(ExecutableFolder());

    std::unique_ptr<OrbidexWindows> windows = CreateWindows();
    windows->fmMain->CompleteStartup();
    const int status = application.exec();
    windows.reset();
    SetDialogs(nullptr);
    SetSettings(nullptr);
    return status;
}

}  // namespace orbidex
