// The intervention screen on the offscreen platform against the in-process virtual printer.
#include <gtest/gtest.h>

#include <QTest>

#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "app/ui/application.h"
#include "app/ui/main_window.h"
#include "shell/ui/screen_registry.h"
#include "commands/programming.h"
#include "commands/readbacks.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "programming/ui/intervencao_window.h"
#include "support/frames.h"
#include "support/qt_app.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

// Clicks the screen's buttons and checks what reaches the printer, what the user is told and which
// controls are enabled. The fixture starts the virtual printer in MIT, opens the port on it,
// installs recording dialogs and in-memory settings for the whole process, and builds the screen
// on the main window's session. Clicks that start printer work are followed by a wait for the
// pending jobs, and only then are messages, frames and printer state compared. The last test opens
// no port: it creates the full set of windows and follows the way from the main window to its
// screens and back.
vprinter::PrinterState InMit() {
    vprinter::PrinterState s;
    s.model = ModelTR30M;
    s.mit = true;
    return s;
}

class IntervencaoScreen : public ::testing::Test {
  protected:
    IntervencaoScreen() : printer(InMit()) {}
    void SetUp() override {
        test::Application();
        ResetAppState();
        // The dialogs and settings are registered by address and belong to the fixture, so
        // TearDown must withdraw them before the members are destroyed.
        SetDialogs(&dialogs);
        SetSettings(&settings);
        std::string error;
        // A failure here skips the rest of SetUp and the test body, but TearDown still runs;
        // resetting the empty pointers then does nothing.
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false, &error), 0) << error;
        App().connected = true;
        App().PrinterModel = ModelTR30M;
        // Shown in the status bar as V.01.04.00, two digits for each part.
        App().FirmwareVersion = 10400;
        main = std::make_unique<TfmMain>();
        // The screen is handed the main window and its session, so the main window is built first
        // and, in TearDown, destroyed after the screen.
        screen = std::make_unique<TfmIntervencao>(main->GetSession(), main.get());
    }
    void TearDown() override {
        screen.reset();
        main.reset();
        ClosePort();
        SetDialogs(nullptr);
        SetSettings(nullptr);
    }
    // Keeps only the texts, in the order shown. Comparing the whole vector therefore also fails on
    // an extra or missing message.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.Messages()) texts.push_back(m.text);
        return texts;
    }
    // A click can return while its printer job is still running, so tests call this before they
    // look at results. Events are processed during the wait, and the limit keeps a stuck job from
    // hanging the run.
    bool Idle() {
        return test::WaitWithEvents([&] { return screen->PendingJobs() == 0; }, 20000);
    }
    bool Sent(const std::string& prefix) {
        // rfind with position 0 can match only at the start of the frame, which makes it a prefix
        // test; bytes after the prefix are ignored.
        for (const std::string& f : printer.Frames())
            if (f.rfind(prefix, 0) == 0) return true;
        return false;
    }

    test::VirtualPrinter printer;
    RecordingDialogs dialogs;
    MemorySettings settings;
    std::unique_ptr<TfmMain> main;
    std::unique_ptr<TfmIntervencao> screen;
};

TEST_F(IntervencaoScreen, ActionsWaitForAClockAdjustment) {
    screen->show();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(screen->btCadastroMFD->isVisible());      // in MIT
    EXPECT_TRUE(screen->comboUF->isEnabled());            // transport mode not yet enabled
    EXPECT_FALSE(screen->btModoTransporte->isEnabled());  // until a state is chosen
    for (QPushButton* button : {screen->btLimparConf, screen->btNumECF, screen->btCadastroMFD}) {
        // Emptied on each turn, so that the single expected text must come from this button and
        // not from the one before.
        dialogs.Clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Texts(), std::vector<std::string>{"Efetue um ajuste do relógio primeiro!"});
    }
    // 0xC9 is 201, the command the next test expects when the configuration is cleared. The
    // refusal must come before anything of it is sent.
    EXPECT_FALSE(
        Sent(std::string("\x1C"
                         "M\xC9")));
    EXPECT_TRUE(screen->isVisible());
}

