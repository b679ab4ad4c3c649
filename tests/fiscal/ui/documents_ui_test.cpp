// The document screens on the offscreen platform against the virtual printer: the
// credit/debit voucher, management report with barcode, withdrawal and supply,
// non-fiscal registration, authentication, cheques and the sensor test.
#include <gtest/gtest.h>

#include <filesystem>

#include <QTest>

#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "app/ui/application.h"
#include "shell/ui/screen_registry.h"
#include "commands/fiscal.h"
#include "fiscal/console_tables.h"
#include "fiscal/ui/autenticacao_window.h"
#include "fiscal/ui/barcode_window.h"
#include "fiscal/ui/ccd_window.h"
#include "fiscal/ui/cheques_window.h"
#include "fiscal/ui/cnfnv_window.h"
#include "fiscal/ui/rg_window.h"
#include "fiscal/ui/sangria_window.h"
#include "fiscal/ui/sensores_window.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/shutdown.h"
#include "support/qt_app.h"
#include "support/virtual_printer.h"
#include "vprinter/module_cheque.h"
#include "vprinter/module_fiscal.h"

namespace orbidex {
namespace {

using vprinter::Engine;

// Builds a printer state that keeps the engine's defaults except for model and firmware. Firmware
// is a plain integer: 10200 is used further down as a version before 01.03.00, so the default
// 10400 reads as 01.04.00.
vprinter::PrinterState Model(int model, int firmware = 10400) {
    vprinter::PrinterState state;
    state.model = model;
    state.firmware = firmware;
    return state;
}

// Payment methods "Dinheiro" and "Cartao" (register "126").
std::string PaymentNames() {
    // Names sit in slots of 15 bytes, padded with spaces, and unused slots are filled with 0xFF: 2
    // names + 18 empty slots = 20 slots, 300 bytes. A name's position is its payment number, so
    // "Cartao" is method 2.
    return "Dinheiro       Cartao         " + std::string(18 * 15, '\xFF');
}

// Resets the global application state, shutdown state, dialogs and console tables around each
// test, so tests can run in any order. A test creates its own virtual printer and calls Connect,
// works a screen through its public widgets, then checks the frames the printer received, its tape
// and the recorded dialogs.
class DocumentScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        test::Application();
        ResetAppState();
        ResetShutdown();
        App().applicationFolder = ::testing::TempDir();
        SetDialogs(&dialogs);
        Tables() = ConsoleTables{};
    }
    // The test body's locals, screens and virtual printer included, are already destroyed when
    // this runs. The dialogs pointer is cleared here because it refers to a member that dies with
    // the fixture.
    void TearDown() override {
        ClosePort();
        SetDialogs(nullptr);
        Tables() = ConsoleTables{};
        ResetAppState();
    }
    // Opens the port and writes the detection results straight into the application state. The
    // model given here is what the application believes; the printer's own comes from its
    // constructor, so a VEGA3 test names it in both places. A failed assertion returns from this
    // helper and not from the test.
    void Connect(test::VirtualPrinter& printer, int model, int firmware = 10400) {
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false), 0);
        App().connected = true;
        App().PrinterModel = model;
        App().FirmwareVersion = firmware;
    }
    // Returns copies of the received frames that start with the given command bytes, in the order
    // Frames() lists them, so back() is the last one. A literal prefix must not contain a NUL,
    // since string_view would stop there.
    static std::vector<std::string> Frames(test::VirtualPrinter& printer, std::string_view prefix) {
        std::vector<std::string> found;
        for (const std::string& f : printer.Frames())
            if (f.compare(0, prefix.size(), prefix) == 0) found.push_back(f);
        return found;
    }
    // Copies the type numbers out inside the callback, so the result holds no reference into the
    // engine's tape.
    static std::vector<int> TapeTypes(test::VirtualPrinter& printer) {
        return printer.With([](Engine& e) {
            std::vector<int> types;
            for (const auto& r : vprinter::FindFiscalModule(e)->Tape()) types.push_back(r.type);
            return types;
        });
    }
    // Qt ignores click() on a disabled button without a word, so the state is asserted first and
    // the button's object name is printed on failure.
    static void Click(QPushButton* button) {
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        button->click();
    }
    // For screens whose work goes on after the click returns. It relies on Working() being true as
    // soon as the click handler is done, because the wait ends at the first moment it is false.
    // Events must keep running meanwhile for the result to reach the screen.
    template <class Screen>
    static void ClickAndWait(Screen* screen, QPushButton* button) {
        Click(button);
        ASSERT_TRUE(test::WaitWithEvents([&] { return !screen->Working(); }, 30000));
    }
    // Lists the text of every recorded dialog, whatever its kind. Messages pile up through a test
    // until dialogs.Clear(), so comparing with a one-element vector also shows that nothing else
    // was reported.
    std::vector<std::string> Errors() {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.Messages()) texts.push_back(m.text);
        return texts;
    }

    RecordingDialogs dialogs;
    // Stands in for the fiscal console, the document screens' owner.
    std::unique_ptr<QWidget> consoleWindow;
    // Member initialisers run before SetUp, and a QWidget needs an existing QApplication, hence
    // the call to test::Application() before the comma. This member must stay declared after
    // consoleWindow, which its initialiser assigns.
    QWidget& console = *(consoleWindow = (test::Application(), std::make_unique<QWidget>()));
};

