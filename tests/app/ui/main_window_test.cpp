// The desktop windows on the offscreen platform, against virtual printers on ptys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/ui/application.h"
#include "app/ui/qt_platform.h"
#include "link/error_report.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "platform/job_queue.h"
#include "platform/settings.h"
#include "platform/clock.h"
#include "platform/shutdown.h"
#include "session/detection.h"
#include "session/status_screen.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "shell/ui/printer_job.h"
#include "support/pty_peer.h"
#include "support/qt_app.h"
#include "support/virtual_printer.h"
#include "support/wait_until.h"

using namespace orbidex;

namespace {

// Screens run without a display; one application object for every test of this executable.
QApplication& Application() {
    return test::Application();
}

// Waits for `condition` while the user-interface thread keeps running.
bool WaitWithEvents(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return test::WaitUntil(
        [&] {
            // Events are handled before each check, because what worker threads post to the
            // widgets arrives only when this thread runs its event queue. Merely sleeping here
            // would hold back the very change being waited for.
            QCoreApplication::processEvents();
            return condition();
        },
        timeoutMs);
}

// Gives each test fresh global state, settings kept in memory and dialogs that are recorded
// instead of shown. The globals point at members of the fixture, so they are set before any window
// exists and cleared before the members are destroyed.
class Screens : public ::testing::Test {
  protected:
    void SetUp() override {
        Application();
        ResetAppState();
        ResetShutdown();
        App().versionText = "1.0.0";
        App().applicationFolder = ::testing::TempDir();
        SetSettings(&settings);
        SetDialogs(&dialogs);
    }
    void TearDown() override {
        // The windows go first, while the settings and dialogs they reach through the globals are
        // still in place; the port is closed after them.
        windows.reset();
        ClosePort();
        ::unsetenv("ORBIDEX_PORTS");
        SetSettings(nullptr);
        SetDialogs(nullptr);
        ResetShutdown();
        ResetAppState();
    }
    // The port map is put in the environment before the windows are made, and start-up is
    // completed here. A test that needs stored settings or a switched-off printer must arrange
    // that before calling this.
    void Start(const std::string& ports) {
        ::setenv("ORBIDEX_PORTS", ports.c_str(), 1);
        windows = CreateWindows();
        windows->fmMain->CompleteStartup();
    }

    MemorySettings settings;
    RecordingDialogs dialogs;
    std::unique_ptr<OrbidexWindows> windows;
};

// Several expectations rest on these values: the port type and model give the five visible speeds
// and the cabinet light, and `mit` gives the first lit lamp of the status screen.
vprinter::PrinterState UserPortPrinter() {
    vprinter::PrinterState state;
    state.model = ModelTR30M;
    state.speed = 115200;
    state.portType = 1;
    state.mit = true;
    return state;
}

}  // namespace

