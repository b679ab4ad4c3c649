// The reports, fiscal-memory, detail-tape and decoding screens on the offscreen platform,
// against the virtual printer on a pty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <algorithm>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "shell/ui/screen_registry.h"
#include "commands/fiscal.h"
#include "commands/registers.h"
#include "commands/registration.h"
#include "commands/vouchers.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "platform/job_queue.h"
#include "readings/digital_auth.h"
#include "readings/streamed_reading.h"
#include "readings/mfd_info.h"
#include "readings/reading_request.h"
#include "readings/ui/autenticacao_digital_window.h"
#include "readings/ui/fita_detalhe_window.h"
#include "readings/ui/lmf_window.h"
#include "readings/ui/relatorios_window.h"
#include "support/qt_app.h"
#include "support/virtual_printer.h"
#include "vprinter/module_fiscal.h"

namespace orbidex {
namespace {

using test::WaitWithEvents;

// Reads in binary mode so that "\r\n" endings and raw printer bytes compare exactly as stored. A
// file that cannot be opened gives an empty string, the same as an empty file, so tests where the
// difference matters check existence or size separately.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture that gives each test a fresh virtual printer, an open port to it and the four screens,
// with a recorder in place of real dialogs. Tests click real widgets, let events run until the
// printer job ends, then check three sides: the frames the printer received, the messages shown
// and the files left on disk.
class ReadingScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        // The Qt application has to exist before any widget is constructed, so this comes ahead of
        // the screens created below.
        test::Application();
        // The application state is global and outlives a test. It is cleared before the fields
        // below are assigned; clearing it later would wipe the model and firmware the screens
        // depend on.
        ResetAppState();
        App().applicationFolder = ::testing::TempDir();
        SetDialogs(&dialogs);
        // The test's own name selects the pacing: with "Paced" in it the printer sends at line
        // speed, otherwise at once. Renaming a test can therefore take away the time it needs to
        // press Cancel midway.
        const bool paced =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .find("Paced") != std::string::npos;
        vprinter::PrinterState state;
        state.speed = paced ? 57600 : 9600;
        vprinter::PtyOptions options = test::VirtualPrinter::NoPacing();
        options.pacing = paced;
        printer = std::make_unique<test::VirtualPrinter>(state, options);
        // The port is opened at the speed the printer state was given, so the two must be changed
        // together.
        ASSERT_EQ(OpenPort(printer->Device(), state.speed, false), 0);
        App().connected = true;
        App().PrinterModel = ModelTR30M;
        App().FirmwareVersion = 10400;
        // The reports screen comes first because the fiscal-memory and detail-tape screens receive
        // a pointer to it.
        reports = std::make_unique<TfmRelatorios>(nullptr, nullptr);
        lmf = std::make_unique<TfmLMF>(nullptr, reports.get());
        tape = std::make_unique<TfmFitaDetalhe>(nullptr, nullptr, reports.get());
        decoder = std::make_unique<TfmAutenticacaoDigital>(nullptr);
        for (QWidget* w :
             std::initializer_list<QWidget*>{reports.get(), lmf.get(), tape.get(), decoder.get()})
            RegisterScreen(w);
    }
    // Order matters here: the job queue empties and the pending events are delivered while the
    // screens still exist, then the screens go in reverse order of creation, so that none outlives
    // the reports screen it points to. The port closes after its users, and the dialog recorder is
    // uninstalled before the fixture destroys it.
    void TearDown() override {
        ASSERT_TRUE(PrinterJobs().WaitIdle(30000));
        QCoreApplication::processEvents();
        decoder.reset();
        tape.reset();
        lmf.reset();
        reports.reset();
        ClosePort();
        SetDialogs(nullptr);
        std::remove(path.c_str());
        ResetAppState();
    }