// Document numbers follow the order of issue: the coupon takes 000001, the voucher 000002, the two
// copies 000003 and 000004, and the reversal 000005. The expectations on the COO fields and on the
// tape rest on that sequence.
TEST_F(DocumentScreens, CreditDebitVoucherWithTwoCopiesAndItsReversal) {
    test::VirtualPrinter printer;
    printer.SetRegister(126, PaymentNames());
    Connect(printer, ModelTR30M);
    // Filled by hand because no console runs here. "02" must agree with the position of "Cartao"
    // in register 126 and with the method number passed to AddPayment.
    Tables().linkedMethods = {{"Cartao", "02"}};
    // A coupon paid by card, as the console would leave it.
    ASSERT_TRUE(OpenDocument(false, {}));
    // The unit value of 15000 is used again as the payment and as the value typed into the
    // voucher, so the three must change together.
    SaleItem tv;
    tv.quantity = 100;
    tv.unitValue = 15000;
    tv.taxCode = "17";
    tv.code = "123";
    tv.unit = "un";
    tv.oneLine = true;
    tv.description = "TV";
    ASSERT_TRUE(SellItem(tv));
    ASSERT_TRUE(Totalize({}, '1'));
    ASSERT_TRUE(AddPayment(2, 15000, "", '1'));
    ASSERT_TRUE(CloseDocument(false, "", 0, '1'));

    TfmCCD ccd(&console);
    ccd.show();
    EXPECT_FALSE(console.isEnabled());
    EXPECT_EQ(ccd.PageControl->currentWidget(), ccd.tabEmissao);
    EXPECT_EQ(ccd.meCOO->Text(), QStringLiteral("000001"));
    EXPECT_TRUE(ccd.cbBmpPromo->isEnabled());
    EXPECT_FALSE(ccd.meNumBmpPromo->isEnabled());
    ccd.cbFPV->setCurrentIndex(0);
    ccd.meParcelas->SetText(QStringLiteral("03"));
    // Key events go through the field's own editing, unlike SetText. The digits enter from the
    // right into a field of 12, so 15000 reads 000000015000.
    QTest::keyClicks(ccd.meValor, QStringLiteral("15000"));
    EXPECT_EQ(ccd.meValor->Text(), QStringLiteral("000000015000"));
    ClickAndWait(&ccd, ccd.btProceder);
    EXPECT_EQ(App().LastVoucherCoo, "000002");
    ccd.memoTexto->setPlainText(QStringLiteral("VIA DO CLIENTE\nParcela 1"));
    ClickAndWait(&ccd, ccd.btEnviarTexto);
    const std::string text = Frames(printer, "\x1C\x46\xD5").back();  // FS F 213
    // Skips the three command bytes and leaves out the frame's last byte. The 31 bytes are 3 NULs
    // + 14 + CR LF + 9 + CR LF + 0xFF: line feeds from the text box become CR LF, and the last
    // line gets one too. The length is explicit because the literal starts with NULs.
    EXPECT_EQ(text.substr(3, text.size() - 4),
              std::string("\0\0\0VIA DO CLIENTE\r\nParcela 1\r\n\xFF", 31));
    ClickAndWait(&ccd, ccd.btFinalizaCCD);

    // Two further instalments from the second tab, the consumer typed on the first.
    ccd.edNome->setText(QStringLiteral("José"));
    // setText() does not raise editingFinished, which normally comes from Enter or loss of focus.
    // The signal is emitted by hand so that the name is copied to the second tab.
    emit ccd.edNome->editingFinished();
    EXPECT_EQ(ccd.edNome2->text(), QStringLiteral("José"));
    ccd.PageControl->setCurrentWidget(ccd.tabDemaisVias);
    // A copy is a document of its own and is closed before the next one is issued. With the first
    // voucher, the two copies make up the three instalments entered above.
    for (int copy = 0; copy < 2; ++copy) {
        ClickAndWait(&ccd, ccd.btEmitirViaAdicional);
        ClickAndWait(&ccd, ccd.btFechaCCDAdicional);
    }
    EXPECT_EQ(Frames(printer, "\x1C\x46\xD7").size(), 2u);  // FS F 215

    // The reversal carries the second tab's consumer when the first tab's box is ticked.
    ccd.cbDadosConsumidor1->setChecked(true);
    ccd.PageControl->setCurrentWidget(ccd.tabOutros);
    // The field offers the voucher itself and not the copies issued after it.
    EXPECT_EQ(ccd.meCOOEst->Text(), QStringLiteral("000002"));
    ClickAndWait(&ccd, ccd.btEstorno);
    const auto reversal = Frames(printer, "\x1C\x46\xDA");  // FS F 218
    ASSERT_EQ(reversal.size(), 1u);
    // 0xFF ends the COO field and the consumer's name follows in Latin-1, where é is the single
    // byte E9.
    EXPECT_NE(reversal[0].find("000002\xFFJos\xE9"), std::string::npos);
    EXPECT_EQ(App().LastVoucherCoo, "000005");
    // Three of these closings come from the finish buttons pressed above. The fourth belongs to
    // the reversal, which btEstorno opens and closes in one step.
    EXPECT_EQ(Frames(printer, "\x1C\x46\xD6").size(), 4u);  // FS F 214 after each document
    EXPECT_EQ(TapeTypes(printer),
              (std::vector<int>{vprinter::DocCoupon, vprinter::DocVoucher, vprinter::DocVoucherCopy,
                                vprinter::DocVoucherCopy, vprinter::DocVoucherReversal}));
    // The streamed part is evaluated only when the expectation fails, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(dialogs.Messages().empty()) << Errors().front();
    test::GrabIfAsked(&ccd, "fmCCD");
    ccd.PageControl->setCurrentWidget(ccd.tabEmissao);
    test::GrabIfAsked(&ccd, "fmCCD_emissao");
    ccd.btSair->click();
    EXPECT_TRUE(console.isEnabled());
}

