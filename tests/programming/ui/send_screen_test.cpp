// The send screen on the offscreen platform against the in-process virtual printer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <QTimer>
#include <filesystem>

#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "app/ui/main_window.h"
#include "shell/ui/screen_registry.h"
#include "link/port.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/job_queue.h"
#include "platform/settings.h"
#include "programming/config_record.h"
#include "programming/logo.h"
#include "programming/ui/logo_prepare_window.h"
#include "programming/ui/send_window.h"
#include "support/frames.h"
#include "support/qt_app.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

namespace fs = std::filesystem;

// The resize also cuts, so text longer than the width loses its tail instead of overflowing the
// fixed-width field.
std::string Pad(const std::string& s, size_t width) {
    std::string r = s;
    r.resize(width, ' ');
    return r;
}

// Without an owner, ownerCnpj keeps its default value. That is the state the SendScreenNoOwner
// tests need for the run to ask for the owner wizard.
vprinter::PrinterState Ready(bool owner) {
    vprinter::PrinterState s;
    s.model = ModelTR30M;
    s.mit = true;
    if (owner) s.ownerCnpj = "11.111.111/1111-11";
    return s;
}

// Stands in for the owner-data wizard: answers as soon as it is shown.
class FakeOwnerWizard : public ScreenWindow {
  public:
    // The first string is the same screen name that MissingOwnerScreenIsNamed looks up with
    // FindScreen. The record callback takes the place of what the user would type in.
    FakeOwnerWizard(bool ok, std::function<void()> record)
        : ScreenWindow(nullptr, {}, QStringLiteral("fmGravaUSR"), QStringLiteral("Usuário")),
          ok_(ok),
          record_(std::move(record)) {}
    // Lets a test prove that one run shows the wizard exactly once, not once per step or retry.
    int shownCount = 0;

  protected:
    void FormShow() override {
        ++shownCount;
        // The zero timer puts the answer off until the event loop turns, so FormShow returns
        // before the screen finishes. Passing this as context drops the callback if the wizard is
        // destroyed first.
        QTimer::singleShot(0, this, [this] {
            // The owner has to be in the printer before Finish reports success, because the run
            // may go on as soon as it has the answer.
            if (ok_) record_();
            Finish(ok_);
        });
    }

  private:
    bool ok_;
    std::function<void()> record_;
};

// Each test gets its own virtual printer, open port, main window and send screen, plus a
// configuration file on disk whose values are later looked for in the printer's frames. Dialogs
// are recorded and answered from a queue, so an answer must be queued before the click that needs
// it.
class SendScreen : public ::testing::Test {
  protected:
    // TEST_F builds its fixture without arguments, so a printer without an owner needs a subclass
    // that passes false here.
    explicit SendScreen(bool owner = true) : printer(Ready(owner)) {}
    void SetUp() override {
        test::Application();
        ResetAppState();
        SetDialogs(&dialogs);
        SetSettings(&settings);
        // The process id keeps test programs running at the same time out of each other's folder.
        // Removing the folder first clears what an interrupted run with the same id may have left.
        folder = fs::temp_directory_path() / ("orbidex-send-ui-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "c2k");
        std::string error;
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false, &error), 0) << error;
        AppState& app = App();
        // The application state is filled in before the windows are built, so that they are
        // constructed with a connected TR30M and the temporary folder already in place.
        // ResetAppState above has to come earlier still, or it would wipe these values.
        app.connected = true;
        app.PrinterModel = ModelTR30M;
        app.applicationFolder = folder.string() + "/";
        main = std::make_unique<TfmMain>();
        screen = std::make_unique<TfmProgramacao>(main->GetSession(), main.get());

