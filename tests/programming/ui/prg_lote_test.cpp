// The data editor on the offscreen platform, against the in-process virtual printer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QScreen>
#include <filesystem>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "app/ui/main_window.h"
#include "shell/ui/screen_window.h"
#include "commands/programming.h"
#include "commands/vouchers.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "platform/job_queue.h"
#include "platform/shutdown.h"
#include "programming/editor_record.h"
#include "programming/logo.h"
#include "programming/ui/logo_prepare_window.h"
#include "programming/ui/prg_lote_window.h"
#include "support/bitmaps.h"
#include "support/qt_app.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

// Drives the data editor by its own widgets and checks what comes out: frames at a virtual
// printer, messages and file requests in recorded dialogs, files on disk and cell texts. A test
// connects first if it needs a printer, then opens the editor, fills fields, presses a button and
// waits for the background job before it looks at results. Model, connection and switches live in
// the global application state, which the fixture resets around each test. File dialogs are
// answered from a queue, so the path has to be queued before the click that asks for it.
vprinter::PrinterState InMit(int model, std::string cnpj = {}) {
    vprinter::PrinterState s;
    s.model = model;
    s.mit = true;
    s.ownerCnpj = std::move(cnpj);
    return s;
}

// Turns an expected frame into the string form in which the printer's received frames are kept. A
// builder that returned nothing gives a readable placeholder instead of dereferencing an empty
// optional.
std::string Wire(const std::optional<Frame>& frame) {
    return frame ? std::string(frame->begin(), frame->end()) : std::string("(no frame)");
}

// Reads in binary so that byte counts and CR LF pairs survive. A file that cannot be opened gives
// an empty string, so a missing file shows up as a failed size or content check and not as an
// exception.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Common ground for the tests: clean global state, a scratch folder, recorded dialogs and at most
// one editor with its parent window. The helpers that wait or click go through the editor member,
// so they work only after Open().
class Editor : public ::testing::Test {
  protected:
    // The Qt application has to exist before the first widget. The result of mkdir is ignored
    // because the folder usually remains from the previous test; its files remain too, which is
    // why tests that check for an absent file delete it first.
    void SetUp() override {
        test::Application();
        ResetAppState();
        ResetShutdown();
        App().applicationFolder = ::testing::TempDir();
        folder = ::testing::TempDir() + "prg_lote/";
        ::mkdir(folder.c_str(), 0755);
        SetDialogs(&dialogs);
    }
    // The order matters. The editor goes before its parent, because a Qt parent deletes its
    // children and the unique_ptr would then delete it again. Queued jobs get up to 20 seconds to
    // finish before the port closes under them, and the dialogs are detached while the recorder is
    // still alive.
    void TearDown() override {
        editor.reset();
        owner.reset();
        PrinterJobs().WaitIdle(20000);
        ClosePort();
        SetDialogs(nullptr);
        ResetAppState();
    }
    // Call it before Open(), so that the editor starts with an open port and the model the printer
    // reports. A failed assertion here leaves only this helper, not the test that called it.
    void Connect(test::VirtualPrinter& printer) {
        std::string error;
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false, &error), 0) << error;
        App().connected = true;
        App().PrinterModel = printer.StateCopy().model;
        App().FirmwareVersion = 10400;
    }
    // Falls back to the TR-30 M when the test chose no model, since the editor needs one. It waits
    // for work started by the opening itself, so a frame count taken afterwards holds only what
    // the test causes. Use it once per test: a new owner would destroy the old parent while the
    // editor member still points at its child.
    TfmPrgLote& Open() {
        if (App().PrinterModel == ModelNone) App().PrinterModel = ModelTR30M;
        owner = std::make_unique<QWidget>();
        owner->show();
        editor = std::make_unique<TfmPrgLote>(owner.get());
        editor->show();
        EXPECT_TRUE(Idle());
        return *editor;
    }
    // Runs the event loop while waiting, for up to 30 seconds, because the end of a job reaches
    // the window through events. A plain sleep would leave the editor busy.
    bool Idle() {
        return test::WaitWithEvents([&] { return !editor->Busy(); }, 30000);
    }
    // A disabled button ignores click(), so without the first check a test could go on as if the
    // action had run. Returning only when the editor is idle lets the caller read cells, frames
    // and messages straight away.
    void Click(QPushButton* button) {
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        button->click();
        ASSERT_TRUE(Idle()) << button->objectName().toStdString();
    }
    // The frames the printer received since `from`.
    std::vector<std::string> Since(test::VirtualPrinter& printer, size_t from) {
        // Works on one copy of the list, so both iterators belong to the same vector even if more
        // frames arrive. The min keeps a mark beyond the end from passing the last element; the
        // result is then empty.
        std::vector<std::string> frames = printer.Frames();
        return std::vector<std::string>(frames.begin() + std::min(from, frames.size()),
                                        frames.end());
    }
    // Joins title and text, as in "Aviso: Logotipo enviado!", so that one comparison covers the
    // kind of message, its wording, the order and the number of messages.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.Messages()) texts.push_back(m.title + ": " + m.text);
        return texts;
    }

    // Declared first and therefore destroyed last, after the windows that may still show a
    // message.
    RecordingDialogs dialogs;
    std::string folder;
    // Declared before the editor, so that if the members are destroyed without TearDown() the
    // child still goes before its parent.
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<TfmPrgLote> editor;
};