TEST_F(DocumentScreens, ManagementReportWithLongTextAndBarcode) {
    test::VirtualPrinter printer;
    Connect(printer, ModelTR30M);
    Tables().reports = {{"RELATORIO", "01"}, {"CONFERENCIA", "02"}};
    TfmRG rg(&console);
    TfmBarcode barcode(&console);
    // Neither screen is handed a pointer to the other; the report screen's barcode button reaches
    // this one through the registry.
    RegisterScreen(&barcode);
    rg.show();
    EXPECT_EQ(rg.cbRG->currentIndex(), 0);
    ClickAndWait(&rg, rg.btProceder);
    EXPECT_EQ(App().LastDocumentCoo, "000001");

    // An empty text box sends nothing.
    const size_t before = printer.Frames().size();
    // A plain click, since no work is expected to start. Working() is checked at once and the
    // frame count shows that nothing went out.
    rg.btEnviarTexto->click();
    EXPECT_FALSE(rg.Working());
    EXPECT_EQ(printer.Frames().size(), before);

    QStringList lines;
    // Fifty lines of 30 or 31 characters come to 1540 before line ends, more than one text frame
    // carries. The accented letter also checks the conversion to Latin-1, where ó is F3.
    for (int i = 0; i < 50; ++i) lines << QStringLiteral("Linha %1 do relatório gerencial").arg(i);
    rg.memoTexto->setPlainText(lines.join('\n'));
    ClickAndWait(&rg, rg.btEnviarTexto);
    const auto texts = Frames(printer, "\x1C\x46\xE7");
    ASSERT_EQ(texts.size(), 2u);  // split at a line boundary
    EXPECT_NE(texts[1].find("Linha 49 do relat\xF3rio"), std::string::npos);

    Click(rg.btBarCode);
    ASSERT_TRUE(barcode.isVisible());
    EXPECT_FALSE(rg.isEnabled());
    barcode.symbologies->button(1)->click();  // EAN-8
    // EAN-8 takes 7 data digits, the eighth being the check digit. Choosing a symbology replaces
    // the data with a default of the right length.
    EXPECT_EQ(barcode.meString->Text(), QStringLiteral("0000000"));
    // Six digits are one short, so the screen reports the length and sends no frame: the count of
    // text frames stays at the two from the long report.
    barcode.meString->SetText(QStringLiteral("123456"));
    barcode.btEnviar->click();
    EXPECT_EQ(Errors(), std::vector<std::string>{"Tamanho deve ser de 7 caracteres!"});
    EXPECT_EQ(Frames(printer, "\x1C\x46\xE7").size(), 2u);
    // Ticking the vertical box brings the height of 150 down to 80 without editingFinished being
    // raised. The 80 remains after the box is unticked and appears as 080 in the frame checked
    // below.
    barcode.edAltura->setText(QStringLiteral("150"));
    barcode.cbBarcodeVert->click();
    EXPECT_EQ(barcode.edAltura->text(), QStringLiteral("80"));
    EXPECT_TRUE(barcode.MemoTextoVert->isEnabled());
    barcode.cbBarcodeVert->click();
    barcode.edLargura->setText(QStringLiteral("9"));
    emit barcode.edLargura->editingFinished();
    EXPECT_EQ(barcode.edLargura->text(), QStringLiteral("5"));
    barcode.symbologies->button(0)->click();  // EAN-13 and its default data
    ClickAndWait(&barcode, barcode.btEnviar);
    // The literal is split because "b" is a hexadecimal digit: written together, the escape would
    // run on and take it in.
    const auto withBarcode = Frames(printer,
                                    "\x1C\x46\xE7\x1B"
                                    "b");
    ASSERT_EQ(withBarcode.size(), 1u);
    // Skips FS F E7 and ESC. After the leading "b01" come the corrected width 5 and height 080,
    // and the data ends with the twelve default digits 789000000001. The explicit length keeps the
    // NUL in the expected string.
    EXPECT_EQ(withBarcode[0].substr(4, 21), std::string("b015080"
                                                        "1789000000001\0\n",
                                                        21));
    test::GrabIfAsked(&barcode, "fmBarcode");
    barcode.btSair->click();
    EXPECT_TRUE(rg.isEnabled());
    ClickAndWait(&rg, rg.btFinalizaRG);
    // The text frames and the barcode all belong to the one report opened by btProceder, so the
    // tape shows a single document.
    EXPECT_EQ(TapeTypes(printer), std::vector<int>{vprinter::DocManagementReport});
    test::GrabIfAsked(&rg, "fmRG");
}