        ConfigRecord r = FreshConfigRecord(ModelTR30M);
        // This rate comes back as the last four digits of the C 202 frame "0101700", which tells
        // the tests whether the tax rates were sent.
        r.taxRates[0] = {'N', "1700"};
        r.applicationName = Pad("Caixa", 42);
        r.companyName = Pad("Mercado Sao Jose", 60);
        // The number appears in the screen's field once the file is chosen, and in the M 203 frame
        // once it is programmed.
        r.ecfNumber = "041";
        configPath = (folder / "c2k" / "loja.c2k").string();
        ASSERT_TRUE(WriteConfigFile(configPath, r));
    }
    void TearDown() override {
        // The send screen was built on the main window's session, so it goes first. The port and
        // the global dialog and settings pointers are let go only after both windows are gone.
        screen.reset();
        main.reset();
        ClosePort();
        SetDialogs(nullptr);
        SetSettings(nullptr);
        fs::remove_all(folder);
    }
    // What the run said; the question before it has its own test.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.Messages())
            if (m.text != kSendQuestion) texts.push_back(m.text);
        return texts;
    }
    // Compares whole frames and ignores their order, so it proves that a frame was sent but not
    // when.
    bool Sent(const std::string& frame) {
        const auto frames = printer.Frames();
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    }
    // The path is queued first because the click itself opens the file dialog.
    void ChooseFile() {
        dialogs.QueueFile(configPath);
        QTest::mouseClick(screen->btOpenArqConf, Qt::LeftButton);
    }
    // Queues Yes for the question asked before the run. False means that the run was still going
    // after 20 seconds; events are handled during the wait, which the screen and the fake wizard's
    // timer need.
    bool RunAndWait() {
        dialogs.QueueAnswer(DialogAnswer::Yes);
        QTest::mouseClick(screen->btProceder, Qt::LeftButton);
        return test::WaitWithEvents([&] { return !screen->Running(); }, 20000);
    }

    // Members are destroyed in reverse order, so the windows below would still go before the
    // dialogs, settings and printer they use. Keep the windows last.
    test::VirtualPrinter printer;
    RecordingDialogs dialogs;
    MemorySettings settings;
    fs::path folder;
    std::string configPath;
    std::unique_ptr<TfmMain> main;
    std::unique_ptr<TfmProgramacao> screen;
};

TEST_F(SendScreen, ContinuarProgramsThePrinterAndAdvancesTheNumber) {
    screen->show();
    ChooseFile();
    EXPECT_EQ(screen->edArqConf->text().toStdString(), configPath);
    EXPECT_EQ(screen->meNumECF->Text(), QStringLiteral("041"));  // from the record
    const auto requests = dialogs.FileRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Configurações");
    EXPECT_EQ(requests[0].filter, "Arquivo de configuração (*.c2k)|*.c2k");
    screen->cbIncremento->setChecked(true);
    test::GrabIfAsked(screen.get(), "send_screen");

    dialogs.QueueAnswer(DialogAnswer::Yes);
    QTest::mouseClick(screen->btProceder, Qt::LeftButton);
    // Both buttons are checked straight after the click, before the wait below, so a second run or
    // an exit is already blocked when the run begins.
    EXPECT_FALSE(screen->btProceder->isEnabled());
    EXPECT_FALSE(screen->btSair->isEnabled());
    ASSERT_TRUE(test::WaitWithEvents([&] { return screen->lbMSG->isVisible(); }));
    test::GrabIfAsked(screen.get(), "send_screen_running");
    ASSERT_TRUE(test::WaitWithEvents([&] { return !screen->Running(); }, 20000));

    EXPECT_EQ(Texts(), std::vector<std::string>{"Iniciação executada com sucesso!"});
    EXPECT_TRUE(Sent(test::FsFrame('M', 203, "041")));
    EXPECT_TRUE(Sent(test::FsFrame('C', 202, "0101700")));
    // With the increment box ticked, a successful run moves the field from 041 to 042 for the next
    // printer, while the status bar keeps 041, the number just programmed.
    EXPECT_EQ(screen->meNumECF->Text(), QStringLiteral("042"));
    EXPECT_TRUE(main->StatusBar->text().endsWith(QStringLiteral("Núm. ECF: 041")));
    EXPECT_TRUE(screen->btProceder->isEnabled());
    EXPECT_TRUE(screen->btSair->isEnabled());
    EXPECT_FALSE(screen->lbMSG->isVisible());
}