// A full round trip: values written through the link are read into the pages, saved, cleared and
// imported again. Comparing encoded records at the end covers saved fields that have no check of
// their own.
TEST_F(Editor, ReadsEveryPageAndTheSavedFileImportsBackOnAnotherModel) {
    test::VirtualPrinter printer(InMit(ModelTR30M));
    Connect(printer);
    // The printer's programming, written through the link before the editor opens.
    ASSERT_TRUE(SetTaxRate(5, true, "0500"));
    ASSERT_TRUE(SetTaxRate(1, false, "1800"));
    ASSERT_TRUE(SetPaymentMethodName(2, "Cartão"));
    // Makes method 3 the first bound one, which the grid shows as a block: row 2 reads N, row 3
    // reads V, and the separate field reads "03".
    ASSERT_TRUE(SetFirstBoundPaymentMethod(3));
    ASSERT_TRUE(SetReportName(2, "Conferência"));
    ASSERT_TRUE(SetVoucherName(3, "Troco"));
    ASSERT_TRUE(SetApplicationName("PDV Loja"));
    ASSERT_TRUE(SetStoreIdentification("L01"));
    ASSERT_TRUE(SetIssDiscount(true));
    // The four values come back as separation "03", cutter line "08", cutter on with partial cut
    // for '2', and the early header box checked for '0'. A total cut is '1', as the sending test
    // shows.
    ASSERT_TRUE(SetDocumentOptions(3, 8, '2', '0'));
    ASSERT_TRUE(SetHeaderText(HeaderText{"EMPRESA <N>X</N>", "Fantasia", "Rua 1\r\nCentro"}));
    ASSERT_TRUE(SetOperator("Ana"));
    // '3' comes back as the CP850 choice and '1' as TR03. The sending test covers another pair,
    // '2' and '2', for Abicomp and TR05.
    ASSERT_TRUE(SetEmulation('3', '1'));
    // Drops anything recorded during the setup, so the later check for no messages speaks of the
    // editor alone.
    dialogs.Clear();

    TfmPrgLote& e = Open();
    e.sgAliquotas->SetCell(1, 9, QStringLiteral("12,00%"));  // "Ler Todos" clears first
    Click(e.btLerTodos);
    EXPECT_EQ(e.sgAliquotas->Cell(1, 1), "18,00%");
    EXPECT_EQ(e.sgAliquotas->Cell(2, 1), "    N");
    EXPECT_EQ(e.sgAliquotas->Cell(1, 5), "05,00%");
    EXPECT_EQ(e.sgAliquotas->Cell(2, 5), "    S");
    // "//,//%" is how the grid shows a rate that is not programmed. It replaces the 12,00% typed
    // above, which proves that old cells do not survive a reading.
    EXPECT_EQ(e.sgAliquotas->Cell(1, 9), "//,//%");
    EXPECT_EQ(e.sgFP->Cell(1, 2), "Cartão");
    EXPECT_EQ(e.sgFP->Cell(2, 2), "    N");
    EXPECT_EQ(e.sgFP->Cell(2, 3), "    V");
    EXPECT_EQ(e.mePrimFPVinc->Text(), "03");
    // Report and voucher names come back padded with spaces to 15 characters: "Conferência" has 11
    // letters and gains 4 spaces, "Troco" has 5 and gains 10. Payment names such as "Cartão" above
    // are shown without padding.
    EXPECT_EQ(e.sgRG->Cell(1, 2), "Conferência    ");
    EXPECT_EQ(e.sgCNFNV->Cell(1, 3), "Troco          ");
    EXPECT_EQ(e.edNomeAplicativo1->text(), "PDV Loja");
    EXPECT_EQ(e.edNomeSing->text(), "Real                     ");
    EXPECT_EQ(e.edIdentLoja->text(), "L01");
    EXPECT_TRUE(e.cbDescISSQN->isChecked());
    EXPECT_EQ(e.meSeparacaoDoc->Text(), "03");
    EXPECT_EQ(e.meLinhaAcionGuilhotina->Text(), "08");
    EXPECT_TRUE(e.cbGuilhotina->isChecked());
    EXPECT_TRUE(e.rbGuilhCorteParcial->isChecked());
    // isHidden() looks at the widget's own flag. isVisible() would be false here merely because
    // the widget's page is not the current one.
    EXPECT_FALSE(e.rbGuilhCorteParcial->isHidden());
    EXPECT_TRUE(e.cbClicheAntecip->isChecked());
    EXPECT_EQ(e.edRazao->text(), "EMPRESA <N>X</N>");
    EXPECT_EQ(e.edNomeFantasia->text(), "Fantasia");
    // The address went to the printer with CR LF between its lines, while the text widget holds a
    // single LF. Saving and sending have to turn it back.
    EXPECT_EQ(e.memoEndereco->toPlainText(), "Rua 1\nCentro");
    EXPECT_EQ(e.edOperador->text(), "Ana");
    EXPECT_TRUE(e.rbCP850->isChecked());
    EXPECT_TRUE(e.rbTR03->isChecked());
    EXPECT_TRUE(e.btLerTodos->isEnabled());
    EXPECT_TRUE(e.btLerAliqImpr->isEnabled());
    // The streamed text is evaluated only when the check fails, that is when there is at least one
    // message, so indexing element 0 is valid.
    EXPECT_TRUE(dialogs.Messages().empty()) << Texts()[0];
    for (int i = 0; i < e.PageControl1->count(); ++i) {
        e.PageControl1->setCurrentIndex(i);
        test::GrabIfAsked(&e, QStringLiteral("prg_lote_%1").arg(i + 1));
    }
    e.PageControl1->setCurrentIndex(0);

    const std::string path = folder + "lido.c2k";
    dialogs.QueueFile(path);
    Click(e.btSalvar);
    const std::string saved = ReadFile(path);
    ASSERT_EQ(saved.size(), kConfigRecordSize);
    // The model name takes ten bytes from offset 5, filled up with spaces.
    EXPECT_EQ(saved.substr(5, 10), "TR-30     ");
    // Rates start at offset 16 and take 6 bytes each: a letter, four digits and a semicolon. Rate
    // 5 therefore lies (5 - 1) * 6 = 24 bytes further on, and "S0500;" is 5,00% with the S mark.
    EXPECT_EQ(saved.substr(16 + 24, 6), "S0500;");
    ASSERT_FALSE(dialogs.FileRequests().empty());
    EXPECT_EQ(dialogs.FileRequests().back().title, "Configurações");
    EXPECT_EQ(dialogs.FileRequests().back().filter, "Arquivo de configuração (*.c2k)|*.c2k");
    EXPECT_EQ(dialogs.FileRequests().back().initialFolder, App().applicationFolder + "c2k");

    // Another model: the pages cleared, then the file brings every saved field back.
    App().PrinterModel = ModelTR10;
    Click(e.btLimparTodos);
    EXPECT_EQ(e.sgAliquotas->Cell(1, 5), "//,//%");
    EXPECT_EQ(e.edRazao->text(), "");
    dialogs.QueueFile(path);
    Click(e.btImportar);
    // The model is part of the record, so the contents are encoded for the TR-30 M again although
    // the TR-10 is now selected. With the current model the bytes at offset 5 would differ even
    // after a perfect import.
    EXPECT_EQ(EncodeConfigRecord(RecordFromEditor(e.Contents(), ModelTR30M)), saved);
    EXPECT_EQ(e.sgAliquotas->Cell(2, 5), "    S");
    EXPECT_EQ(e.mePrimFPVinc->Text(), "03");
    EXPECT_EQ(e.memoEndereco->toPlainText(), "Rua 1\nCentro");
    EXPECT_TRUE(dialogs.Messages().empty()) << Texts()[0];
}

