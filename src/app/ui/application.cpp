#include "app/ui/application.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/ui/app_icon.h"
#include "app/ui/help_window.h"
#include "app/ui/qt_platform.h"
#include "fiscal/ui/cheques_window.h"
#include "fiscal/ui/sensores_window.h"
#include "link/port.h"
#include "orbidex_version.h"
#include "platform/job_queue.h"
#include "platform/process.h"
#include "platform/shutdown.h"
#include "platform/ui/exit_signals.h"
#include "session/detection.h"
#include "session/startup.h"
#include "shared/app_state.h"
#include "shell/ui/screen_registry.h"

namespace orbidex {

namespace {

constexpr auto kJobEndWait = std::chrono::seconds(15);

// Waits for the running printer job to end while the user-interface thread still serves it
// (a job may wait on that thread); false when it outlasted `limit`.
bool WaitForPrinterJobs(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!PrinterJobs().WaitIdle(20)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
    return true;
}

// SIGTERM and SIGINT close the main window as its close button does (asking first when the
// printer is busy); a second one ends the application without asking.
void CloseOnSignals(TfmMain* window) {
    WatchExitSignals(window, [window] {
        static int pending = 0;
        if (++pending > 1 || ShuttingDown()) {
            // Asked again while the question is up (or the window already went): no more
            // questions.
            RequestShutdown();
            QCoreApplication::exit(0);
            return;
        }
        const bool closed = window->close();
        pending = 0;
        if (closed) QCoreApplication::exit(0);
    });
}

}  // namespace

OrbidexWindows::~OrbidexWindows() {
    RequestShutdown();
    // Printer work still queued is dropped; the running job ends with the shutdown flag.
    // The queue itself lives on (a test builds the windows more than once per process).
    PrinterJobs().CancelPending();
    if (!WaitForPrinterJobs(kJobEndWait))
        std::fprintf(stderr, "orbidex: the printer job did not end in %lld s\n",
                     static_cast<long long>(kJobEndWait.count()));
    if (documents) documents->StopWorkers();
    if (fmMain) fmMain->StopDetection();
    ClosePort();
    CloseHelp();
}

std::unique_ptr<OrbidexWindows> CreateWindows() {
    auto windows = std::make_unique<OrbidexWindows>();
    QApplication::setWindowIcon(OrbidexIcon());
    InstallHelpKey(qApp);
    windows->fmMain = std::make_unique<TfmMain>();
    Session* session = windows->fmMain->GetSession();
    windows->fmVisualizacao = std::make_unique<TfmVisualizacao>(windows->fmMain.get());
    windows->fmStatus = std::make_unique<TfmStatus>(windows->fmMain.get());
    windows->fmMain->SetScreen(Screen::Visualizacao, windows->fmVisualizacao.get());
    windows->fmMain->SetScreen(Screen::Status, windows->fmStatus.get());
    windows->fmPrgLote = std::make_unique<TfmPrgLote>(windows->fmMain.get());
    RegisterScreen(windows->fmPrgLote.get());
    windows->fmMain->SetScreen(Screen::PrgLote, windows->fmPrgLote.get());
    windows->fmGravaUSR = std::make_unique<TfmGravaUSR>(windows->fmMain.get());
    windows->fmCadastroMFD = std::make_unique<TfmCadastroMFD>(windows->fmMain.get());
    windows->fmMain->SetScreen(Screen::GravaUSR, windows->fmGravaUSR.get());
    RegisterScreen(windows->fmGravaUSR.get());
    RegisterScreen(windows->fmCadastroMFD.get());
    windows->fmProgramacao = std::make_unique<TfmProgramacao>(session, windows->fmMain.get());
    RegisterScreen(windows->fmProgramacao.get());
    windows->fmMain->SetScreen(Screen::Programacao, windows->fmProgramacao.get());
    windows->fmIntervencao = std::make_unique<TfmIntervencao>(session, windows->fmMain.get());
    RegisterScreen(windows->fmIntervencao.get());
    windows->fmMain->SetScreen(Screen::Intervencao, windows->fmIntervencao.get());
    // The intervention button disables itself on opening; the screen gives it back.
    QPushButton* intervention = windows->fmMain->btIntervencao;
    for (auto signal : {&ScreenWindow::shown, &ScreenWindow::hidden})
        QObject::connect(windows->fmIntervencao.get(), signal, intervention,
                         [intervention] { intervention->setEnabled(true); });
    windows->documents = CreateDocumentWindows(session, windows->fmMain.get());
    windows->fmMain->SetScreen(Screen::Cheques, windows->documents->fmCheques.get());
    windows->fmMain->SetScreen(Screen::Sensores, windows->documents->fmSensores.get());
    windows->fmRelatorios = std::make_unique<TfmRelatorios>(session, windows->fmMain.get());
    windows->fmLMF = std::make_unique<TfmLMF>(session, windows->fmRelatorios.get());
    windows->fmFitaDetalhe = std::make_unique<TfmFitaDetalhe>(session, windows->fmMain.get(),
                                                              windows->fmRelatorios.get());
    windows->fmAutenticacaoDigital =
        std::make_unique<TfmAutenticacaoDigital>(windows->fmMain.get());
    windows->fmMain->SetScreen(Screen::Relatorios, windows->fmRelatorios.get());
    for (QWidget* screen : std::initializer_list<QWidget*>{
             windows->fmRelatorios.get(), windows->fmLMF.get(), windows->fmFitaDetalhe.get(),
             windows->fmAutenticacaoDigital.get()})
        RegisterScreen(screen);
    windows->fiscal = CreateFiscalWindows(windows->fmMain.get());
    windows->fmMain->SetScreen(Screen::Fiscal, windows->fiscal->fmFiscal.get());
    windows->fmMain->show();
    return windows;
}

int RunOrbidex(int argc, char** argv) {
    HoldExitSignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbidex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orbidex"));
    // Wayland matches the window to orbidex.desktop (its name and icon) by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("orbidex"));

    InstallQtTranslation();
    static QtDialogs dialogs;
    SetDialogs(&dialogs);
    static QtSettingsStore settings;
    SetSettings(&settings);
    SetRememberLastPrinter(true);
    InstallQtBeep();

    AppState& app = App();
    app.switches = ParseSwitches(argc, argv);
    if (app.switches.HP) RaiseProcessPriority();
    app.versionText = ORBIDEX_VERSION_TEXT;
    app.applicationFolder = ResolveApplicationFolder(ExecutableFolder());

    std::unique_ptr<OrbidexWindows> windows = CreateWindows();
    windows->fmMain->CompleteStartup();
    CloseOnSignals(windows->fmMain.get());
    int status = application.exec();
    windows.reset();
    // A job that would not end (a reply the link never gives) must not keep a process
    // without windows alive: the queue's worker is not joined then.
    if (PrinterJobs().Busy()) {
        std::fprintf(stderr, "orbidex: ending with printer work still running\n");
        std::fflush(stderr);
        std::_Exit(status == 0 ? 1 : status);
    }
    SetDialogs(nullptr);
    SetSettings(nullptr);
    return status;
}

}  // namespace orbidex