TEST_F(DocumentScreens, WithdrawalAndSupply) {
    test::VirtualPrinter printer;
    Connect(printer, ModelTR30M);
    TfmSangria sangria(&console);
    sangria.show();
    QTest::keyClicks(sangria.meValor, QStringLiteral("2500"));
    // Text typed while "Texto Livre" was ticked is not sent once it is unticked.
    sangria.cbTexto->setChecked(true);
    sangria.memoTexto->setPlainText(QStringLiteral("troco"));
    sangria.cbTexto->setChecked(false);
    EXPECT_FALSE(sangria.memoTexto->isEnabled());
    ClickAndWait(&sangria, sangria.btProceder);
    const auto withdrawal = Frames(printer, "\x1C\x46\xE3");
    ASSERT_EQ(withdrawal.size(), 1u);
    // The first 15 bytes are 3 of command, the value 2500 as 11 digits, and the 0xFF that ends it.
    EXPECT_EQ(withdrawal[0].substr(0, 15),
              "\x1C\x46\xE3"
              "00000002500\xFF");

    sangria.rbSuprimento->setChecked(true);
    sangria.cbTexto->setChecked(true);
    sangria.memoTexto->setPlainText(QString(700, QLatin1Char('x')));
    // The text box itself cuts 700 characters to 619. The CR LF added on sending would make 621,
    // so the text is cut again to 619 bytes before it goes into the frame.
    EXPECT_EQ(sangria.memoTexto->toPlainText().size(), 619);
    ClickAndWait(&sangria, sangria.btProceder);
    const auto supply = Frames(printer, "\x1C\x46\xEC");
    ASSERT_EQ(supply.size(), 1u);
    EXPECT_EQ(supply[0].size(), 16u + 619u);  // cut to 619 bytes (the CR LF of the line too)
    EXPECT_EQ(TapeTypes(printer), (std::vector<int>{vprinter::DocWithdrawal, vprinter::DocSupply}));
    EXPECT_TRUE(sangria.isVisible());  // stays open for more
    test::GrabIfAsked(&sangria, "fmSangria");
}