// Runs the whole sequence on one screen, since the later buttons work only after the clock has
// been adjusted.
TEST_F(IntervencaoScreen, AdjustThenClearOnlyTheHeaderThenSetTheNumber) {
    // One value that must survive the clearing and one that must go are programmed directly,
    // before the screen is shown.
    ASSERT_TRUE(SetTaxRate(1, false, "1800"));
    ASSERT_TRUE(SetHeaderText(HeaderText{"Loja", "", "Rua"}));
    screen->show();
    ASSERT_TRUE(Idle());
    QTest::mouseClick(screen->btAjusteRelogio, Qt::LeftButton);
    // The button is disabled while its job runs, which prevents a second adjustment from being
    // started; it comes back once the job is done.
    EXPECT_FALSE(screen->btAjusteRelogio->isEnabled());
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(screen->ClockAdjusted());
    EXPECT_TRUE(screen->btAjusteRelogio->isEnabled());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Ajuste do relógio realizado!"});
    EXPECT_NE(App().printerClock.load(), 0);

    // The header's box is not in this list and keeps its state, so it is the one choice left for
    // the clear command.
    for (QCheckBox* box : {screen->cbLimparAliq, screen->cbLimparFP, screen->cbLimparCNFNV,
                           screen->cbLimparRG, screen->cbLimparNumECF})
        box->setChecked(false);
    dialogs.Clear();
    QTest::mouseClick(screen->btLimparConf, Qt::LeftButton);
    ASSERT_TRUE(Idle());
    // One letter for each choice: the five boxes unchecked above give X, and the header, in second
    // place, gives Z.
    EXPECT_TRUE(Sent(test::FsFrame('M', 201, "XZXXXX")));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Comando executado!"});
    // Read back from the printer, so this checks the effect and not just the frame: the header is
    // empty while the 1800 rate is still there.
    EXPECT_EQ(ReadHeaderText(ModelTR30M).companyName, "");
    EXPECT_EQ((*ReadTaxRates())[0].rate, "1800");
    EXPECT_EQ(screen->meNumECF->Text(), QStringLiteral("001"));

    // Zero is not accepted as a number: leaving the field puts 001 back. The exit handler is
    // called directly because setting the text moves no focus.
    screen->meNumECF->SetText(QStringLiteral("000"));
    screen->meNumECFExit();
    EXPECT_EQ(screen->meNumECF->Text(), QStringLiteral("001"));
    screen->meNumECF->SetText(QStringLiteral("017"));
    dialogs.Clear();
    QTest::mouseClick(screen->btNumECF, Qt::LeftButton);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Comando executado!"});
    // The text 017 arrives in the printer as the number 17, and the main window's status bar shows
    // it again with three digits.
    EXPECT_EQ(printer.StateCopy().ecfNumber, 17);
    EXPECT_TRUE(
        main->StatusBar->text().endsWith(QStringLiteral("SB: V.01.04.00       Núm. ECF: 017")));

    // Choosing a state is what enables the transport button.
    screen->comboUF->setCurrentText(QStringLiteral("SP"));
    EXPECT_TRUE(screen->btModoTransporte->isEnabled());
    dialogs.Clear();
    QTest::mouseClick(screen->btModoTransporte, Qt::LeftButton);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Modo Transporte Habilitado!"});
    EXPECT_TRUE(printer.StateCopy().transportMode);
    test::GrabIfAsked(screen.get(), "intervencao_screen");
}

TEST_F(IntervencaoScreen, NoPrinterClosesTheScreen) {
    screen->show();
    ASSERT_TRUE(Idle());
    // Only the flag changes; the port stays open. The clock has not been adjusted here either, so
    // the message expected below also shows that the connection is checked before the clock.
    App().connected = false;
    QTest::mouseClick(screen->btLimparConf, Qt::LeftButton);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Não existe impressora!"});
    EXPECT_FALSE(screen->isVisible());
}

TEST_F(IntervencaoScreen, CadastroMfdAsksFirst) {
    screen->show();
    ASSERT_TRUE(Idle());
    // Without this the click would end at the clock message and never reach the question.
    QTest::mouseClick(screen->btAjusteRelogio, Qt::LeftButton);
    ASSERT_TRUE(Idle());
    dialogs.Clear();
    // Queued before the click, because the question is asked and answered while the click is being
    // handled.
    dialogs.QueueAnswer(DialogAnswer::No);
    QTest::mouseClick(screen->btCadastroMFD, Qt::LeftButton);
    // A copy, so it stays valid after the recorder is cleared. With No as the answer, the question
    // must be the only message.
    auto shown = dialogs.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].buttons, DialogButtons::YesNo);
    EXPECT_EQ(shown[0].icon, DialogIcon::Warning);
    dialogs.Clear();
    dialogs.QueueAnswer(DialogAnswer::Yes);
    QTest::mouseClick(screen->btCadastroMFD, Qt::LeftButton);
    // Until the MFD registration screen exists, the registry says so.
    EXPECT_EQ(Texts().back(), "Tela não disponível nesta versão.");
}

}  // namespace
}  // namespace orbidex

namespace orbidex {
namespace {

TEST(MainWindowButtons, OpenTheSendAndInterventionScreens) {
    test::Application();
    ResetAppState();
    RecordingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    MemorySettings settings;
    SetSettings(&settings);
    App().applicationFolder = ::testing::TempDir();
    {
        // The inner block destroys the windows while the settings and dialogs are still
        // registered.
        std::unique_ptr<OrbidexWindows> windows = CreateWindows();
        App().PrinterModel = ModelTR30M;
        // The registry must give the very window held here, not another one of the same kind.
        EXPECT_EQ(FindScreen(QStringLiteral("fmProgramacao")), windows->fmProgramacao.get());
        EXPECT_EQ(FindScreen(QStringLiteral("fmIntervencao")), windows->fmIntervencao.get());
        QTest::mouseClick(windows->fmMain->btProgramacao, Qt::LeftButton);
        EXPECT_TRUE(windows->fmProgramacao->isVisible());
        // The main window is disabled while a screen opened from it is visible, and enabled again
        // when that screen closes.
        EXPECT_FALSE(windows->fmMain->isEnabled());
        QTest::mouseClick(windows->fmProgramacao->btSair, Qt::LeftButton);
        EXPECT_FALSE(windows->fmProgramacao->isVisible());
        EXPECT_TRUE(windows->fmMain->isEnabled());
        QTest::mouseClick(windows->fmMain->btIntervencao, Qt::LeftButton);
        EXPECT_TRUE(windows->fmIntervencao->isVisible());
        test::GrabIfAsked(windows->fmIntervencao.get(), "intervencao_offline");
        windows->fmIntervencao->hide();
        // In Qt a button counts as disabled when its window is, so this also shows that hiding the
        // screen, without its exit button, gives the main window back.
        EXPECT_TRUE(windows->fmMain->btIntervencao->isEnabled());
        windows->fmMain->hide();
    }
    SetSettings(nullptr);
}

}  // namespace
}  // namespace orbidex