TEST_F(Screens, MainWindowConnectsAndShowsTheIdentity) {
    // Stored before Start, since the check box takes its state from the settings at start-up.
    settings.WriteInt("HorarioVerao", 1);
    test::VirtualPrinter printer(UserPortPrinter());
    Start("COM1=" + printer.Device());
    TfmMain& main = *windows->fmMain;

    EXPECT_EQ(main.windowTitle(), "PALVO KESTRA");
    // Our own icon, the desktop entry's, drawn for the title bar.
    const QPixmap icon = main.windowIcon().pixmap(32, 32);
    ASSERT_FALSE(icon.isNull());
    // Samples a point near the bottom middle of the 32 by 32 picture; an alpha of 0 there would
    // mean that an icon exists but is blank at that place.
    EXPECT_NE(icon.toImage().pixelColor(16, 28).alpha(), 0);
    EXPECT_EQ(main.lbVersion->text(), "V.1.0.0");
    EXPECT_EQ(main.btVisualizarCOM->text(), "Visualizar\nComandos");
    EXPECT_EQ(main.btFiscal->text(), "   Fiscal          ");
    EXPECT_EQ(main.btSair->text(), "     Sair       ");
    EXPECT_TRUE(main.cbHorarioVeraoVigente->isChecked());
    // Greyed on this model, and the tooltip says why.
    EXPECT_NE(main.btCheques->toolTip().indexOf("TR-20T e VEGA 3"), -1);
    EXPECT_FALSE(windows->fmStatus->isVisible());
    EXPECT_FALSE(windows->fmVisualizacao->isVisible());

    // Detection goes on after Start returns. The green light marks its success, and the labels and
    // model checked below are filled in only by then.
    ASSERT_TRUE(WaitWithEvents([&] { return main.LedGreen->isVisible(); }));
    EXPECT_FALSE(main.LedRed->isVisible());
    EXPECT_TRUE(main.imgSerialSpeed->isVisible());
    EXPECT_TRUE(main.btSearchPrinter->isEnabled());
    EXPECT_EQ(main.lbPorta->text(), "COM1");
    EXPECT_EQ(main.lbSpeed->text(), "115200");
    EXPECT_EQ(main.lbTipoPorta->text(), "Porta Usuário (Serial)");
    EXPECT_EQ(main.cbModelo->currentText(), "TR-30 M");
    // A detected model locks the list; it can be chosen by hand only when off-line.
    EXPECT_FALSE(main.cbModelo->isEnabled());
    EXPECT_EQ(main.StatusBar->text().toStdString(),
              " Núm. Série: " + App().PrinterSerial() + "    SB: V.01.04.00    Núm. ECF: 001");

    // The speed menu on the user serial port.
    main.imgSerialSpeedClick();
    // The flags are collected in menu order, 9600 first, so the single false at the end is 230400.
    std::vector<bool> visible;
    for (QAction* item : main.PopupMenu1->actions()) visible.push_back(item->isVisible());
    main.PopupMenu1->close();
    EXPECT_EQ(visible, (std::vector<bool>{true, true, true, true, true, false}));

    // The status screen reads the printer once shown, with the main window disabled.
    main.btStatus->click();
    TfmStatus& status = *windows->fmStatus;
    ASSERT_TRUE(status.isVisible());
    EXPECT_FALSE(main.isEnabled());
    // The date label appears once the reading has arrived. Checking the lamps earlier would see
    // the screen before its values.
    ASSERT_TRUE(WaitWithEvents([&] { return status.lbDataUltRegMF->isVisible(); }));
    EXPECT_TRUE(status.leds[0]->property("lit").toBool());  // Em MIT
    EXPECT_FALSE(status.leds[1]->property("lit").toBool());
    EXPECT_FALSE(status.lbGabinete->isHidden());  // TR-30 M shows the cabinet light
    EXPECT_TRUE(status.lbBateria->isHidden());
    EXPECT_EQ(status.lbUltCOO->text(), "000000");
    status.btSair->click();
    EXPECT_FALSE(status.isVisible());
    EXPECT_TRUE(main.isEnabled());
}