    // Shows the detail-tape screen and waits for what it reads from the printer when shown.
    void ShowTape() {
        // The connection is made before show() so that the signal cannot be missed. Both
        // conditions are awaited, since a test that clicks before the option is enabled would act
        // on a screen still loading.
        bool checked = false;
        auto connection =
            QObject::connect(tape.get(), &TfmFitaDetalhe::mitChecked, [&] { checked = true; });
        tape->show();
        ASSERT_TRUE(WaitWithEvents([&] { return checked && tape->rbData2->isEnabled(); }));
        // The lambda holds a reference to the local flag, so it must be disconnected before this
        // function returns; tests hide and show the screen again, which would emit the signal into
        // a dead variable.
        QObject::disconnect(connection);
    }
    // Counts over everything the printer has received since the fixture created it, set-up
    // commands of the test included. An expected count thus covers the whole test, not just the
    // last click.
    int CountFrames(std::string_view prefix) {
        int n = 0;
        for (const std::string& f : printer->Frames())
            if (f.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }
    // Same match as CountFrames, but returns the whole frames in the order received, so a test can
    // look into their arguments.
    std::vector<std::string> FramesStarting(std::string_view prefix) {
        std::vector<std::string> found;
        for (const std::string& f : printer->Frames())
            if (f.compare(0, prefix.size(), prefix) == 0) found.push_back(f);
        return found;
    }
    // About 4 KB on the tape.
    void LongReport(int n) {
        // A failed ASSERT in this helper marks the test as failed but returns from the helper
        // alone; the calling test carries on.
        ASSERT_TRUE(OpenManagementReport(1, false));
        for (int part = 0; part < 5; ++part) {
            std::string text;
            // Report, part and line numbers make each line different, so a lost or repeated piece
            // would break the byte comparison with the tape. A line is a little under 50
            // characters, 16 lines make about 750, and five parts come near 4 KB.
            for (int line = 0; line < 16; ++line)
                text += "RELATORIO " + std::to_string(n) + " PARTE " + std::to_string(part) +
                        " LINHA " + std::to_string(line) + " ..................\n";
            ASSERT_TRUE(ManagementReportText(text));
        }
        ASSERT_TRUE(CloseManagementReport());
    }
    void Report(const std::string& line) {
        ASSERT_TRUE(OpenManagementReport(1, false));
        ASSERT_TRUE(ManagementReportText(line + "\n"));
        ASSERT_TRUE(CloseManagementReport());
    }
    // Fetches the printer's own record of what it printed, the reference that downloaded files are
    // compared with. The last record is the latest document.
    std::vector<vprinter::TapeRecord> Tape() {
        return printer->With(
            [](vprinter::Engine& e) { return vprinter::FindFiscalModule(e)->Tape(); });
    }
    bool Shown(const std::string& title, const std::string& text) {
        for (const auto& m : dialogs.Messages())
            if (m.title == title && m.text == text) return true;
        return false;
    }
    // With no message shown this gives an empty string, so a comparison fails readably instead of
    // calling back() on an empty list.
    std::string LastMessage() {
        auto shown = dialogs.Messages();
        return shown.empty() ? std::string() : shown.back().text;
    }

    // Paced at 57600 bit/s for the tests that stop a stream midway (the stream lasts about
    // two seconds); otherwise immediate.
    std::unique_ptr<test::VirtualPrinter> printer;
    // Records each message and file request, and hands out the answers and file names queued
    // beforehand. Answers must be queued before the click that opens the dialog, because the click
    // returns after the dialog has been answered.
    RecordingDialogs dialogs;
    std::unique_ptr<TfmRelatorios> reports;
    std::unique_ptr<TfmLMF> lmf;
    std::unique_ptr<TfmFitaDetalhe> tape;
    std::unique_ptr<TfmAutenticacaoDigital> decoder;
    // The test name and process id keep parallel runs from writing to the same file. TearDown
    // removes this path; a partial stream kept beside it has to be removed by the test itself.
    std::string path = ::testing::TempDir() + "orbidex_screens_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(::getpid()) + ".txt";
};

TEST_F(ReadingScreens, ReportsScreenLabelsAndTheConfigurationReportOnTheWire) {
    // The labels are derived from these two values: hexadecimal 04000000 is 67,108,864 bytes,
    // shown as 64MB, and 98.50 leaves 1.50 of a hundred, shown as 1,50%.
    printer->SetRegister(103, "09850");
    printer->SetRegister(104, "04000000");
    printer->State([](vprinter::PrinterState& s) { s.mit = true; });
    // One registered MFD gives the configuration report something to list: it is the source of the
    // third text frame checked below.
    ASSERT_TRUE(RegisterMfd("12345678"));
    dialogs.Clear();  // its own "MFD Cadastrada!"
    reports->show();
    ASSERT_TRUE(WaitWithEvents([&] { return reports->lbOcupacaoMFD->text() == "1,50%"; }));
    EXPECT_EQ(reports->lbCapacidadeMFD->text(), "64MB");
    EXPECT_FALSE(reports->LabelPH2->isVisible());  // only with -PMFD
    test::GrabIfAsked(reports.get(), "fmRelatorios");

    int done = 0;
    QObject::connect(reports.get(), &TfmRelatorios::jobDone, [&] { ++done; });
    QTest::mouseClick(reports->btGerencialConf, Qt::LeftButton);
    // Checked before any event is processed, so it proves that the click itself locks the screen.
    // A lock applied later would leave room for a second click.
    EXPECT_FALSE(reports->btSair->isEnabled());
    ASSERT_TRUE(WaitWithEvents([&] { return !reports->Busy(); }, 30000));
    EXPECT_TRUE(reports->btGerencialConf->isEnabled());
    EXPECT_TRUE(reports->btSair->isEnabled());

    // The literal is split because a hexadecimal escape takes in all the hex digits that follow:
    // written in one piece, "01" would become part of \xE6. The same split is used wherever a
    // command byte is followed by digits.
    EXPECT_EQ(CountFrames("\x1C\x46\xE6"
                          "01"),
              1);
    auto texts = FramesStarting("\x1C\x46\xE7");
    ASSERT_EQ(texts.size(), 3u);  // settings, numbers, one registration
    // The source text is UTF-8, while the frames carry the printer's encoding. Without ToWire the
    // accented letters would not match.
    EXPECT_NE(texts[0].find(ToWire("          PARÂMETROS DE CONFIGURAÇÃO\n"
                                   "Horário de Verão:                       N")),
              std::string::npos);
    EXPECT_NE(texts[1].find(ToWire("Símbolo da Moeda:                        ")),
              std::string::npos);
    EXPECT_NE(texts[2].find(ToWire("\nMFD: 12000000000000000001   Usuário: 01\nData: ")),
              std::string::npos);
    EXPECT_EQ(CountFrames("\x1C\x46\xE8"), 1);  // closed
    EXPECT_EQ(Tape().back().type, vprinter::DocManagementReport);
    // Expects no message at all, and prints any that came, so that a failure shows what the
    // printer or the screen complained about.
    for (const auto& m : dialogs.Messages()) ADD_FAILURE() << m.title << ": " << m.text;

    // With -PMFD the pointers show; an unanswered register shows no made-up value.
    reports->hide();
    // The screen is hidden first and the switch set before it is shown again, because showing it
    // is what applies the switch and reads the registers anew.
    App().switches.PMFD = true;
    // Faults are keyed by command number in decimal, and 200 is the register read. All the labels
    // fed from registers must then fall back to dashes.
    printer->Faults([](vprinter::Faults& f) { f.errorFor[200] = "014"; });
    reports->show();
    ASSERT_TRUE(WaitWithEvents([&] { return !reports->Busy(); }));
    EXPECT_TRUE(reports->LabelPH2->isVisible());
    EXPECT_EQ(reports->LabelPL2->text(), "---");
    EXPECT_EQ(reports->lbOcupacaoMFD->text(), "---");
    printer->Faults([](vprinter::Faults& f) { f.errorFor.clear(); });
    // Reads again without hiding the screen, which shows that a failed read is not final and that
    // the dashes give way to real values.
    reports->RefreshMemoryLabels();
    ASSERT_TRUE(WaitWithEvents([&] { return !reports->Busy(); }));
    EXPECT_EQ(reports->LabelPL2->text(), "00000000H");
    EXPECT_TRUE(reports->LabelPH2->text().endsWith("H"));
    EXPECT_EQ(reports->lbOcupacaoMFD->text(), "1,50%");
    test::GrabIfAsked(reports.get(), "fmRelatorios_PMFD");
}

TEST_F(ReadingScreens, ZReportAsksFirstAndSendsThePcClock) {
    reports->show();
    ASSERT_TRUE(WaitWithEvents([&] { return !reports->Busy(); }));
    // The refusal is tried first, while the printer has no Z report yet, so a frame sent in spite
    // of "No" would be seen by the count below.
    dialogs.QueueAnswer(DialogAnswer::No);
    QTest::mouseClick(reports->btRZ, Qt::LeftButton);
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages()[0].title, "REDUÇÃO Z");
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Confirma a operação?\r\nA impressora poderá ficar bloqueada até as 24:00h");
    EXPECT_EQ(dialogs.Messages()[0].buttons, DialogButtons::YesNo);
    EXPECT_TRUE(reports->btRZ->isEnabled());
    // A job wrongly queued by the click would send its frame later. Waiting for the queue to empty
    // makes the count of zero meaningful.
    ASSERT_TRUE(PrinterJobs().WaitIdle(5000));
    EXPECT_EQ(CountFrames("\x1C\x46\xEA"), 0);