TEST_F(Editor, SendsEveryKindOfItem) {
    test::VirtualPrinter printer(InMit(ModelTR30L));
    Connect(printer);
    TfmPrgLote& e = Open();
    size_t mark = printer.Frames().size();
    // Tells whether the frame arrived since the last mark, then moves the mark to the present. A
    // second call for the same action would see nothing, so where several checks need the same
    // traffic the code takes Since() itself. The editor must be idle, or frames arriving between
    // the two reads would be skipped.
    auto sent = [&](const std::optional<Frame>& frame) {
        const std::vector<std::string> frames = Since(printer, mark);
        mark = printer.Frames().size();
        return std::find(frames.begin(), frames.end(), Wire(frame)) != frames.end();
    };

    e.meNumAliq->SetText(QStringLiteral("05"));
    e.cbVincISS->setChecked(true);
    e.meAliq->SetText(QStringLiteral("0500"));
    Click(e.btEviarAliqImpr);
    EXPECT_TRUE(sent(TaxRateFrame(5, true, "0500")));
    EXPECT_EQ(e.sgAliquotas->Cell(1, 5), "05,00%");  // the table read again
    EXPECT_EQ(e.sgAliquotas->Cell(2, 5), "    S");
    EXPECT_EQ(e.meAliq->Text(), "////");

    // An empty rate sends nothing, still reads the table again and resets the field.
    e.meNumAliq->SetText(QStringLiteral("06"));
    Click(e.btEviarAliqImpr);
    // Compares the first three bytes with the start of the tax rate command; other frames are
    // expected because the table is read again. The literal is written in pieces since C is a
    // hexadecimal digit and would otherwise be taken into the escape before it.
    for (const std::string& frame : Since(printer, mark))
        EXPECT_NE(frame.substr(0, 3),
                  "\x1C"
                  "C"
                  "\xCA");
    EXPECT_EQ(e.sgAliquotas->Cell(1, 5), "05,00%");

    e.meNumFP->SetText(QStringLiteral("03"));
    e.meDescFP->setText(QStringLiteral("Cheque"));
    Click(e.btAdicionaFP);
    // Cash alone is not bound (register 133 "01"): the name goes without a first-bound command.
    const std::vector<std::string> payment = Since(printer, mark);
    EXPECT_TRUE(std::find(payment.begin(), payment.end(), Wire(FirstBoundPaymentMethodFrame(2))) ==
                payment.end());
    EXPECT_TRUE(sent(PaymentMethodFrame(3, "Cheque")));
    EXPECT_EQ(e.sgFP->Cell(1, 3), "Cheque");
    EXPECT_EQ(e.meDescFP->text(), "");
    // With every method bound, "02" is made the first bound one before the name.
    printer.With([](vprinter::Engine& engine) { engine.State().options.unboundPayments = 0; });
    e.meNumFP->SetText(QStringLiteral("04"));
    e.meDescFP->setText(QStringLiteral("Vale"));
    Click(e.btAdicionaFP);
    EXPECT_TRUE(sent(FirstBoundPaymentMethodFrame(2)));
    EXPECT_EQ(e.sgFP->Cell(1, 4), "Vale");

    e.meNumRG->SetText(QStringLiteral("02"));
    e.meDescRG->setText(QStringLiteral("Fechamento"));
    Click(e.btEnviarRGImpr);
    EXPECT_TRUE(sent(ReportNameFrame(2, "Fechamento")));
    EXPECT_EQ(e.sgRG->Cell(1, 2), "Fechamento     ");

    e.meNumCNFNV->SetText(QStringLiteral("03"));
    e.meDescCNFNV->setText(QStringLiteral("Troco"));
    Click(e.btEnviarCNFNVImpr);
    EXPECT_TRUE(sent(VoucherNameFrame(3, "Troco")));
    EXPECT_EQ(e.sgCNFNV->Cell(1, 3), "Troco          ");

    e.edNomeAplicativo1->setText(QStringLiteral("Caixa Ação"));
    e.edIdentLoja->setText(QStringLiteral("L1"));
    Click(e.EnviarConfig1Impr);
    const std::vector<std::string> config1 = Since(printer, mark);
    // Looks for each frame separately, so neither the order nor other traffic matters. The
    // currency names were not typed by this test: they are the ones the editor already held.
    for (const auto& frame : {ApplicationNameFrame("Caixa Ação"),
                              CurrencyNamesFrame({"Real", "Reais", "Centavo", "Centavos"}),
                              StoreIdentificationFrame("L1")})
        EXPECT_TRUE(std::find(config1.begin(), config1.end(), Wire(frame)) != config1.end());
    // The frames above were read through Since(), which leaves the mark alone, so it is moved by
    // hand before the next action.
    mark = printer.Frames().size();

    ASSERT_FALSE(e.PanelCalculo->isHidden());  // TR-30 L
    e.rbTruncamento->setChecked(true);
    Click(e.btEnviarCalculo);
    EXPECT_TRUE(sent(CalculationCriterionFrame(true)));

    e.cbDescISSQN->setChecked(true);
    e.cbDecimaisValor->setChecked(true);
    // Set beforehand so that the check after the click has something to prove: sending these
    // options must drop the flag, or programming read earlier would still count as current.
    App().ProgrammingCached = true;
    Click(e.EnviarConfigMIT);
    const std::vector<std::string> mit = Since(printer, mark);
    // Compares the whole list, which fixes the order of the three commands and rules out any
    // further frame.
    EXPECT_EQ(mit, (std::vector<std::string>{Wire(IssDiscountFrame(true)),
                                             Wire(OneLineDescriptionFrame(false)),
                                             Wire(DecimalPrintingFrame(false, true))}));
    EXPECT_FALSE(App().ProgrammingCached);
    mark = printer.Frames().size();

    e.meSeparacaoDoc->SetText(QStringLiteral("02"));
    e.meLinhaAcionGuilhotina->SetText(QStringLiteral("07"));
    // click() and not setChecked(), because only a click emits clicked(). It toggles, so the box
    // must be unchecked at this point for the choice between total and partial cut to appear.
    e.cbGuilhotina->click();
    EXPECT_FALSE(e.rbGuilhCorteTotal->isHidden());
    e.rbGuilhCorteTotal->setChecked(true);
    e.cbClicheAntecip->setChecked(true);
    Click(e.btEnviarConfDOC);
    EXPECT_TRUE(sent(DocumentOptionsFrame(2, 7, '1', '0')));

    e.cbHorarioVerao->setChecked(true);
    Click(e.btEnviarHorarioVerao);
    EXPECT_TRUE(sent(DaylightSavingFrame(true)));
    // The same button again: sent() moved the mark past the first command, so an identical second
    // frame would be noticed.
    Click(e.btEnviarHorarioVerao);  // already in force: nothing more
    EXPECT_FALSE(sent(DaylightSavingFrame(true)));

    e.meNCasasQtdes->setText(QStringLiteral("5"));  // falls back to 3
    e.meNCasasValores->setText(QStringLiteral("3"));
    Click(e.btEnviarDecimais);
    EXPECT_TRUE(sent(DecimalsFrame(3, 3)));
    EXPECT_EQ(e.meNCasasQtdes->text(), "3");

    e.edOperador->setText(QStringLiteral("Operadora 1"));
    Click(e.btEnviarOperador);
    EXPECT_TRUE(sent(OperatorFrame("Operadora 1")));

    e.rbAbicomp->setChecked(true);
    e.rbTR05->setChecked(true);
    Click(e.btEnviarEmulacao);
    EXPECT_TRUE(sent(EmulationFrame('2', '2')));

    e.edRazao->setText(QStringLiteral("Razão <W>Ltda</W>"));
    // The widget's LF has to reach the printer as CR LF, as the expected frame below spells out.
    e.memoEndereco->setPlainText(QStringLiteral("Rua A\nCentro"));
    Click(e.btEnviarClicheImpr);
    EXPECT_TRUE(
        sent(HeaderTextFrame(AssembleHeaderText({"Razão <W>Ltda</W>", "", "Rua A\r\nCentro"}))));

    Click(e.btLX);
    EXPECT_TRUE(sent(PrintXReportFrame()));
    EXPECT_TRUE(e.btSair->isEnabled());

    EXPECT_TRUE(dialogs.Messages().empty()) << Texts()[0];
}