// Off-line at start, the window finds the printer once it is switched on; a printer switched
// off is said lost on the status bar, an action that needs it says so at once, and the panel
// keeps its place.
TEST_F(Screens, OffLineThenOnThenLostAndFoundAgain) {
    // Each switch-on creates a new pty whose device name may differ. The port map is therefore
    // given this symlink, which keeps its name and leads to whichever device is current.
    const std::string link = std::filesystem::temp_directory_path() /
                             ("orbidex-main-" + std::to_string(::getpid()));
    vprinter::PtyOptions options = test::VirtualPrinter::NoPacing();
    options.linkPath = link;
    test::VirtualPrinter printer(UserPortPrinter(), options);
    // Off before Start, so the first search is bound to find nothing and the window must settle in
    // off-line mode.
    printer.SwitchOff();
    Start("COM1=" + link);
    TfmMain& main = *windows->fmMain;
    main.show();
    ASSERT_TRUE(WaitWithEvents([&] { return main.StatusBar->text() == " MODO OFFLINE "; }));
    EXPECT_TRUE(main.cbModelo->isEnabled());

    printer.SwitchOn();
    // The printer is noticed only when the search looks again, so the limit is three look
    // intervals plus ten seconds instead of the usual ten.
    ASSERT_TRUE(WaitWithEvents([&] { return main.LedGreen->isVisible(); },
                               3 * ThreadTestaImpr::kLookEveryMs + 10000));
    EXPECT_EQ(main.lbPorta->text(), "COM1");
    EXPECT_EQ(main.cbModelo->currentText(), "TR-30 M");
    EXPECT_TRUE(main.StatusBar->text().startsWith(" Núm. Série: VP"));
    test::GrabIfAsked(&main, "main_found");
    // Remembered while the printer is connected and compared once it is lost: the longer status
    // message must not push the panel about.
    const int panel = main.findChild<QWidget*>("Label1")->height();

    printer.SwitchOff();
    ASSERT_TRUE(WaitWithEvents([&] { return main.LedRed->isVisible(); }));
    EXPECT_TRUE(main.StatusBar->text().contains("IMPRESSORA NÃO RESPONDE: procurando"))
        << main.StatusBar->text().toStdString();
    EXPECT_FALSE(main.lbPorta->isEnabled());
    EXPECT_FALSE(main.lbSpeed->isEnabled());
    EXPECT_EQ(main.findChild<QWidget*>("Label1")->height(), panel);
    test::GrabIfAsked(&main, "main_lost");
    // Empties the record so that the single message counted below can only come from
    // RequirePrinter.
    dialogs.Clear();
    EXPECT_FALSE(RequirePrinter());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].title, "Erro");
    // A result of 0 from this search means that the text begins with the phrase; the reason
    // follows later in the same message.
    EXPECT_EQ(dialogs.Messages()[0].text.rfind("Não existe impressora!", 0), 0u);
    EXPECT_NE(dialogs.Messages()[0].text.find("parou de responder"), std::string::npos);

    printer.SwitchOn();
    ASSERT_TRUE(WaitWithEvents([&] { return main.LedGreen->isVisible(); }, 20000));
    EXPECT_TRUE(main.lbPorta->isEnabled());
    EXPECT_TRUE(RequirePrinter());
    // Done here and not left to TearDown, which runs after the local printer is gone. The windows
    // close while the printer still serves, and the symlink is removed when nothing uses it any
    // more.
    windows.reset();
    std::filesystem::remove(link);
}

// Runs one screen through four readings: a good one, a refused one, a good one again and one after
// the printer's state has changed. Each must replace the whole of the one before.
TEST_F(Screens, StatusScreenClearsOldValuesWhenThePrinterDoesNotAnswer) {
    test::VirtualPrinter printer(UserPortPrinter());
    Start("COM1=" + printer.Device());
    TfmMain& main = *windows->fmMain;
    ASSERT_TRUE(WaitWithEvents([&] { return main.LedGreen->isVisible(); }));
    TfmStatus& status = *windows->fmStatus;
    main.btStatus->click();
    ASSERT_TRUE(WaitWithEvents([&] { return status.lbDataUltRegMF->isVisible(); }));
    EXPECT_EQ(status.lbUltCOO->text(), "000000");
    status.btSair->click();

    // The status request is refused: nothing of the last reading may stay.
    printer.FailAt(1, vprinter::Faults::FailKind::Error);
    main.btStatus->click();
    // Waits for the reading to end and not for the date label, which stays hidden when the printer
    // refuses.
    ASSERT_TRUE(WaitWithEvents([&] { return !status.Reading(); }));
    test::GrabIfAsked(&status, "status_no_answer");
    EXPECT_TRUE(status.lbUltCOO->text().isEmpty());
    EXPECT_FALSE(status.lbDataUltRegMF->isVisible());
    EXPECT_FALSE(status.leds[0]->property("lit").toBool());
    // Refused, not silent: the printer's own error.
    const QString aviso = status.lbAviso->text();
    EXPECT_TRUE(aviso.contains(QString::fromUtf8("recusou"))) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QString::fromUtf8("erro 088"))) << aviso.toStdString();
    EXPECT_TRUE(dialogs.Messages().empty());  // on the screen, not in a box
    ASSERT_TRUE(status.btLerImpr->isVisible());

    // Read again once the printer answers.
    status.btLerImpr->click();
    // The refusal applied to one request only, so the same button now succeeds without the screen
    // being reopened.
    ASSERT_TRUE(WaitWithEvents([&] { return status.lbDataUltRegMF->isVisible(); }));
    EXPECT_EQ(status.lbUltCOO->text(), "000000");
    EXPECT_TRUE(status.leds[0]->property("lit").toBool());
    EXPECT_TRUE(status.lbAviso->text().isEmpty());

    // The screen stays open while the printer leaves MIT: "Ler Impr." shows it.
    ASSERT_TRUE(status.btLerImpr->isVisible());
    // Changes the printer behind the screen's back; the lamp may change only through the next
    // reading.
    printer.State([](vprinter::PrinterState& s) { s.mit = false; });
    status.btLerImpr->click();
    // The date label is no use as a signal here, as the previous reading already made it visible.
    ASSERT_TRUE(WaitWithEvents([&] { return !status.Reading(); }));
    EXPECT_FALSE(status.leds[0]->property("lit").toBool());
    EXPECT_EQ(status.lbUltCOO->text(), "000000");
    status.btSair->click();
}