    // Taken before the click, so the time of day may have moved on by the time the frame is built.
    // For that reason the comparison below covers just the six date digits.
    const std::string before = ZReportDateTimeNow();
    dialogs.QueueAnswer(DialogAnswer::Yes);
    QTest::mouseClick(reports->btRZ, Qt::LeftButton);
    EXPECT_FALSE(reports->btRZ->isEnabled());
    ASSERT_TRUE(WaitWithEvents([&] { return !reports->Busy(); }, 30000));
    auto z = FramesStarting("\x1C\x46\xEA");
    ASSERT_EQ(z.size(), 1u);
    // Fixes the whole frame length, and also guarantees that the slice taken from byte 3 lies
    // inside the frame.
    ASSERT_EQ(z[0].size(), 16u);
    EXPECT_EQ(z[0].substr(3, 6), before.substr(0, 6));  // ddmmyy of the PC
    EXPECT_EQ(printer->StateCopy().crz, 1);
    EXPECT_TRUE(reports->btRZ->isEnabled());
    // The report said how it ended; a second one the same day is refused, and says so.
    EXPECT_EQ(reports->lbResultado->text(), "Redução Z: comando aceito.");
    dialogs.QueueAnswer(DialogAnswer::Yes);
    QTest::mouseClick(reports->btRZ, Qt::LeftButton);
    EXPECT_TRUE(reports->lbResultado->text().isEmpty());  // the last outcome no longer holds
    ASSERT_TRUE(WaitWithEvents([&] { return !reports->Busy(); }, 30000));
    // The exact wording of the refusal is left open: what counts is that an outcome is shown and
    // that it is not the accepted one.
    EXPECT_TRUE(reports->lbResultado->text().startsWith("Redução Z: "));
    EXPECT_NE(reports->lbResultado->text(), "Redução Z: comando aceito.");
}