// The run clears the printer's programming first: "Continuar" asks, and anything but Yes
// sends nothing.
TEST_F(SendScreen, ContinuarAsksBeforeClearingTheProgramming) {
    screen->show();
    ChooseFile();
    // Choosing the file may already have caused traffic, so the count is taken afterwards and only
    // the refused runs are measured.
    const size_t before = printer.Frames().size();
    for (DialogAnswer answer : {DialogAnswer::No, DialogAnswer::Cancel}) {
        // Drops the messages of the previous answer, otherwise the second round would find two and
        // the size check would fail.
        dialogs.Clear();
        dialogs.QueueAnswer(answer);
        QTest::mouseClick(screen->btProceder, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(screen->Running());
        EXPECT_TRUE(screen->btProceder->isEnabled());
        const auto shown = dialogs.Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Aviso");
        EXPECT_EQ(shown[0].text, kSendQuestion);
        EXPECT_EQ(shown[0].icon, DialogIcon::Question);
        EXPECT_EQ(shown[0].buttons, DialogButtons::YesNo);
    }
    // Queued jobs get time to finish before the frames are counted, so a frame sent late would
    // still be noticed.
    PrinterJobs().WaitIdle(5000);
    EXPECT_EQ(printer.Frames().size(), before);
    EXPECT_NE(std::string(kSendQuestion).find("não pode ser recuperada"), std::string::npos);
    // This is the clearing frame that OwnerWizardCancelledStopsTheRun does find, since that run
    // was confirmed.
    EXPECT_FALSE(Sent(test::FsFrame('M', 201, "ZZZZZZ")));
}

TEST_F(SendScreen, EcfFieldRules) {
    screen->show();
    screen->meNumECF->setFocus();
    // With the old content selected, typing replaces it, so the result depends only on the keys
    // sent.
    screen->meNumECF->selectAll();
    QTest::keyClicks(screen->meNumECF, "a0b0c0");  // letters cannot be typed
    EXPECT_EQ(screen->meNumECF->Text(), QStringLiteral("000"));
    // The exit handler is called directly, so the test needs no real focus change. It raises 000
    // to 001, the lowest number accepted on leaving the field.
    screen->meNumECFExit();
    EXPECT_EQ(screen->meNumECF->Text(), QStringLiteral("001"));
}

class SendScreenNoOwner : public SendScreen {
  protected:
    SendScreenNoOwner() : SendScreen(false) {}
};

// The wizard's callback writes the CNPJ into the virtual printer, as a real recording would, and
// the same run then goes on to the ECF number without a second click.
TEST_F(SendScreenNoOwner, OwnerWizardOkContinuesTheRun) {
    FakeOwnerWizard wizard(true, [this] {
        printer.State([](vprinter::PrinterState& s) { s.ownerCnpj = "11.111.111/1111-11"; });
    });
    RegisterScreen(&wizard);
    screen->show();
    ChooseFile();
    ASSERT_TRUE(RunAndWait());
    EXPECT_EQ(wizard.shownCount, 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Iniciação executada com sucesso!"});
    EXPECT_TRUE(Sent(test::FsFrame('M', 203, "041")));
}

// The owner is asked for after the clearing: the M 201 frame has gone out when the wizard is
// cancelled, but the tax rates never follow. Cancelling is the user's own choice, so no message is
// shown.
TEST_F(SendScreenNoOwner, OwnerWizardCancelledStopsTheRun) {
    FakeOwnerWizard wizard(false, [] {});
    RegisterScreen(&wizard);
    screen->show();
    ChooseFile();
    ASSERT_TRUE(RunAndWait());
    EXPECT_EQ(wizard.shownCount, 1);
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(Sent(test::FsFrame('M', 201, "ZZZZZZ")));
    EXPECT_FALSE(Sent(test::FsFrame('C', 202, "0101700")));
    EXPECT_TRUE(screen->btProceder->isEnabled());
}

TEST_F(SendScreenNoOwner, MissingOwnerScreenIsNamed) {
    // Holds only if the wizards registered by other tests have left the registry by now.
    ASSERT_EQ(FindScreen(QStringLiteral("fmGravaUSR")), nullptr);
    screen->show();
    ChooseFile();
    ASSERT_TRUE(RunAndWait());
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("fmGravaUSR"), std::string::npos);
    EXPECT_TRUE(screen->btSair->isEnabled());
}

// "Preparar Logotipo..." makes the run's logo from a picture, and the run uploads exactly it.
TEST_F(SendScreen, PreparedPictureBecomesTheRunsLogo) {
    screen->show();
    ChooseFile();
    QTest::mouseClick(screen->btPrepararLogo, Qt::LeftButton);
    // The window is found as a child of the send screen, which also shows that the click returned
    // while the window was open.
    auto* prepare = screen->findChild<TfmPreparaLogotipo*>();
    ASSERT_NE(prepare, nullptr);
    EXPECT_TRUE(prepare->rbTopo->isChecked());
    ASSERT_TRUE(prepare->LoadPicture(QStringLiteral(ORBIDEX_TEST_DATA "/logo/logo.png")));
    const std::string logo = (folder / "c2k" / "loja.bmp").string();
    dialogs.QueueFile(logo);
    QTest::mouseClick(prepare->btSalvar, Qt::LeftButton);
    EXPECT_EQ(screen->edArqLogotipo->text().toStdString(), logo);
    EXPECT_TRUE(screen->cbLogotipo->isChecked());

    std::string bmp, stream;
    // The expected upload is computed from the file on disk, so the frame must match the saved
    // picture byte for byte.
    ASSERT_TRUE(ReadWholeFile(logo, bmp));
    ASSERT_EQ(ConvertBitmapBytes(bmp, false, 0, stream).error, 0);
    ASSERT_TRUE(RunAndWait());
    // The messages are not cleared between saving and running, so both texts are listed, in that
    // order.
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Logotipo salvo!", "Iniciação executada com sucesso!"}));
    EXPECT_TRUE(Sent(stream));
}

}  // namespace
}  // namespace orbidex