// Reads the printer twice, first with the viewer open and then with it hidden, and expects only
// the first reading to leave text.
TEST_F(Screens, ViewerShowsTrafficOnlyWhileVisible) {
    test::VirtualPrinter printer(UserPortPrinter());
    Start("COM1=" + printer.Device());
    TfmMain& main = *windows->fmMain;
    TfmVisualizacao& viewer = *windows->fmVisualizacao;
    ASSERT_TRUE(WaitWithEvents([&] { return main.LedGreen->isVisible(); }));

    main.btVisualizarCOM->click();
    ASSERT_TRUE(viewer.isVisible());
    // In Qt, bottom() is top + height - 1, so a window at 0 with height 600 has its bottom at 599
    // and the viewer must start at 600, touching without overlap.
    EXPECT_EQ(viewer.frameGeometry().top(), main.frameGeometry().bottom() + 1);
    std::thread worker([] { ReadStatusScreen(); });  // traffic from another thread
    // No events are handled during the join, so the reading must be able to finish without the
    // user-interface thread; the viewer's text is awaited afterwards.
    worker.join();
    ASSERT_TRUE(WaitWithEvents(
        [&] { return viewer.RichEditVisualizacaoASCII->toPlainText().contains("[GS][006]"); }));
    // The same two bytes as in the other pane: GS is hexadecimal 1D, and [006] is a decimal code,
    // 06 here.
    EXPECT_TRUE(viewer.RichEditVisualizacaoHEX->toPlainText().startsWith("1D 06 "));
    // The last frame or answer is named by the command table (the status screen ends with
    // register reads or a status request).
    const QString named = viewer.lbComando->text();
    EXPECT_TRUE(named.contains("FS R 200 Leitura de registrador") ||
                named.contains("GS 6 Pedido de status"))
        << named.toStdString();

    main.btVisualizarCOM->click();
    EXPECT_FALSE(viewer.isVisible());
    const QString before = viewer.RichEditVisualizacaoASCII->toPlainText();
    ReadStatusScreen();
    QCoreApplication::processEvents();
    // Forces out whatever might still be queued. Without this, unchanged text could merely mean
    // that the traffic had not been drawn yet.
    viewer.RenderPending();
    EXPECT_EQ(viewer.RichEditVisualizacaoASCII->toPlainText(), before);
}

TEST_F(Screens, OfflineChoiceAndTheFiscalPortSpeedItem) {
    // The port opens but nothing answers on it, unlike a missing device, so detection has to give
    // up by itself.
    test::PtyPeer silent;
    Start("COM1=" + silent.SlavePath());
    TfmMain& main = *windows->fmMain;
    ASSERT_TRUE(WaitWithEvents([&] { return main.cbModelo->isEnabled(); }));
    EXPECT_EQ(main.cbModelo->count(), 8);
    EXPECT_EQ(main.cbModelo->currentText(), "MODELO...");
    EXPECT_EQ(main.StatusBar->text(), " MODO OFFLINE ");
    EXPECT_TRUE(main.LedRed->isVisible());

    // Before a model is chosen the screens that need one say why they do not open.
    for (QPushButton* button : {main.btProgLote, main.btProgramacao, main.btGravaUSR}) {
        button->click();
        // An enabled main window shows that no screen opened, since an open one would have
        // disabled it.
        EXPECT_TRUE(main.isEnabled());
        ASSERT_EQ(dialogs.Messages().size(), 1u) << button->objectName().toStdString();
        EXPECT_EQ(dialogs.Messages()[0].title, "Aviso");
        EXPECT_EQ(dialogs.Messages()[0].text, kNoModelText);
        // Cleared in each round, so that every button must produce exactly one message of its own.
        dialogs.Clear();
    }

    main.cbModelo->setCurrentIndex(main.cbModelo->findText("TR-20T"));
    // Qt sends its `activated` signal only for a choice made by the user, not for setCurrentIndex,
    // so the handler is called directly.
    main.cbModeloChange();
    EXPECT_EQ(App().PrinterModel, ModelTR20T);
    EXPECT_EQ(main.StatusBar->text(), "  TR-20T  (MODO OFFLINE)");
    EXPECT_TRUE(main.btCheques->isEnabled());

    // 38400 on the fiscal port (port type 0) sends nothing and keeps the detection thread.
    const size_t framesBefore = silent.Frames().size();
    // Kept to compare addresses: a speed change that went ahead would replace the detection
    // thread, while the ignored click must leave this same object.
    ThreadTestaImpr* detection = main.Detection();
    main.SpeedClick(38400);
    EXPECT_EQ(main.Detection(), detection);
    EXPECT_EQ(silent.Frames().size(), framesBefore);
    EXPECT_TRUE(dialogs.Messages().empty());
}