TEST_F(DocumentScreens, NonFiscalRegistration) {
    test::VirtualPrinter printer;
    // Same layout as the payment names: 3 names + 17 empty slots of 15 bytes. "Recarga" is third,
    // which gives the index "03" entered in the console table.
    printer.SetRegister(
        127, "Sangria        Suprimento     Recarga        " + std::string(17 * 15, '\xFF'));
    TfmCNFNV cnfnv(&console);
    Tables().nonFiscal = {{"Recarga", "03"}};
    cnfnv.show();
    // Pressed before Connect, so the screen must refuse for want of a printer. The message is
    // cleared afterwards because the test later expects an empty list.
    cnfnv.btProceder->click();
    EXPECT_EQ(Errors(), std::vector<std::string>{"Não existe impressora!"});
    dialogs.Clear();

    Connect(printer, ModelTR30M);
    ASSERT_TRUE(OpenDocument(true, {}));
    cnfnv.cbCNFNV->setCurrentIndex(0);
    QTest::keyClicks(cnfnv.meValor, QStringLiteral("1000"));
    cnfnv.rbDesconto->setChecked(true);
    EXPECT_TRUE(cnfnv.meAcresDesc->isEnabled());
    EXPECT_TRUE(cnfnv.rbPorcentagem->isVisible());
    cnfnv.rbPorcentagem->setChecked(true);
    QTest::keyClicks(cnfnv.meAcresDesc, QStringLiteral("1000"));
    // The 19 characters are the index "03", the value 00000001000 in 11 digits, D for discount, P
    // for percentage, and 1000 as typed.
    EXPECT_EQ(cnfnv.Registration().Record().substr(0, 19), "0300000001000DP1000");
    ClickAndWait(&cnfnv, cnfnv.btProceder);
    EXPECT_EQ(Frames(printer, "\x1C\x46\xDC").size(), 1u);  // FS F 220
    EXPECT_TRUE(dialogs.Messages().empty()) << Errors().front();
    test::GrabIfAsked(&cnfnv, "fmCNFNV");
    cnfnv.btLimparClick();
    EXPECT_EQ(cnfnv.cbCNFNV->currentIndex(), -1);
    EXPECT_EQ(cnfnv.meValor->Text(), QStringLiteral("00000000000"));
}