TEST_F(Editor, RefusesWhatThePrinterCannotTakeAndShowsItsErrors) {
    test::VirtualPrinter printer(InMit(ModelTR30M));
    Connect(printer);
    TfmPrgLote& e = Open();
    // All three refusals below are measured against this count: a text that cannot be sent must be
    // caught before a single frame goes out.
    const size_t before = printer.Frames().size();

    // This character lies outside the 16-bit range and takes two units in a QString, so the
    // message must quote the whole character and not half of it.
    e.meDescRG->setText(QStringLiteral("Relatório \U0001F600"));
    Click(e.btEnviarRGImpr);
    e.memoEndereco->setPlainText(QStringLiteral("Rua"));
    Click(e.btEnviarClicheImpr);  // no company name
    // The é passes and the ÿ does not, so the message has to name the offending character and not
    // merely the first accented one.
    e.edRazao->setText(QStringLiteral("Café ÿ"));
    Click(e.btEnviarClicheImpr);
    EXPECT_EQ(printer.Frames().size(), before);
    ASSERT_EQ(dialogs.Messages().size(), 3u);
    EXPECT_EQ(Texts()[0],
              "Erro: O campo \"Descrição\" contém um caractere que a impressora não aceita: "
              "\"\U0001F600\".");
    EXPECT_EQ(Texts()[1], "Erro: Clichê inválido!");
    EXPECT_EQ(
        Texts()[2],
        "Erro: O campo \"Razão Social\" contém um caractere que a impressora não aceita: \"ÿ\".");
    dialogs.Clear();

    // A refused tax rate: the printer's error, no new reading, the field reset.
    printer.Faults([](vprinter::Faults& f) { f.errorFor[202] = "034"; });
    // The printer holds no such rate. If the editor read the table again after the refusal this
    // cell would be overwritten, so its survival shows that no reading took place.
    e.sgAliquotas->SetCell(1, 2, QStringLiteral("03,00%"));
    e.meAliq->SetText(QStringLiteral("0300"));
    Click(e.btEviarAliqImpr);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].title, "Erro");
    EXPECT_NE(dialogs.Messages()[0].text.find("034"), std::string::npos);
    EXPECT_EQ(e.sgAliquotas->Cell(1, 2), "03,00%");
    EXPECT_EQ(e.meAliq->Text(), "////");
}