// The state kept in the settings ("Estado") selects that state in both state lists, the owner
// screen's and the intervention screen's, at start-up; none kept, or -1, selects none.
TEST_F(Screens, TheStoredStateSelectsBothStateListsAtStartUp) {
    // A stored 24 or 0 is used as the list index itself, so 0 is a real state and not "none". With
    // 27, beyond the end of the lists, nothing is selected.
    struct Case {
        std::optional<int> stored;
        int selected;
    } cases[] = {{24, 24}, {0, 0}, {-1, -1}, {std::nullopt, -1}, {27, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : std::string("none"));
        MemorySettings store;
        if (c.stored) store.WriteInt("Estado", *c.stored);
        SetSettings(&store);
        test::PtyPeer silent;
        Start("COM1=" + silent.SlavePath());
        EXPECT_EQ(windows->fmGravaUSR->comboUF->currentIndex(), c.selected);
        EXPECT_EQ(windows->fmIntervencao->comboUF->currentIndex(), c.selected);
        // An unusable 27 stays in the settings as it was, while a missing value is written as -1.
        EXPECT_EQ(store.ReadInt("Estado"), c.stored.value_or(-1));
        // The windows and the port are let go before the settings pointer is moved back, because
        // this round's store and pty end with the loop body.
        windows.reset();
        ClosePort();
        SetSettings(&settings);
    }
}

// Closing the main window while the printer works asks first; "Não" keeps everything as it
// was, "Sim" stops the job (a reading watches the shutdown flag as it watches its
// "Cancelar") and every window goes. With the printer idle nothing is asked.
TEST_F(Screens, ClosingWhileThePrinterWorksAsksThenStopsTheJob) {
    // No such device exists, so no printer is involved and the job posted below is what keeps the
    // queue busy.
    Start("COM1=/nonexistent/orbidex-port");
    TfmMain& main = *windows->fmMain;
    main.show();
    windows->fmStatus->show();

    std::atomic<bool> started{false};
    std::atomic<bool> stoppedByShutdown{false};
    // Stands in for a long reading: it ends when the shutdown flag is raised, or after 20 seconds
    // with a false result, so a close that forgets the flag is told apart from one that stops the
    // job.
    PrinterJobs().Post([&] {
        started = true;
        const bool stopped = test::WaitUntil([] { return ShuttingDown(); }, 20000);
        stoppedByShutdown = stopped;
    });
    // The job must really be running before the window is closed; otherwise the queue could look
    // idle and no question would come.
    ASSERT_TRUE(WaitWithEvents([&] { return started.load(); }));

    // Queued in advance, because close() asks and takes its answer before it returns.
    dialogs.QueueAnswer(DialogAnswer::No);
    EXPECT_FALSE(main.close());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].title, "Aviso");
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Há uma operação em andamento com a impressora. Interromper e sair?");
    EXPECT_EQ(dialogs.Messages()[0].buttons, DialogButtons::YesNo);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(windows->fmStatus->isVisible());
    // The flag may be raised only after "Sim": raising it any earlier would stop the job although
    // the user chose to go on.
    EXPECT_FALSE(ShuttingDown());
    EXPECT_TRUE(PrinterJobs().Busy());

    dialogs.QueueAnswer(DialogAnswer::Yes);
    EXPECT_TRUE(main.close());
    // The list was not cleared, so two means one question for each attempt to close.
    EXPECT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(windows->fmStatus->isVisible());
    // The job writes to local variables through references, so it must be over before they are
    // read and before the test leaves.
    EXPECT_TRUE(PrinterJobs().WaitIdle(10000));
    EXPECT_TRUE(stoppedByShutdown.load());
}