TEST_F(ReadingScreens, DetailTapeDownloadWithAFilterConvertedToText) {
    // Two management reports with an X report between them: the filter has to drop a document from
    // the middle of the range, not merely cut off one end.
    Report("PRIMEIRO RELATORIO");
    ASSERT_TRUE(PrintXReport());
    Report("SEGUNDO RELATORIO");
    ShowTape();
    // The COO range runs from 1 to the printer's last COO.
    char last[8];
    // The fields hold six digits with leading zeros, so a COO of 3 is compared as "000003".
    std::snprintf(last, sizeof last, "%06d", printer->StateCopy().coo);
    EXPECT_EQ(tape->meCOO_i2->Text().toStdString(), "000001");
    EXPECT_EQ(tape->meCOO_f2->Text().toStdString(), last);
    // The fields ending in 1 belong to the paper tab and those ending in 2 to the file tab; both
    // are filled with the printer's last COO.
    EXPECT_EQ(tape->meCOO_f1->Text().toStdString(), last);
    // An end beyond the last document shows that the typed value goes out as it stands and that
    // the printer accepts a range longer than its tape.
    tape->meCOO_f2->SetText("000010");
    dialogs.QueueFile(path);
    // The filter dialog is modal: choose the management reports only from inside it.
    QTimer::singleShot(0, tape.get(), [&] {
        // Runs inside the dialog's own event loop. The click that opens the dialog does not return
        // until it closes, so code placed after that click could not reach these boxes.
        TfmFiltrosMFD* filters = tape->fmFiltrosMFD;
        EXPECT_TRUE(filters->isVisible());
        EXPECT_TRUE(filters->CheckBoxes[2]->isChecked());  // "Cupom Fiscal" initially on
        test::GrabIfAsked(filters, "fmFiltrosMFD");
        QTest::mouseClick(filters->btDesmarcarTodos, Qt::LeftButton);
        filters->CheckBoxes[16]->setChecked(true);  // "Relatório Gerencial"
        QTest::mouseClick(filters->btContinuar, Qt::LeftButton);
    });
    int done = 0;
    QObject::connect(tape.get(), &TfmFitaDetalhe::readingDone, [&] { ++done; });
    QTest::mouseClick(tape->btContinuar, Qt::LeftButton);
    ASSERT_TRUE(WaitWithEvents([&] { return done == 1; }, 30000));

    ASSERT_EQ(dialogs.FileRequests().size(), 1u);
    EXPECT_EQ(dialogs.FileRequests()[0].title, "Leitura MFD");
    EXPECT_EQ(dialogs.FileRequests()[0].defaultExtension, "txt");
    EXPECT_EQ(LastMessage(), "Arquivo Recebido!");
    auto download = FramesStarting(
        "\x1C\x52\xC9"
        "024");
    ASSERT_EQ(download.size(), 1u);
    // Three command bytes and the three digits "024" come first, so the range starts at offset 6:
    // six digits for the first COO and six for the last.
    EXPECT_EQ(download[0].substr(6, 12), "000001000010");
    // The filter is a row of 31 flags starting at offset 20. Box 16, counted from zero, is filter
    // position 17, hence sixteen zeros before the single one.
    EXPECT_EQ(download[0].substr(20, 31), "0000000000000000100000000000000");
    std::string text = ReadFile(path);
    EXPECT_NE(text.find("PRIMEIRO RELATORIO\r\n"), std::string::npos);
    EXPECT_NE(text.find("SEGUNDO RELATORIO\r\n"), std::string::npos);
    EXPECT_EQ(text.find("LEITURA X"), std::string::npos);
    EXPECT_NE(tape->pnProgresso->lbProgresso->text().indexOf("Recebidos: "), -1);
    EXPECT_TRUE(tape->btSair->isEnabled());
    EXPECT_FALSE(tape->LedAtividade->isVisible());
}