TEST_F(Editor, GridKeysAndFixedRows) {
    App().PrinterModel = ModelTR30M;
    TfmPrgLote& e = Open();
    e.PageControl1->setCurrentWidget(e.tabAliq);
    // Mind the order of arguments: Qt's setCurrentCell() takes row then column, while Cell() and
    // SetCell() take column then row. Row 3, column 2 here is Cell(2, 3) below.
    e.sgAliquotas->setCurrentCell(3, 2);
    QTest::keyClick(e.sgAliquotas, Qt::Key_S);
    EXPECT_EQ(e.sgAliquotas->Cell(2, 3), "    S");
    QTest::keyClick(e.sgAliquotas, Qt::Key_Space);
    EXPECT_EQ(e.sgAliquotas->Cell(2, 3), "    N");
    QTest::keyClick(e.sgAliquotas, Qt::Key_5);
    EXPECT_EQ(e.sgAliquotas->Cell(2, 3), "    N");
    EXPECT_EQ(e.sgAliquotas->findChild<MaskEdit*>(), nullptr);  // no cell editor opened

    // The rate cell is edited through "00,00%".
    e.sgAliquotas->setCurrentCell(4, 1);
    e.sgAliquotas->editItem(e.sgAliquotas->item(4, 1));
    auto* cellEditor = e.sgAliquotas->findChild<MaskEdit*>();
    ASSERT_NE(cellEditor, nullptr);
    cellEditor->setFocus();
    // The mask already contains the comma and the percent sign, so typing the four digits from
    // position 0 fills it to "07,50%".
    cellEditor->setCursorPosition(0);
    QTest::keyClicks(cellEditor, QStringLiteral("0750"));
    const QModelIndex index = e.sgAliquotas->model()->index(4, 1);
    // Hands the text to the model through the delegate directly, so the result does not depend on
    // a focus change or an Enter key closing the cell editor.
    e.sgAliquotas->itemDelegateForColumn(1)->setModelData(cellEditor, e.sgAliquotas->model(),
                                                          index);
    EXPECT_EQ(e.sgAliquotas->Cell(1, 4), "07,50%");

    // Without "-FP" the bound column does not react; with it the bound block moves.
    e.PageControl1->setCurrentWidget(e.tabFP);
    e.sgFP->setCurrentCell(5, 2);
    QTest::keyClick(e.sgFP, Qt::Key_N);
    EXPECT_EQ(e.sgFP->Cell(2, 5), "    V");
    App().switches.FP = true;
    // V on row 5 makes 5 the first bound method: row 4 and row 5 end up as N and V, and the field
    // follows with "05".
    QTest::keyClick(e.sgFP, Qt::Key_V);
    EXPECT_EQ(e.sgFP->Cell(2, 4), "    N");
    EXPECT_EQ(e.sgFP->Cell(2, 5), "    V");
    EXPECT_EQ(e.mePrimFPVinc->Text(), "05");
    e.sgFP->setCurrentCell(20, 2);
    // N on row 20 does not unbind that row. The block moves so that row 19 reads N, row 20 stays V
    // and the field shows "20".
    QTest::keyClick(e.sgFP, Qt::Key_N);
    EXPECT_EQ(e.sgFP->Cell(2, 19), "    N");
    EXPECT_EQ(e.sgFP->Cell(2, 20), "    V");
    EXPECT_EQ(e.mePrimFPVinc->Text(), "20");

    // Clicks on the fixed entries move to the first free row.
    e.PageControl1->setCurrentWidget(e.tabRG);
    // The click goes to the viewport because visualItemRect() gives viewport coordinates. The page
    // was made current first, so that the grid is laid out and can take the mouse.
    QTest::mouseClick(e.sgRG->viewport(), Qt::LeftButton, {},
                      e.sgRG->visualItemRect(e.sgRG->item(1, 1)).center());
    EXPECT_EQ(e.sgRG->currentRow(), 2);
    e.PageControl1->setCurrentWidget(e.tabCNFNV);
    QTest::mouseClick(e.sgCNFNV->viewport(), Qt::LeftButton, {},
                      e.sgCNFNV->visualItemRect(e.sgCNFNV->item(2, 1)).center());
    EXPECT_EQ(e.sgCNFNV->currentRow(), 3);

    // Field rules.
    e.PageControl1->setCurrentWidget(e.tabConfig2);
    e.meNCasasValores->setText(QStringLiteral("4"));
    // setText() does not emit editingFinished(), so the signal is raised by hand to run the rule.
    // A 4 falls back to 2, whereas 3 is accepted in the sending test.
    emit e.meNCasasValores->editingFinished();
    EXPECT_EQ(e.meNCasasValores->text(), "2");
    // The limit lies between the two values tried: 05 is marked as below the minimum and 06 is
    // not.
    e.meLinhaAcionGuilhotina->SetText(QStringLiteral("05"));
    EXPECT_TRUE(e.meLinhaAcionGuilhotina->property("belowMinimum").toBool());
    e.meLinhaAcionGuilhotina->SetText(QStringLiteral("06"));
    EXPECT_FALSE(e.meLinhaAcionGuilhotina->property("belowMinimum").toBool());
    e.btPadraoConfig2->click();
    EXPECT_EQ(e.meSeparacaoDoc->Text(), "02");

    // The tag buttons write into the header field that last had the focus.
    e.PageControl1->setCurrentWidget(e.TabSheet3);
    // A widget gets its focus event only in an active window, and the events must be processed
    // before the editor can know which field was used last.
    e.activateWindow();
    e.edNomeFantasia->setFocus();
    QApplication::processEvents();
    e.edNomeFantasia->setText(QStringLiteral("Loja"));
    // The first press inserts the opening tag and the second the closing one. click() does not
    // move the focus, so both land in the same field.
    e.btNegrito->click();
    e.btNegrito->click();
    EXPECT_EQ(e.edNomeFantasia->text(), "Loja<N></N>");
    e.btExpandido1L->click();
    EXPECT_EQ(e.edNomeFantasia->text(), "Loja<N></N><W1>");
}