// Closed while the printer works, and the work ends while "Interromper e sair?" is open: the
// question goes by itself, one box at a time (the box of the work's end takes its place), and
// the window closes as asked.
TEST_F(Screens, WorkEndingUnderTheExitQuestionTakesItAwayAndCloses) {
    for (const bool endsWithABox : {false, true}) {
        SCOPED_TRACE(endsWithABox ? "the work ends with a box" : "the work ends quietly");
        // The close in the first round raises the shutdown flag, which would still be up when the
        // second round starts.
        ResetShutdown();
        Start("COM1=/nonexistent/orbidex-port");
        TfmMain& main = *windows->fmMain;
        main.show();
        // Real message boxes are needed here, since the recording dialogs never put one on the
        // screen. The object lives for one round, so the recording ones are set again before it
        // ends.
        QtDialogs qtDialogs;
        SetDialogs(&qtDialogs);
        std::atomic<bool> release{false};
        RunPrinterJob(
            &main,
            [&] {
                while (!release) SleepMs(5);
            },
            [endsWithABox] {
                if (endsWithABox) ShowWarning("Arquivo Recebido!");
            });
        bool asked = false, endShown = false, together = false;
        int mostBoxes = 0;
        // close() does not return while its question is open, but the box runs an event loop of
        // its own in which this timer still fires. The watcher can thus look at the boxes and act
        // in the middle of the call.
        QTimer watcher;
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            std::vector<QMessageBox*> boxes;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    boxes.push_back(box);
            mostBoxes = std::max(mostBoxes, static_cast<int>(boxes.size()));
            bool question = false;
            QMessageBox* end = nullptr;
            for (QMessageBox* box : boxes) {
                if (box->text().contains("Interromper e sair?")) question = true;
                if (box->text() == "Arquivo Recebido!") end = box;
            }
            asked = asked || question;
            // Remembers whether the two boxes were ever visible in the same tick, which the last
            // look alone could not tell.
            together = together || (question && end);
            // Releasing the work only once the question is seen guarantees the order under test,
            // however fast the machine is.
            if (question) release = true;  // the work ends while the question is open
            // The watcher answers only the box that ends the work. The question is left alone on
            // purpose: if it did not go away by itself, close() would never return.
            if (end) {
                endShown = true;
                end->done(QMessageBox::Ok);
            }
        });
        watcher.start();
        EXPECT_TRUE(main.close());
        watcher.stop();
        EXPECT_TRUE(asked);
        EXPECT_EQ(endShown, endsWithABox);
        EXPECT_FALSE(together);
        // Exactly one in both rounds: the question alone in the quiet one, and the question
        // followed by the end box in the other.
        EXPECT_EQ(mostBoxes, 1);
        EXPECT_FALSE(main.isVisible());
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible());
        EXPECT_TRUE(PrinterJobs().WaitIdle(5000));
        SetDialogs(&dialogs);
        windows.reset();
    }
}

TEST_F(Screens, ClosingWithThePrinterIdleAsksNothing) {
    Start("COM1=/nonexistent/orbidex-port");
    TfmMain& main = *windows->fmMain;
    main.show();
    // Jobs queued at start-up must be finished first, or the close would rightly ask its question.
    ASSERT_TRUE(PrinterJobs().WaitIdle(10000));
    EXPECT_TRUE(main.close());
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_FALSE(main.isVisible());
}