TEST_F(ReadingScreens, PaperTabOnlyInMitPrintsTheRangeAsTyped) {
    Report("NO PAPEL");
    tape->show();
    bool checked = false;
    QObject::connect(tape.get(), &TfmFitaDetalhe::mitChecked, [&] { checked = true; });
    ASSERT_TRUE(WaitWithEvents([&] { return checked; }));
    // The tab is looked up by its widget, so reordering the tabs does not break the test.
    const int paper = tape->PageControl->indexOf(tape->tabEmPapel);
    EXPECT_FALSE(tape->PageControl->isTabVisible(paper));  // not in MIT
    // Showing the screen is what checks for MIT, so it is hidden, the printer's state changed and
    // the flag reset before it is shown again. Without the reset the second wait would end at once
    // on the first result.
    tape->hide();

    printer->State([](vprinter::PrinterState& s) { s.mit = true; });
    checked = false;
    tape->show();
    ASSERT_TRUE(WaitWithEvents([&] { return checked; }));
    ASSERT_TRUE(tape->PageControl->isTabVisible(paper));
    tape->PageControl->setCurrentIndex(paper);
    tape->meCOO_i1->SetText("000001");
    tape->meCOO_f1->SetText("000001");
    int done = 0;
    QObject::connect(tape.get(), &TfmFitaDetalhe::readingDone, [&] { ++done; });
    QTest::mouseClick(tape->btContinuar, Qt::LeftButton);
    // Printed, then the pause while the printer prints; hiding the screen ends the pause.
    ASSERT_TRUE(WaitWithEvents([&] { return CountFrames("\x1C\x4D\xD2") == 1; }, 10000));
    // Thirteen characters follow the command bytes: the digit 2, then first and last COO in six
    // digits each, so 1 to 1 reads "2", "000001", "000001".
    EXPECT_EQ(FramesStarting("\x1C\x4D\xD2")[0].substr(3, 13), "2000001000001");
    // Either sign is enough: the LED may be hidden at this instant while the timer that updates it
    // is still running.
    EXPECT_TRUE(tape->LedAtividade->isVisible() || tape->threadAtualizaLed->isActive());
    EXPECT_FALSE(tape->btSair->isEnabled());
    tape->hide();
    ASSERT_TRUE(WaitWithEvents([&] { return done == 1; }, 20000));
    EXPECT_TRUE(tape->btContinuar->isEnabled());
    EXPECT_FALSE(tape->threadAtualizaLed->isActive());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(ReadingScreens, PacedCancelledDownloadKeepsThePartAndTheNextCommandWorks) {
    // Three reports of about 4 KB make some 12 KB. At 57600 bit/s, with ten bits on the line for
    // each byte, that is about 5,760 bytes a second, or two seconds in which to cancel.
    for (int i = 0; i < 3; ++i) LongReport(i);
    ShowTape();
    tape->meCOO_f2->SetText("000010");
    dialogs.QueueFile(path);
    // A zero timer, because the filter dialog is modal: it fires once the dialog runs its event
    // loop, and accepts the initial filter unchanged.
    QTimer::singleShot(0, tape.get(),
                       [&] { QTest::mouseClick(tape->fmFiltrosMFD->btContinuar, Qt::LeftButton); });
    int done = 0;
    QObject::connect(tape.get(), &TfmFitaDetalhe::readingDone, [&] { ++done; });
    QTest::mouseClick(tape->btContinuar, Qt::LeftButton);
    EXPECT_FALSE(tape->btContinuar->isEnabled());
    EXPECT_FALSE(tape->btSair->isEnabled());
    // Waits for a count other than zero, with the space after the 0 ending the number. Cancelling
    // earlier could leave no bytes at all, and the checks on the partial file need some.
    ASSERT_TRUE(WaitWithEvents(
        [&] {
            return tape->pnProgresso->lbProgresso->text().startsWith("Recebidos: ") &&
                   !tape->pnProgresso->lbProgresso->text().startsWith("Recebidos: 0 ");
        },
        20000));
    EXPECT_TRUE(tape->pnProgresso->btCancelar->isVisible());
    test::GrabIfAsked(tape.get(), "fmFitaDetalhe_running");
    QTest::mouseClick(tape->pnProgresso->btCancelar, Qt::LeftButton);
    // The end does not come right with the click: the printer cannot be interrupted, so the rest
    // of the stream is read and thrown away first.
    ASSERT_TRUE(WaitWithEvents([&] { return done == 1; }, 30000));

    // The text file is only ever text: the raw part is kept beside it, and the screen says where.
    const std::string partialPath = PartialStreamPath(path);
    // The cancellation and the place of the partial file are looked for separately among the
    // messages, so the test does not depend on whether one message carries both.
    const auto shown = dialogs.Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, "Aviso");
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& m) {
        return m.text.rfind("Leitura cancelada.\r\n", 0) == 0;
    }));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const auto& m) {
        return m.text.find(partialPath) != std::string::npos;
    }));
    EXPECT_FALSE(std::ifstream(path).good());
    std::string partial = ReadFile(partialPath);
    std::remove(partialPath.c_str());
    std::string all;
    // The initial filter lets these reports through, so the tape records joined in order are what
    // a full download would have brought. The partial file must be a shorter, unconverted prefix
    // of that.
    for (const auto& r : Tape()) all += r.stream;
    ASSERT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), all.size());
    EXPECT_EQ(all.compare(0, partial.size(), partial), 0);
    EXPECT_FALSE(tape->pnProgresso->btCancelar->isVisible());
    // The drain kept its own line, whole on one line, and the end says it is over.
    const QString drained = tape->pnProgresso->lbProgresso->text();
    EXPECT_TRUE(drained.startsWith("Cancelado: o resto do envio foi descartado (")) << drained.toStdString();
    EXPECT_FALSE(drained.contains("descartando"));
    EXPECT_EQ(drained, tape->pnProgresso->Line());  // not cut

    // Read directly on the link, right after the reading ended. Stream bytes left undrained would
    // be taken for the answer; a clean reply of "000003" is the COO after three reports.
    auto coo = ReadRegisterChecked("026");
    ASSERT_TRUE(coo.ok) << coo.failure;
    EXPECT_EQ(coo.content.substr(0, 6), "000003");
    EXPECT_EQ(tape->pnProgresso->lbProgresso->text(), drained);
    // Shown again, the screen starts clean.
    tape->hide();
    // The line is checked with no wait after show(), so it has to be cleared at once. TearDown
    // waits for whatever reading the show started.
    tape->show();
    EXPECT_TRUE(tape->pnProgresso->lbProgresso->text().isEmpty());
}