TEST_F(DocumentScreens, AuthenticationCompletedAndCancelled) {
    test::VirtualPrinter printer{Model(ModelVEGA3)};
    Connect(printer, ModelVEGA3);
    TfmAutenticacao auth(&console);
    auth.show();
    EXPECT_EQ(auth.windowTitle(), QStringLiteral("Autenticação"));  // not "fmAutenticacao"
    EXPECT_TRUE(auth.rbAutentFront->isVisible());

    // The click returns while the screen still waits for a slip. During that wait the send button
    // is disabled and the exit button serves as the cancel button.
    auth.btEnviar->click();
    EXPECT_FALSE(auth.btEnviar->isEnabled());
    EXPECT_EQ(auth.btSair->text(), QStringLiteral("Cancelar"));
    ASSERT_TRUE(test::WaitWithEvents([&] { return !Frames(printer, "\x1By").empty(); }));
    EXPECT_EQ(Frames(printer, "\x1By")[0],
              "\x1By"
              "Texto Autentica\xE7\xE3o\n");
    test::GrabIfAsked(&auth, "fmAutenticacao_waiting");
    printer.With([](Engine& e) { vprinter::InsertSlip(e); });
    ASSERT_TRUE(test::WaitWithEvents([&] { return !auth.Waiting(); }));
    EXPECT_TRUE(auth.btEnviar->isEnabled());
    EXPECT_EQ(auth.btSair->text(), QStringLiteral(" Sair"));
    // The slip is taken out so that the second authentication has to wait again and can be
    // cancelled.
    printer.With([](Engine& e) { vprinter::RemoveSlip(e); });

    // The left position uses another command, ESC Y in place of ESC y, so the frames of the two
    // runs cannot be confused.
    auth.rbAutentLeft->setChecked(true);
    auth.btEnviar->click();
    ASSERT_TRUE(test::WaitWithEvents([&] { return !Frames(printer, "\x1BY").empty(); }));
    // Pressed during the wait, this button sends one CAN byte (0x18) and leaves the screen open.
    // The same button closes the screen once the wait is over.
    auth.btSair->click();  // Cancelar
    ASSERT_TRUE(test::WaitWithEvents([&] { return !auth.Waiting(); }));
    EXPECT_EQ(Frames(printer, "\x18").size(), 1u);
    EXPECT_TRUE(auth.isVisible());
    EXPECT_TRUE(dialogs.Messages().empty());
    test::GrabIfAsked(&auth, "fmAutenticacao");
    auth.btSair->click();
    EXPECT_FALSE(auth.isVisible());

    // No front slip on a TR-20T before 01.03.00.
    App().PrinterModel = ModelTR20T;
    // Must be set before show(), which decides from the model and firmware whether the front
    // option appears.
    App().FirmwareVersion = 10200;
    auth.show();
    EXPECT_FALSE(auth.rbAutentFront->isVisible());
}

TEST_F(DocumentScreens, ChequePrintedAndRefusals) {
    test::VirtualPrinter printer{Model(ModelVEGA3)};
    Connect(printer, ModelVEGA3);
    TfmCheques cheques(&console);
    // Shortens the pauses of the printing sequence so that the test does not sit through the real
    // ones.
    cheques.timings.detectedPauseMs = 10;
    cheques.timings.frontPrintMs = 10;
    cheques.show();
    EXPECT_EQ(cheques.PageControlCheque->currentWidget(), cheques.tabImpressao);

    cheques.btImprimir->click();  // amount zero
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].rfind("Valor", 0), 0u);
    // The list is empty altogether, so neither opening the port nor the refused request sent
    // anything.
    EXPECT_TRUE(printer.Frames().empty());
    dialogs.Clear();

    QTest::keyClicks(cheques.meValor, QStringLiteral("5000"));
    cheques.rbVertical->setChecked(true);
    cheques.btImprimir->click();
    EXPECT_EQ(cheques.btSair->text(), QStringLiteral("Cancelar"));
    EXPECT_FALSE(cheques.btImprimir->isEnabled());
    // The printer's cheque sensor drives the sequence: the first prompt lasts until a cheque is
    // inserted, the second until it is removed, and only then does Printing() turn false. Skipping
    // either step would leave the wait to time out.
    ASSERT_TRUE(test::WaitWithEvents([&] { return cheques.lbMSG->text() == "Posicione Cheque"; }));
    EXPECT_TRUE(cheques.lbMSG->isVisible());
    test::GrabIfAsked(&cheques, "fmCheques");
    printer.With([](Engine& e) { vprinter::InsertCheque(e); });
    ASSERT_TRUE(test::WaitWithEvents([&] { return cheques.lbMSG->text() == "Retire o Cheque"; }));
    printer.With([](Engine& e) { vprinter::RemoveCheque(e); });
    ASSERT_TRUE(test::WaitWithEvents([&] { return !cheques.Printing(); }));
    EXPECT_FALSE(cheques.lbMSG->isVisible());
    EXPECT_EQ(cheques.btSair->text(), QStringLiteral(" Sair"));
    EXPECT_EQ(Frames(printer, "\x1BV"), std::vector<std::string>{"\x1BV000000005000"});
    EXPECT_TRUE(dialogs.Messages().empty());

    // Hiding the screen while it waits for a cheque ends the wait.
    cheques.btImprimir->click();
    ASSERT_TRUE(test::WaitWithEvents([&] { return cheques.lbMSG->text() == "Posicione Cheque"; }));
    cheques.hide();
    // Checked without running events in between: hiding must end the wait by the time hide()
    // returns.
    EXPECT_FALSE(cheques.Printing());
    EXPECT_TRUE(cheques.btImprimir->isEnabled());

    // The bank table: a missing file is refused before anything is sent.
    cheques.show();
    cheques.edArqCheques->setText(QStringLiteral("nao_existe.txt"));
    const size_t before = printer.Frames().size();
    cheques.btProceder->click();
    EXPECT_EQ(Errors(), std::vector<std::string>{"Arquivo de Cheques Inexistente"});
    EXPECT_EQ(printer.Frames().size(), before);
    cheques.PageControlCheque->setCurrentWidget(cheques.tabTabela);
    test::GrabIfAsked(&cheques, "fmCheques_tabela");
}