// The captions of the tables stay in view while their rows scroll, and the scroll bar runs
// over the rows that scroll.
TEST_F(Editor, TableCaptionsStayWhileTheRowsScroll) {
    App().PrinterModel = ModelTR30M;
    TfmPrgLote& e = Open();
    struct Case {
        QWidget* page;
        EditorGrid* grid;
        const char* caption;
    } cases[] = {
        {e.tabFP, e.sgFP, "Descrição"},
        {e.tabRG, e.sgRG, "Descrição"},
        {e.tabCNFNV, e.sgCNFNV, "Descrição"},
        {e.tabAliq, e.sgAliquotas, "%"},
    };
    for (const Case& c : cases) {
        e.PageControl1->setCurrentWidget(c.page);
        QApplication::processEvents();
        EditorGrid* grid = c.grid;
        const int rows = grid->rowCount();
        grid->scrollToBottom();
        QApplication::processEvents();
        QHeaderView* header = grid->horizontalHeader();
        EXPECT_TRUE(header->isVisible()) << c.caption;
        EXPECT_EQ(grid->horizontalHeaderItem(1)->text().trimmed(), c.caption);
        // The captions are stored in row 0 as well as in the header. That row stays hidden, or
        // they would appear twice and scroll away with the data.
        EXPECT_TRUE(grid->isRowHidden(0));
        // The last row is in view and the first data row scrolled out (the table is shorter
        // than its rows), the header still above them.
        const QRect last = grid->visualItemRect(grid->item(rows - 1, 1));
        EXPECT_TRUE(grid->viewport()->rect().contains(last.center())) << c.caption;
        EXPECT_GE(header->geometry().bottom(), 0);
        // Header and viewport have coordinates of their own, so both origins are mapped to the
        // grid before they are compared.
        EXPECT_LT(header->mapTo(grid, QPoint(0, 0)).y(), grid->viewport()->mapTo(grid, QPoint(0, 0)).y());
        // The scroll bar stands where the rows shown are: its value is how far, in pixels, the
        // first row went up out of view.
        QScrollBar* bar = grid->verticalScrollBar();
        EXPECT_EQ(bar->value(), bar->maximum()) << c.caption;
        // With the bar at 40, for example, the top of the first data row must lie at -40. A hidden
        // row 0 still counted in the range would break this equality.
        EXPECT_EQ(grid->visualItemRect(grid->item(1, 1)).top(), -bar->value()) << c.caption;
        // A table that fits entirely has a maximum of 0, and its first row rightly stays in view.
        if (bar->maximum() > 0) {
            EXPECT_FALSE(grid->viewport()->rect().contains(
                grid->visualItemRect(grid->item(1, 1)).center())) << c.caption;
        }
        // The captions are still read as cells of row 0.
        EXPECT_EQ(grid->Cell(1, 0).trimmed(), c.caption);
        grid->scrollToTop();
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(grid->visualItemRect(grid->item(1, 1)).top(), 0) << c.caption;
    }
    e.PageControl1->setCurrentWidget(e.tabFP);
    e.resize(e.width(), 420);  // short enough for the payments to scroll
    QApplication::processEvents();
    e.sgFP->scrollToBottom();
    QApplication::processEvents();
    test::GrabIfAsked(&e, "prg_lote_scrolled");
}

// A blank required field is no reason to refuse the save (the file format takes it), but the
// save says so at once, naming where to fix it, rather than "Enviar Dados" later.
TEST_F(Editor, SaveWarnsOfABlankRequiredFieldAndStillWrites) {
    App().PrinterModel = ModelTR30M;
    TfmPrgLote& e = Open();
    struct Case {
        const char* name;
        bool warned;
    } cases[] = {{"", true}, {"                    CAIXA", true}, {"CAIXA", false}};
    for (const Case& c : cases) {
        dialogs.Clear();
        e.edNomeAplicativo1->setText(QString::fromLatin1(c.name));
        const std::string path = folder + "nome.c2k";
        // The rounds share one path, so a file from the round before would satisfy the size check
        // even if this save wrote nothing.
        std::filesystem::remove(path);
        dialogs.QueueFile(path);
        Click(e.btSalvar);
        EXPECT_EQ(ReadFile(path).size(), kConfigRecordSize) << c.name;
        EXPECT_EQ(e.lbResultado->text(), "Arquivo gravado: nome.c2k") << c.name;
        const auto shown = dialogs.Messages();
        if (!c.warned) {
            EXPECT_TRUE(shown.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].title, "Aviso");
        EXPECT_EQ(shown[0].icon, DialogIcon::Warning);
        EXPECT_NE(shown[0].text.find("\"Nome do Programa Aplicativo\""), std::string::npos);
        EXPECT_NE(shown[0].text.find("aba \"Configurações 1\""), std::string::npos);
    }
}

TEST_F(Editor, TrainingUnitKeepsItsFixedHeader) {
    // This owner number alone makes the editor treat the unit as a training one. It is read from
    // the printer while the editor opens, so the port must be connected by then.
    test::VirtualPrinter printer(InMit(ModelTR30M, "11.111.111/1111-11"));
    Connect(printer);
    TfmPrgLote& e = Open();
    EXPECT_EQ(e.OwnerCnpj(), "11.111.111/1111-11");
    e.PageControl1->setCurrentWidget(e.TabSheet3);
    EXPECT_EQ(e.edRazao->text(), "ECF AUTORIZADO EXCLUSIVAMENTE P/ TREIN/DESENV.");
    EXPECT_EQ(e.memoEndereco->toPlainText(), "SEM VALOR FISCAL");
    EXPECT_FALSE(e.edRazao->isEnabled());
    EXPECT_FALSE(e.memoEndereco->isEnabled());
    // Neither clearing the header nor clearing all pages may empty the fixed texts, though both
    // buttons stay usable.
    Click(e.btLimparCliche);
    EXPECT_EQ(e.edRazao->text(), "ECF AUTORIZADO EXCLUSIVAMENTE P/ TREIN/DESENV.");
    Click(e.btLimparTodos);
    EXPECT_EQ(e.memoEndereco->toPlainText(), "SEM VALOR FISCAL");
}