TEST_F(ReadingScreens, RefusedDownloadFreezesTheLine) {
    Report("RECUSADO");
    tape->show();
    ASSERT_TRUE(WaitWithEvents([&] { return tape->rbData2->isEnabled(); }));
    // 201 is the decimal form of 0xC9, the download command, so register reads still work. The
    // fault is set after the screen has loaded, and hits the reading alone.
    printer->Faults([](vprinter::Faults& f) { f.errorFor[201] = "022"; });
    dialogs.QueueFile(path);
    QTimer::singleShot(0, tape.get(),
                       [&] { QTest::mouseClick(tape->fmFiltrosMFD->btContinuar, Qt::LeftButton); });
    int done = 0;
    QObject::connect(tape.get(), &TfmFitaDetalhe::readingDone, [&] { ++done; });
    QTest::mouseClick(tape->btContinuar, Qt::LeftButton);
    ASSERT_TRUE(WaitWithEvents([&] { return done == 1; }, 30000));
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().title, "Erro");
    const QString line = tape->pnProgresso->lbProgresso->text();
    // The refusal comes before any stream data, so the line must stop at zero bytes rather than
    // vanish or keep running.
    EXPECT_TRUE(line.startsWith("Recebidos: 0 bytes")) << line.toStdString();
    // Time goes by (a register read later), the line does not count on.
    printer->Faults([](vprinter::Faults& f) { f.errorFor.clear(); });
    ASSERT_TRUE(ReadRegisterChecked("026").ok);
    EXPECT_EQ(tape->pnProgresso->lbProgresso->text(), line);
    EXPECT_EQ(line.indexOf("sem dados"), -1);
}