// Runs the real main window with printer detection instead of a bare owner widget. The port list
// comes from ORBIDEX_PORTS and settings are kept in memory, so nothing depends on the machine's
// own ports or stored settings.
class SensorScreen : public DocumentScreens {
  protected:
    void TearDown() override {
        // The windows go first, while the settings, dialogs and port they work with are still in
        // place. The variable is then removed so that it does not carry over to later tests in the
        // same process.
        windows.reset();
        ::unsetenv("ORBIDEX_PORTS");
        SetSettings(nullptr);
        DocumentScreens::TearDown();
    }
    MemorySettings settings;
    std::unique_ptr<OrbidexWindows> windows;
};

TEST_F(SensorScreen, IndicatorsFollowTheLinesAndDetectionResumes) {
    vprinter::PrinterState state = Model(ModelVEGA3);
    state.options.guillotine = '2';
    test::VirtualPrinter printer{state};
    // Settings, version text and port list must be in place before the windows are created and
    // startup looks for the printer.
    SetSettings(&settings);
    App().versionText = "1.0.0";
    ::setenv("ORBIDEX_PORTS", ("COM1=" + printer.Device()).c_str(), 1);
    windows = CreateWindows();
    windows->fmMain->CompleteStartup();
    TfmMain& main = *windows->fmMain;
    ASSERT_TRUE(test::WaitWithEvents([&] { return main.LedGreen->isVisible(); }));
    ASSERT_TRUE(FindScreen("fmSensores"));

    main.btSensores->click();
    auto* sensors = qobject_cast<TfmSensores*>(FindScreen("fmSensores"));
    ASSERT_TRUE(sensors && sensors->isVisible());
    // Detection and the sensor screen both talk to the printer over one port, so detection stands
    // aside while the screen polls.
    EXPECT_TRUE(main.Detection()->Suspended());
    EXPECT_TRUE(sensors->lbCheque->isEnabled());
    EXPECT_FALSE(sensors->lbGabinete->isHidden());
    // The lamp state is a dynamic property; a lamp that has never been given one yields an invalid
    // variant, which reads as false.
    auto lit = [&](size_t i) { return sensors->leds[i]->property("lit").toBool(); };
    ASSERT_TRUE(test::WaitWithEvents([&] { return sensors->btGuilhot->isEnabled(); }));

    printer.With([](Engine& e) { e.State().conditions.paperEnd = true; });
    ASSERT_TRUE(test::WaitWithEvents([&] { return lit(2); }));  // Fim de Papel
    EXPECT_FALSE(lit(kSensorCheque));
    EXPECT_TRUE(lit(kSensorAutent) == false);
    printer.With([](Engine& e) { vprinter::InsertCheque(e); });
    ASSERT_TRUE(test::WaitWithEvents([&] { return lit(kSensorCheque); }));

    sensors->btGaveta->click();
    sensors->btGaveta->click();  // twice within a poll: one opening
    ASSERT_TRUE(test::WaitWithEvents([&] { return lit(0); }));
    EXPECT_EQ(printer.With([](Engine& e) { return vprinter::DrawerOpenings(e); }), 1);
    // Each action says how it ended, and the next poll does not wipe it.
    ASSERT_TRUE(test::WaitWithEvents([&] { return sensors->lbMSG->text() == "Gaveta acionada."; }));
    sensors->btGuilhot->click();
    ASSERT_TRUE(test::WaitWithEvents(
        [&] { return printer.With([](Engine& e) { return vprinter::PaperCuts(e); }) == 1; }));
    ASSERT_TRUE(
        test::WaitWithEvents([&] { return sensors->lbMSG->text() == "Guilhotina acionada."; }));
    // One poll may already be under way when the count is read, so the wait asks for two more:
    // from 7, it ends at 9. At least one whole poll then lies after the message.
    const int polled = sensors->Polls();
    ASSERT_TRUE(test::WaitWithEvents([&] { return sensors->Polls() > polled + 1; }));
    EXPECT_EQ(sensors->lbMSG->text(), "Guilhotina acionada.");
    // Finds the first cut command, or returns an empty string, which the length check then reports
    // before cut[3] is read.
    const auto cut = [&] {
        for (const std::string& f : printer.Frames())
            if (f.rfind("\x1CN\xCA", 0) == 0) return f;
        return std::string();
    }();
    ASSERT_EQ(cut.size(), 5u);
    EXPECT_EQ(cut[3], '1');  // register "113" starts with '2'
    test::GrabIfAsked(sensors, "fmSensores");

    // The printer stops answering: the screen still hides at once and detection resumes.
    printer.Faults([](vprinter::Faults& f) { f.silent = true; });
    // The checks after this click run without waiting for events, so closing cannot depend on an
    // outstanding poll getting its answer or timing out.
    sensors->btSair->click();
    EXPECT_FALSE(sensors->isVisible());
    EXPECT_FALSE(sensors->Polling());
    EXPECT_FALSE(main.Detection()->Suspended());
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(SensorScreen, SilentPrinterIsNamedAndTheLightsComeBackWhenItAnswers) {
    // The process number keeps test runs going on at the same time from sharing a link. COM1 is
    // mapped to this path rather than to the device name, so it can be found under the same name
    // after the printer is switched off and on.
    const std::string link =
        std::filesystem::temp_directory_path() / ("orbidex-sensors-" + std::to_string(::getpid()));
    vprinter::PtyOptions options = test::VirtualPrinter::NoPacing();
    options.linkPath = link;
    test::VirtualPrinter printer{Model(ModelTR30M), options};
    SetSettings(&settings);
    App().versionText = "1.0.0";
    ::setenv("ORBIDEX_PORTS", ("COM1=" + link).c_str(), 1);
    windows = CreateWindows();
    windows->fmMain->CompleteStartup();
    TfmMain& main = *windows->fmMain;
    ASSERT_TRUE(test::WaitWithEvents([&] { return main.LedGreen->isVisible(); }));
    main.btSensores->click();
    auto* sensors = qobject_cast<TfmSensores*>(FindScreen("fmSensores"));
    ASSERT_TRUE(sensors && sensors->isVisible());
    auto lit = [&](size_t i) { return sensors->leds[i]->property("lit").toBool(); };
    printer.With([](Engine& e) { e.State().conditions.paperEnd = true; });
    ASSERT_TRUE(test::WaitWithEvents([&] { return lit(2); }));
    EXPECT_TRUE(sensors->lbMSG->text().isEmpty());

    printer.SwitchOff();
    ASSERT_TRUE(test::WaitWithEvents(
        [&] { return sensors->lbMSG->text() == QStringLiteral("A impressora não responde."); }));
    sensors->btGaveta->click();
    // The longer limit leaves room for the drawer command to run out of time, as the printer is
    // off and cannot answer.
    ASSERT_TRUE(test::WaitWithEvents([&] { return !Errors().empty(); }, 20000));
    EXPECT_EQ(Errors(), std::vector<std::string>{"A impressora não respondeu: gaveta não acionada."});

    // Back on, with the paper in again: polling never stopped, the screen follows it.
    printer.State([](vprinter::PrinterState& st) { st.conditions.paperEnd = false; });
    printer.SwitchOn();
    ASSERT_TRUE(test::WaitWithEvents([&] { return !lit(2) && sensors->lbMSG->text().isEmpty(); },
                                     20000));
    EXPECT_TRUE(sensors->Polling());
    sensors->btSair->click();
    EXPECT_TRUE(main.isEnabled());
    std::filesystem::remove(link);
}

}  // namespace
}  // namespace orbidex