TEST_F(Editor, RefusedImportAndFailedSaveSayWhyAndChangeNothing) {
    App().PrinterModel = ModelVEGA1;
    TfmPrgLote& e = Open();
    e.sgAliquotas->SetCell(1, 2, QStringLiteral("09,00%"));
    e.edRazao->setText(QStringLiteral("Empresa"));
    e.memoEndereco->setPlainText(QStringLiteral("Rua"));

    const std::string shortFile = folder + "curto.c2k";
    // The temporary stream is closed at the end of the statement, so all 1000 bytes are on disk
    // before the import reads them.
    std::ofstream(shortFile, std::ios::binary) << std::string(1000, ' ');
    dialogs.QueueFile(shortFile);
    e.btImportar->click();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].title, "Erro");
    EXPECT_EQ(dialogs.Messages()[0].text, "Arquivo de configuração inválido!\r\n" + shortFile +
                                              ": 1000 bytes (1582 esperados)");
    EXPECT_EQ(e.sgAliquotas->Cell(1, 2), "09,00%");
    EXPECT_EQ(e.edRazao->text(), "Empresa");

    // A folder that cannot hold the file: the system's reason, no file.
    dialogs.Clear();
    // The path uses a regular file as if it were a folder, so opening it fails whatever the user's
    // rights are. The file itself is checked afterwards for its old contents.
    dialogs.QueueFile(shortFile + "/novo.c2k");
    e.btSalvar->click();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    // rfind() from position 0 tests for a prefix. What follows is the system's own reason, whose
    // wording the test leaves open.
    EXPECT_EQ(dialogs.Messages()[0].text.rfind("Erro ao gravar arquivo!\r\n" + shortFile, 0), 0u)
        << dialogs.Messages()[0].text;
    EXPECT_EQ(ReadFile(shortFile), std::string(1000, ' '));

    // A text Windows-1252 cannot hold is refused before anything is written.
    dialogs.Clear();
    const std::string good = folder + "bom.c2k";
    ::unlink(good.c_str());
    e.edNomeFantasia->setText(QStringLiteral("Loja \u4E2D"));
    dialogs.QueueFile(good);
    e.btSalvar->click();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_NE(dialogs.Messages()[0].text.find("Nome Fantasia"), std::string::npos);
    struct stat st {};
    EXPECT_NE(::stat(good.c_str(), &st), 0);
}

TEST_F(Editor, LogoUploadAndReadBack) {
    test::VirtualPrinter printer(InMit(ModelTR30M));
    Connect(printer);
    TfmPrgLote& e = Open();
    e.PageControl1->setCurrentWidget(e.TabSheet3);

    // Nothing on the printer yet: its message, and no file left behind.
    const std::string back = folder + "lido.bmp";
    ::unlink(back.c_str());
    dialogs.QueueFile(back);
    Click(e.btLerLogotipo);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Aviso: Impressora não possui logotipo."});
    struct stat st {};
    EXPECT_NE(::stat(back.c_str(), &st), 0);
    dialogs.Clear();

    test::BmpShape shape;
    shape.width = 16;
    shape.height = 4;
    // Gives the bytes differing values, for instance 2 * 16 + 1 = 33 for row 2, index 1, so rows
    // or bytes sent in the wrong order would not match.
    shape.pixel = [](size_t r, size_t i) { return static_cast<uint8_t>(r * 16 + i); };
    const std::string bmp = folder + "logo.bmp";
    std::ofstream(bmp, std::ios::binary) << test::MakeBmp(shape);
    dialogs.QueueFile(bmp);
    e.btLogotipo->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Aviso: Logotipo enviado!"});
    EXPECT_FALSE(e.lbMSG->isVisible());
    EXPECT_TRUE(e.btLogotipo->isEnabled());
    std::string stream;
    // The expected stream comes from the same converter on the same bytes. This checks that the
    // editor passes the right file and arguments and that the data arrives whole, not the
    // conversion itself.
    ASSERT_EQ(ConvertBitmapBytes(test::MakeBmp(shape), false, 0, stream).error, 0);
    std::vector<std::string> frames = printer.Frames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), stream), frames.end());
    dialogs.Clear();

    // "Enviar BMP": promotional bitmap 3.
    test::BmpShape promo;
    promo.width = 576;
    promo.height = 2;
    const std::string promoFile = folder + "promo.bmp";
    std::ofstream(promoFile, std::ios::binary) << test::MakeBmp(promo);
    e.PageControl1->setCurrentWidget(e.tabConfig1);
    e.meNumBmpPromo->setText(QStringLiteral("3"));
    dialogs.QueueFile(promoFile);
    e.btEnviarBmpPromo->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Aviso: Logotipo enviado!"});
    ASSERT_EQ(ConvertBitmapBytes(test::MakeBmp(promo), true, 3, stream).error, 0);
    // Bitmap number 3 travels as the two digits "03". They stand in a literal of their own,
    // because they would otherwise be read as part of the hexadecimal escape.
    EXPECT_EQ(stream.substr(0, 5),
              "\x1C"
              "C\xD8"
              "03");
    frames = printer.Frames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), stream), frames.end());
    e.PageControl1->setCurrentWidget(e.TabSheet3);
    dialogs.Clear();

    dialogs.QueueFile(back);
    Click(e.btLerLogotipo);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Aviso: Logotipo recebido!"});
    EXPECT_EQ(ReadFile(back).substr(0, 2), "BM");
    dialogs.Clear();

    // A bitmap of the wrong size, a directory and an empty file each say why; nothing is sent.
    shape.width = 577;
    std::ofstream(bmp, std::ios::binary | std::ios::trunc) << test::MakeBmp(shape);
    const std::string empty = folder + "vazio.bmp";
    std::ofstream(empty, std::ios::binary | std::ios::trunc).flush();
    const std::string directory = folder + "pasta.bmp";
    ::mkdir(directory.c_str(), 0755);
    const std::string huge = folder + "enorme.bmp";  // 1 GB, sparse
    std::ofstream(huge, std::ios::binary | std::ios::trunc).flush();
    // Extends the empty file to 1 << 30 = 1073741824 bytes without writing them, so the refusal of
    // an oversized file costs neither time nor disk space.
    ASSERT_EQ(::truncate(huge.c_str(), 1L << 30), 0);
    const size_t before = printer.Frames().size();
    // The order of this list is the order of the four messages compared below by index.
    for (const std::string& path : {bmp, directory, empty, huge}) {
        dialogs.QueueFile(path);
        e.btLogotipo->click();
        ASSERT_TRUE(Idle());
    }
    ::unlink(huge.c_str());
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].rfind("Erro: Tamanho de pixels inválido para logotipo LATERAL!", 0), 0u)
        << texts[0];
    EXPECT_EQ(texts[1].rfind("Erro: Erro ao ler arquivo!\r\n" + directory + ": ", 0), 0u)
        << texts[1];
    EXPECT_EQ(texts[2], "Erro: Arquivo não é do tipo BMP!");
    EXPECT_EQ(texts[3].rfind("Erro: Erro ao ler arquivo!\r\n" + huge + ": ", 0), 0u) << texts[3];
    // Only the MIT checks (GS 6) went out.
    for (const std::string& frame : Since(printer, before)) EXPECT_EQ(frame[0], '\x1D');
}