TEST_F(ReadingScreens, FiscalMemoryReadingToAFile) {
    // A sale-free day with one Z report gives the fiscal memory its first entry, CRZ 1, which is
    // the range read below.
    Report("MOVIMENTO");
    ASSERT_TRUE(PrintZReport(ZReportDateTimeNow()));
    reports->show();
    lmf->show();
    EXPECT_FALSE(reports->isEnabled());       // disabled while the reading screen is up
    EXPECT_EQ(lmf->meCRZ_f->Text(), "3351");  // TR-30 M

    // A range that ends before it starts is refused before anything is asked.
    lmf->meCRZ_i->SetText("0005");
    lmf->meCRZ_f->SetText("0004");
    lmf->cbLeituraEmArquivo->setChecked(true);
    QTest::mouseClick(lmf->btContinuar, Qt::LeftButton);
    EXPECT_EQ(LastMessage(), kRangeEndBeforeStartText);
    // The range check has to come before the file dialog: the user is not asked for a file name
    // for a reading that cannot start.
    EXPECT_TRUE(dialogs.FileRequests().empty());

    lmf->meCRZ_i->SetText("0001");
    lmf->meCRZ_f->SetText("0001");
    lmf->cbLeitResumida->setChecked(true);
    dialogs.QueueFile(path);
    int done = 0;
    QObject::connect(lmf.get(), &TfmLMF::readingDone, [&] { ++done; });
    QTest::mouseClick(lmf->btContinuar, Qt::LeftButton);
    ASSERT_TRUE(WaitWithEvents([&] { return done == 1; }, 30000));
    EXPECT_EQ(dialogs.FileRequests().back().title, "Leitura da Memória Fiscal");
    EXPECT_EQ(LastMessage(), "Arquivo Recebido!");
    auto request = FramesStarting("\x1C\x46\xE9");
    ASSERT_EQ(request.size(), 1u);
    // The screen's fields have four digits but the frame carries six, so "0001" goes out as
    // "000001", twice, after a leading 0 for the summary kind.
    EXPECT_EQ(request[0].substr(3, 13), "0000001000001");  // summary, CRZ 1 to 1
    std::string text = ReadFile(path);
    EXPECT_NE(text.find("_R_E_S_U_M_I_D_A\r\n"), std::string::npos);
    EXPECT_NE(text.find("CRZ:0001"), std::string::npos);
    test::GrabIfAsked(lmf.get(), "fmLMF");
    lmf->hide();
    EXPECT_TRUE(reports->isEnabled());
}