// A worker asks a question and blocks until it is answered, while this thread shows the box and a
// timer presses the button.
TEST(QtPlatform, MessageFromAWorkerRunsOnTheUserInterfaceThread) {
    Application();
    QtDialogs dialogs;
    QThread* boxThread = nullptr;
    QString shownText;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer also fires before the box is open, when there is no modal widget yet.
        if (!box) return;
        boxThread = box->thread();
        shownText = box->windowTitle() + "|" + box->text();
        box->done(QMessageBox::No);
    });
    closer.start();
    // Starts as neither the default button, Yes, nor the one pressed, No, so the final value can
    // only have come from the box.
    DialogAnswer answer = DialogAnswer::Cancel;
    std::thread worker([&] {
        answer = dialogs.Message("Aviso", "Continuar?\r\nSim", DialogIcon::Question,
                                 DialogButtons::YesNo, DialogAnswer::Yes);
    });
    // The box needs this thread's events to open and be answered. Joining the worker before that
    // would leave each thread waiting for the other.
    ASSERT_TRUE(WaitWithEvents([&] { return boxThread != nullptr; }));
    worker.join();
    EXPECT_EQ(boxThread, QApplication::instance()->thread());
    // The CR LF of the text has become a single line feed in the box.
    EXPECT_EQ(shownText, "Aviso|Continuar?\nSim");
    EXPECT_EQ(answer, DialogAnswer::No);
}

TEST(QtPlatform, SettingsLiveUnderKestraVornaTr) {
    Application();
    QStandardPaths::setTestModeEnabled(true);
    {
        // The inner block ends the store before the value is read back through a separate settings
        // object.
        QtSettingsStore store;
        store.WriteInt("Estado", 7);
        EXPECT_EQ(store.ReadInt("Estado"), 7);
        // A key never written gives no value at all, which callers can tell from a stored 0.
        EXPECT_EQ(store.ReadInt("Missing"), std::nullopt);
    }
    // Reads past the store to pin down where the values live, under the group TR; a change of
    // these names would lose the settings users already have.
    QSettings raw(QStringLiteral("KESTRA"), QStringLiteral("VORNA"));
    EXPECT_EQ(raw.value(QStringLiteral("TR/Estado")).toInt(), 7);
    raw.remove(QStringLiteral("TR"));
    // Label and pattern come in pairs split by bars. "Arquivos|*.c2k" becomes "Arquivos (*.c2k)"
    // and pairs are joined with two semicolons, but a label that already shows its pattern does
    // not get it twice.
    EXPECT_EQ(QtFileFilter("Bitmaps (*.bmp)|*.bmp"), "Bitmaps (*.bmp)");
    EXPECT_EQ(QtFileFilter("Arquivos|*.c2k|Todos|*.*"), "Arquivos (*.c2k);;Todos (*.*)");
}

// Qt's own dialogs speak the application's language: the standard buttons of a message box,
// the save dialog's buttons and its question before replacing a file.
TEST(QtPlatform, QtDialogsSpeakPortuguese) {
    Application();
    // Installed before the boxes are built, because standard buttons take their captions when they
    // are created.
    ASSERT_TRUE(InstallQtTranslation());
    QMessageBox box(QMessageBox::Question, QStringLiteral("Aviso"), QStringLiteral("Continuar?"),
                    QMessageBox::Yes | QMessageBox::No);
    // The ampersand only marks the shortcut letter, and its place may vary, so it is removed
    // before comparing.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Sim");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QString::fromUtf8("Não"));

    const QString folder = QString::fromStdString(::testing::TempDir());
    const QString existing = folder + "/existente.txt";
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog(nullptr, QStringLiteral("Salvar"), folder);
    // A native dialog would have no Qt button box to find below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QStringList captions;
    for (QAbstractButton* button : buttons->buttons()) captions << button->text().remove('&');
    // The order of the buttons depends on the platform's style, so the captions are compared
    // sorted.
    captions.sort();
    EXPECT_EQ(captions, QStringList({"Cancelar", "Salvar"}));

    QString question;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* asked = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!asked) return;
        question = asked->text();
        asked->done(QMessageBox::No);
    });
    // Must be running before accept(), which stays inside the replace question until the timer
    // answers it.
    closer.start();
    dialog.selectFile(existing);
    static_cast<QDialog&>(dialog).accept();  // QFileDialog hides its override
    EXPECT_TRUE(question.contains(QString::fromUtf8("já existe"))) << question.toStdString();
    EXPECT_FALSE(question.contains(QStringLiteral("already exists"))) << question.toStdString();
    QFile::remove(existing);
}