TEST_F(Editor, OpensFromTheMainWindowWhileAModelIsSet) {
    // (CreateWindows would stop the shared job queue when its windows go: built by hand.)
    TfmMain main;
    main.show();
    // Built here and not through Open(), so the fixture's editor pointer stays null and Click()
    // and Idle() must not be used in this test. Declared after the main window, it is also
    // destroyed before it.
    TfmPrgLote e(&main);
    main.SetScreen(Screen::PrgLote, &e);
    App().PrinterModel = ModelNone;
    main.btProgLote->click();
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string("Aviso: ") + kNoModelText});
    dialogs.Clear();

    App().PrinterModel = ModelVEGA3;  // off-line, a model chosen
    main.btProgLote->click();
    ASSERT_TRUE(e.isVisible());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(e.windowTitle(), "Parâmetros de Iniciação da Impressora");
    // 63 above and 10 right of the main window, moved the least needed to lie on the screen.
    const QRect available = e.screen()->availableGeometry();
    // Computes the expected corner with the same fitting function, because the wished position, 63
    // pixels above the main window, can lie off the screen.
    EXPECT_EQ(e.frameGeometry().topLeft(),
              FitFrame(main.frameGeometry().topLeft() + QPoint(10, -63), e.frameGeometry().size(),
                       available)
                  .topLeft());
    EXPECT_TRUE(available.contains(e.frameGeometry()));
    EXPECT_EQ(e.meLinhaAcionGuilhotina->Text(), "06");
    EXPECT_FALSE(e.btPrograma1aFPVinc->isEnabled());  // no "-FP"
    EXPECT_TRUE(e.PanelCalculo->isHidden());
    // A new editor saves what "orbidexctl c2k new" writes.
    const std::string fresh = folder + "novo.c2k";
    dialogs.QueueFile(fresh);
    e.btSalvar->click();
    EXPECT_EQ(ReadFile(fresh),
              EncodeConfigRecord(RecordFromEditor(FreshEditorContents(ModelVEGA3), ModelVEGA3)));
    // A new editor has no application name yet: written, and warned of.
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("Nome do Programa Aplicativo"), std::string::npos);
    dialogs.Clear();
    e.edNomeAplicativo1->setText(QStringLiteral("Mantido"));
    e.btSair->click();
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(main.isEnabled());
    main.btProgLote->click();
    EXPECT_EQ(e.edNomeAplicativo1->text(), "Mantido");  // contents survive hiding
    // Without a printer every printer action says so and does nothing else.
    e.btLerTodos->click();
    e.btEnviarClicheImpr->click();
    // Both answers are there right after the clicks, with no waiting: without a printer no job is
    // started, as the check on Busy() confirms.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Erro: Não existe impressora!",
                                                 "Erro: Não existe impressora!"}));
    EXPECT_FALSE(e.Busy());
    e.btSair->click();
}


// "Preparar Logotipo..." on the header page and beside the promotional bitmap: a PNG, an
// ImageMagick bitmap and an SVG become bitmaps that "Enviar Logotipo" and "Enviar BMP" upload.
TEST_F(Editor, PreparedPicturesAreUploaded) {
    test::VirtualPrinter printer(InMit(ModelTR30M));
    Connect(printer);
    TfmPrgLote& e = Open();
    // Searches for the visible preparation window each time, since one closed in an earlier round
    // may still exist as a hidden child. A null result doubles as the sign that the window has
    // closed.
    const auto prepared = [&]() -> TfmPreparaLogotipo* {
        for (auto* screen : e.findChildren<TfmPreparaLogotipo*>())
            if (screen->isVisible()) return screen;
        return nullptr;
    };
    struct Case {
        const char* picture;
        bool promo;
        bool side;
    } cases[] = {{"logo.png", false, false},
                 {"logo_imagemagick.bmp", false, true},
                 {"logo.svg", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        dialogs.Clear();
        e.PageControl1->setCurrentWidget(c.promo ? e.tabConfig1 : e.TabSheet3);
        if (c.promo) e.meNumBmpPromo->setText(QStringLiteral("2"));
        test::GrabIfAsked(&e, QStringLiteral("editor_prepare_") + (c.promo ? "promo" : "header"));
        (c.promo ? e.btPrepararPromo : e.btPrepararLogo)->click();
        TfmPreparaLogotipo* screen = prepared();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->rbPromo->isChecked(), c.promo);
        if (c.promo) EXPECT_EQ(screen->seNumPromo->value(), 2);
        if (c.side) screen->rbLateral->click();
        // Loads the picture directly, so no file dialog opens here and the next queued path goes
        // to the save.
        ASSERT_TRUE(screen->LoadPicture(QStringLiteral(ORBIDEX_TEST_DATA "/logo/") + c.picture));
        const std::string file = folder + "preparado.bmp";
        dialogs.QueueFile(file);
        QTest::mouseClick(screen->btSalvar, Qt::LeftButton);
        ASSERT_TRUE(test::WaitWithEvents([&] { return prepared() == nullptr; }));

        // The same path is queued a second time because each dialog uses up one answer: the first
        // named the file to write, this one names the file to upload.
        dialogs.QueueFile(file);
        (c.promo ? e.btEnviarBmpPromo : e.btLogotipo)->click();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(Texts(),
                  (std::vector<std::string>{"Aviso: Logotipo salvo!", "Aviso: Logotipo enviado!"}));
        std::string stream;
        // Converts the file as it was saved, so the frame must match the prepared bitmap and not
        // the source picture. The 2 is the promotional number set above; the header cases pass it
        // too and still have to match.
        ASSERT_EQ(ConvertBitmapBytes(ReadFile(file), c.promo, 2, stream).error, 0);
        const std::vector<std::string> frames = printer.Frames();
        EXPECT_NE(std::find(frames.begin(), frames.end(), stream), frames.end());
    }
}

}  // namespace
}  // namespace orbidex