TEST_F(ReadingScreens, DecodingScreenReadsACodeThePrinterPrinted) {
    printer->State([](vprinter::PrinterState& s) { s.ownerCnpj = "12.345.678/0001-95"; });
    // A table of twenty names of 15 characters: the first is "Dinheiro" padded with spaces, the
    // other nineteen are filled with 0xFF. The payment below uses entry 1.
    printer->SetRegister(126, "Dinheiro       " + std::string(19 * 15, '\xFF'));
    ASSERT_TRUE(OpenDocument(false, {}));
    SaleItem item;
    item.taxCode = "17";
    item.quantity = 100;
    item.unitValue = 250;
    item.code = "1";
    item.unit = "un";
    item.oneLine = true;
    item.description = "ARROZ";
    ASSERT_TRUE(SellItem(item));
    // Read while the document is open, then passed to both the totalizing and the payment. The
    // coupon has to be opened, sold, totalized, paid and closed in that order before its digital
    // code can be taken from the tape.
    char kind = ReadDocumentKind("056");
    ASSERT_TRUE(Totalize({}, kind));
    ASSERT_TRUE(AddPayment(1, 250, "", kind));
    ASSERT_TRUE(CloseDocument(false, "", 0, ReadDocumentKind("056")));
    const vprinter::TapeRecord coupon = Tape().back();
    // The code follows this label on the next line. The label has 21 characters and its line break
    // makes 22, the offset used to reach the first group.
    size_t at = coupon.stream.find("AUTENTICACAO DIGITAL:\n");
    ASSERT_NE(at, std::string::npos);
    std::istringstream printed(coupon.stream.substr(at + 22, coupon.stream.find('\n', at + 22)));
    std::vector<std::string> fields;
    // Splits at white space and stops at nine groups, one for each edit box, whatever else follows
    // in the text.
    for (std::string f; printed >> f && fields.size() < 9;) fields.push_back(f);
    ASSERT_EQ(fields.size(), 9u);

    decoder->show();
    for (size_t i = 0; i < 9; ++i) {
        QString field = QString::fromStdString(fields[i]);
        if (i == 4) field = field.toLower();  // typed in lower case, taken in upper case
        // Keys are typed rather than text assigned, so the input goes through the box's own
        // handling of each key, including the change to upper case.
        QTest::keyClicks(decoder->MaskEdits[i], field);
        EXPECT_EQ(decoder->MaskEdits[i]->text(), QString::fromStdString(fields[i]));
    }
    QTest::mouseClick(decoder->btProceder, Qt::LeftButton);
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_EQ(decoder->lbCNPJ->text(), "12.345.678/0001-95");
    EXPECT_EQ(decoder->lbCOO->text().toStdString(), vprinter::Digits(coupon.coo, 6));
    // The printer's time starts with day, month and four-digit year run together; the slashes are
    // put in here to match the first ten characters on the screen.
    const std::string day = vprinter::FormatPrinterTime(coupon.time);
    EXPECT_EQ(decoder->lbDataEmissao->text().left(10).toStdString(),
              day.substr(0, 2) + "/" + day.substr(2, 2) + "/" + day.substr(4, 4));
    test::GrabIfAsked(decoder.get(), "fmAutenticacaoDigital");

    // Any change empties the results; the three refusals.
    decoder->MaskEdits[8]->setText(decoder->MaskEdits[8]->text().left(2));
    EXPECT_TRUE(decoder->lbCNPJ->text().isEmpty());
    // With two of its three characters the last group is incomplete, and the code is refused
    // before its characters are looked at.
    QTest::mouseClick(decoder->btProceder, Qt::LeftButton);
    EXPECT_EQ(LastMessage(), "Entrada de dados inválida!");
    QString last = QString::fromStdString(fields[8]);
    // Now the length is right but G is not a hexadecimal digit, which leads to the second refusal.
    // The group is rebuilt from the printed one because the box has already been shortened.
    decoder->MaskEdits[8]->setText(last.left(2) + "G");
    QTest::mouseClick(decoder->btProceder, Qt::LeftButton);
    EXPECT_EQ(LastMessage(), "Algum caracter inválido na string de entrada!");
    // The last check digit altered: the fifth group written again with it.
    std::string code;
    for (const std::string& f : fields) code += f;
    std::string digits = AuthDigitString(code);
    ASSERT_EQ(digits.size(), 45u);
    // Changes the digit whatever it was and keeps it decimal: 9 becomes 0, any other goes up by
    // one.
    digits[44] = digits[44] == '9' ? '0' : static_cast<char>(digits[44] + 1);
    char group[16];
    // Each group of nine decimal digits is written as eight hexadecimal ones, zero-padded and in
    // upper case: "000000255" would give "000000FF". Digits 36 to 44 are the fifth group, so it
    // goes back at 4 x 8 = 32, and the equal length leaves the rest of the code in place.
    std::snprintf(group, sizeof group, "%08lX", std::stoul(digits.substr(36, 9)));
    code.replace(32, 8, group);
    // Cuts the code back into the nine boxes by their widths. The position moves on by the current
    // width before the index does; the other order would add the next box's width instead.
    for (size_t i = 0, from = 0; i < 9; from += kAuthFieldWidths[i], ++i)
        decoder->MaskEdits[i]->setText(
            QString::fromStdString(code.substr(from, static_cast<size_t>(kAuthFieldWidths[i]))));
    QTest::mouseClick(decoder->btProceder, Qt::LeftButton);
    // Length and characters are valid this time, so it is the check digit alone that brings the
    // third refusal.
    EXPECT_EQ(LastMessage(), "Dados de entrada incorretos!");
    EXPECT_EQ(dialogs.Messages().back().title, "Erro");
}

}  // namespace
}  // namespace orbidex
