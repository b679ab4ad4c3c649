// The fiscal console and its coupon screens against the virtual printer: a whole coupon
// driven through the screens, the list reading, the recorder and the player.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "fiscal/console_lists.h"
#include "fiscal/ui/command_status.h"
#include "fiscal/ui/console_windows.h"
#include "link/error_report.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "platform/job_queue.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "support/qt_app.h"
#include "support/virtual_printer.h"
#include "vprinter/module_fiscal.h"

namespace orbidex {
namespace {

using test::WaitWithEvents;

// One entry is five characters: a type digit, 0 for ICMS or 1 for ISS, and four rate digits, so
// 10500 is ISS 5,00 %. With the 13 unused entries filled with 0xFF the register has 16 entries.
std::string TaxTableRegister() {
    std::string t =
        "01800"
        "10500"
        "00700";  // ICMS 18,00 %, ISS 5,00 %, ICMS 7,00 %
    t += std::string(13 * 5, '\xFF');
    return t;
}

// Names are padded to 15 characters without separators, so a wrong number of blanks would shift
// the names after it. Three names and 17 unused entries make 20.
std::string PaymentNames() {
    std::string names = "Dinheiro       Cheque         Cartao         ";
    names += std::string(17 * 15, '\xFF');
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the real console windows against a virtual printer with three tax rates and three payment
// methods programmed. Tests queue the answers to dialogs beforehand, click buttons, and then wait
// with the event loop running, because the commands finish after the click has returned.
struct Console : ::testing::Test {
    RecordingDialogs dialogs;
    std::unique_ptr<test::VirtualPrinter> printer;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<FiscalWindows> w;
    std::string path = ::testing::TempDir() + "orbidex_console_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(::getpid()) + ".b2k";

    // Application state and list tables are global, so both are emptied first; otherwise lists
    // read by an earlier test could remain. Registers are filled before a console is shown, as
    // showing it starts the reading. The windows come last, after the state they work with has
    // been set.
    void SetUp() override {
        test::Application();
        ResetAppState();
        Tables() = ConsoleTables();
        SetDialogs(&dialogs);
        vprinter::PrinterState state;
        state.quantityDecimals = 3;
        printer = std::make_unique<test::VirtualPrinter>(state);
        printer->SetRegister(125, TaxTableRegister());
        printer->SetRegister(126, PaymentNames());
        printer->SetRegister(133, "03");
        ASSERT_EQ(OpenPort(printer->Device(), 9600, false), 0);
        App().connected = true;
        App().PrinterModel = ModelTR30M;
        App().FirmwareVersion = 10400;
        App().applicationFolder = ::testing::TempDir();
        mainWindow = std::make_unique<QWidget>();
        mainWindow->show();
        w = CreateFiscalWindows(mainWindow.get());
    }
    // The order matters. The windows go before their parent, then the job queue runs empty, and
    // after that the port is closed and the dialogs are taken away, because a job still running
    // may need both.
    void TearDown() override {
        w.reset();
        mainWindow.reset();
        PrinterJobs().WaitIdle(20000);
        ClosePort();
        SetDialogs(nullptr);
        ResetAppState();
        std::remove(path.c_str());
    }

    // Showing the console starts reading the lists from the printer. Tests click after this has
    // ended, when the lists and masks are filled.
    void ShowConsole() {
        w->fmFiscal->show();
        ASSERT_TRUE(WaitWithEvents([&] { return !w->fmFiscal->Reading(); }));
    }
    // For any screen with a Sending() state. The click returns before the command has ended, so
    // frames, balances and messages may be checked after this wait.
    template <class Screen>
    void WaitSent(Screen* screen) {
        ASSERT_TRUE(WaitWithEvents([&] { return !screen->Sending(); }, 20000));
    }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Escape sets an amount field back to zero, since further digits would otherwise push the old
    // ones left. The keys are digits without a comma: 250 becomes 2,50 in a field with two places.
    void Type(QWidget* field, const QString& keys) {
        QTest::keyClick(field, Qt::Key_Escape);
        QTest::keyClicks(field, keys);
    }
    std::vector<vprinter::TapeRecord> Tape() {
        return printer->With(
            [](vprinter::Engine& e) { return vprinter::FindFiscalModule(e)->Tape(); });
    }
    // Returns the texts of all messages shown since the last Clear, oldest first, whatever their
    // kind. An empty result means that no box came up at all.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const auto& m : dialogs.Messages()) out.push_back(m.text);
        return out;
    }

    // Open, two items (one with a 10 % discount), totalize, two payments, close.
    void SellCouponThroughTheScreens() {
        TfmFiscal* console = w->fmFiscal.get();
        Click(console->btAbreCF);
        ASSERT_TRUE(w->fmAberturaCF_CNF->isVisible());
        // The console is blocked while the opening screen is up and must be usable again once that
        // screen has gone.
        EXPECT_FALSE(console->isEnabled());
        Click(w->fmAberturaCF_CNF->btEnviar);
        ASSERT_TRUE(WaitWithEvents([&] { return !w->fmAberturaCF_CNF->isVisible(); }));
        ASSERT_TRUE(console->isEnabled());

        Click(console->btRegistroCF);
        TfmVendaItem* item = w->fmVendaItem.get();
        ASSERT_TRUE(WaitWithEvents([&] { return item->isVisible(); }));
        QTest::keyClicks(item->edCodigo, "7891");
        item->edDescricao->setText(QStringLiteral("ARROZ"));
        // Chosen by its text, since the position in the list depends on the rates programmed in
        // the printer.
        item->tax->cbSTICMS->setCurrentIndex(item->tax->cbSTICMS->findText("18,00%"));
        Type(item->meValor, "250");        // 2,50
        Type(item->meQuantidade, "2000");  // 2,000
        Click(item->btVenderItem);
        WaitSent(item);
        // The screen stays open after a sale, so the second item changes the fields of the first.
        // The code and tax rate typed before are left as they are.
        item->edDescricao->setText(QStringLiteral("FEIJÃO"));
        item->adjustment->rbDesconto->setChecked(true);
        item->adjustment->rbPorcentagem->setChecked(true);
        Type(item->adjustment->meAcresDesc, "1000");  // 10,00 %
        Type(item->meValor, "1000");                  // 10,00
        Type(item->meQuantidade, "1000");             // 1,000
        Click(item->btVenderItem);
        WaitSent(item);
        Click(item->btSair);

        Click(console->btTotalizacao);
        Click(w->fmTotalizacao->btProceder);
        ASSERT_TRUE(WaitWithEvents([&] { return !w->fmTotalizacao->isVisible(); }, 20000));

        Click(console->btPagamento);
        TfmPagamento* pay = w->fmPagamento.get();
        ASSERT_TRUE(WaitWithEvents([&] { return pay->isVisible(); }));
        // A sign and twelve digits in cents. The first item is 2,000 x 2,50 = 5,00, the second
        // 10,00 less 10 % = 9,00, together 14,00.
        EXPECT_EQ(pay->meSaldo->Text(), "+000000001400");
        // No linked method is programmed: "Vinc." says so and sends nothing.
        const size_t framesBefore = printer->Frames().size();
        pay->emission->rbVinc->setChecked(true);
        ASSERT_EQ(pay->emission->cbFPV->count(), 0);
        Type(pay->meValorFP, "1000");
        Click(pay->btProceder);
        EXPECT_EQ(Errors(), std::vector<std::string>{
                                "Não há forma de pagamento vinculada programada na impressora!"});
        EXPECT_EQ(printer->Frames().size(), framesBefore);
        // This message was expected. Without clearing it, the tests that call this function would
        // find it in Errors() at their end.
        dialogs.Clear();
        pay->emission->rbNVinc->setChecked(true);
        pay->emission->cbFPNV->setCurrentIndex(pay->emission->cbFPNV->findText("Cheque"));
        Type(pay->meValorFP, "1000");
        Click(pay->btProceder);
        WaitSent(pay);
        // 14,00 less the 10,00 just paid.
        EXPECT_EQ(pay->meSaldo->Text(), "+000000000400");
        EXPECT_EQ(pay->StatusLine()->text(), "Comando aceito.");
        pay->emission->cbFPNV->setCurrentIndex(0);  // Dinheiro
        Type(pay->meValorFP, "500");
        Click(pay->btProceder);
        WaitSent(pay);
        // 5,00 paid against 4,00 leaves 1,00 too much. The balance turns negative, and the printer
        // gives that amount as change.
        EXPECT_EQ(pay->meSaldo->Text(), "-000000000100");
        Click(pay->btSair);

        Click(console->btFechamento);
        EXPECT_TRUE(w->fmFechamento->cbBmpPromo->isEnabled());
        w->fmFechamento->cbBmpPromo->setChecked(true);
        // A typed 7 is replaced by 1, while 3 is kept. Selecting the content first lets the key
        // replace the earlier number instead of being added to it.
        for (auto [typed, shown] : {std::pair{"7", "1"}, {"3", "3"}}) {
            w->fmFechamento->meNumBmpPromo->selectAll();
            QTest::keyClicks(w->fmFechamento->meNumBmpPromo, typed);
            EXPECT_EQ(w->fmFechamento->meNumBmpPromo->text(), shown);
        }
        // Taken back before sending, so the closing below runs without this option.
        w->fmFechamento->cbBmpPromo->setChecked(false);
        w->fmFechamento->memoMSG->setPlainText(QStringLiteral("Obrigado e volte sempre"));
        Click(w->fmFechamento->btProceder);
        ASSERT_TRUE(WaitWithEvents([&] { return !w->fmFechamento->isVisible(); }, 20000));
        // The closing screen hides itself: the console tells how its command went.
        EXPECT_EQ(console->lbStatus->text(), "Comando aceito.");
        test::GrabIfAsked(console, "fmFiscal_status");
    }
};

TEST_F(Console, ReadsTheListsWhenShown) {
    ShowConsole();
    EXPECT_TRUE(App().ProgrammingCached);
    EXPECT_FALSE(mainWindow->isEnabled());
    const ConsoleTables& t = Tables();
    // Six other entries come before the programmed rates, which run from the last one back: 07,00%
    // is third in the register and stands at 6, code 01 stands at 7. ISSQN has one programmed
    // rate, hence seven entries.
    ASSERT_EQ(t.icms.size(), 8u);
    EXPECT_EQ(t.icms[6].text, "07,00%");
    EXPECT_EQ(t.icms[7].code, "01");
    ASSERT_EQ(t.issqn.size(), 7u);
    EXPECT_EQ(t.issqn[6].code, "02");
    // Cash stays in front, and the other methods run from the last one back, so Cartao comes
    // before Cheque.
    ASSERT_EQ(t.otherMethods.size(), 3u);
    EXPECT_EQ(t.otherMethods[0].text, "Dinheiro");
    EXPECT_EQ(t.otherMethods[1].text, "Cartao");
    // The 3 comes from the quantity decimals given to the virtual printer in SetUp. The item
    // screen below builds its masks from this pair: three places for the quantity and two for the
    // value.
    EXPECT_EQ(t.PrinterDecimals, "32");
    // Without transport features the passenger-ticket buttons stay off.
    EXPECT_FALSE(w->fmFiscal->btAbreCFBP->isEnabled());

    // The item screen takes the lists and the decimals masks.
    Click(w->fmFiscal->btRegistroCF);
    ASSERT_TRUE(WaitWithEvents([&] { return w->fmVendaItem->isVisible(); }));
    EXPECT_EQ(w->fmVendaItem->tax->cbSTICMS->count(), 8);
    EXPECT_EQ(w->fmVendaItem->tax->cbSTICMS->currentText(), "F1");
    EXPECT_EQ(w->fmVendaItem->meQuantidade->EditMaskText(), "0.000,000;0;_");
    EXPECT_EQ(w->fmVendaItem->meValor->EditMaskText(), "000.000,00;0;_");
    EXPECT_TRUE(w->fmVendaItem->cbLegendaINMETRO->isHidden());
    // "Completa" back to "1 linha" cuts the description to 13 characters.
    w->fmVendaItem->rbDescCompleta->setChecked(true);
    // 20 letters, of which the first 13 must be left after the switch.
    w->fmVendaItem->edDescricao->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    w->fmVendaItem->rbDesc1L->setChecked(true);
    EXPECT_EQ(w->fmVendaItem->edDescricao->text(), "ABCDEFGHIJKLM");
    test::GrabIfAsked(w->fmVendaItem.get(), "fmVendaItem");
    Click(w->fmVendaItem->btSair);

    // The edLoop field keeps 1 to 500.
    w->fmFiscal->edLoop->setText("900");
    EXPECT_EQ(w->fmFiscal->edLoop->text(), "500");
    w->fmFiscal->edLoop->setText("0");
    EXPECT_EQ(w->fmFiscal->edLoop->text(), "1");
}

TEST_F(Console, WholeCouponThroughTheScreens) {
    ShowConsole();
    SellCouponThroughTheScreens();
    // The message is streamed when the expectation fails, that is, when there is at least one
    // error, so the index is valid whenever it is evaluated.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    auto tape = Tape();
    ASSERT_EQ(tape.size(), 1u);
    EXPECT_EQ(tape[0].coo, 1);
    EXPECT_EQ(App().LastDocumentCoo, "000001");
    const std::string& text = tape[0].stream;
    // The Ã reaches the printer as the single byte 0xC3, not as the two bytes it has in UTF-8.
    EXPECT_NE(text.find("FEIJ\xC3O"), std::string::npos);
    EXPECT_NE(text.find("TOTAL R$ 14,00"), std::string::npos);
    const size_t change = text.find("TROCO R$");
    ASSERT_NE(change, std::string::npos);
    // Takes the last five characters of the line with the change: 10,00 and 5,00 paid, less 14,00,
    // leaves 1,00.
    EXPECT_EQ(text.substr(text.find('\n', change) - 5, 5), " 1,00");
    EXPECT_NE(text.find("Obrigado e volte sempre"), std::string::npos);
    test::GrabIfAsked(w->fmFiscal.get(), "fmFiscal");
    // The screens have different types, so the list names QWidget* explicitly; the compiler could
    // not deduce a common type.
    for (QWidget* screen : std::initializer_list<QWidget*>{
             w->fmFechamento.get(), w->fmPagamento.get(), w->fmAberturaCF_CNF.get(),
             w->fmAberturaCFBP.get(), w->fmCancelamento.get(), w->fmTotalizacao.get(),
             w->fmRegistroItemCFBP.get()}) {
        screen->adjustSize();
        test::GrabIfAsked(screen, screen->objectName());
    }
}

TEST_F(Console, PaymentOpensOnCashWithAPrinterNeverProgrammed) {
    // A printer as it leaves the factory: cash alone, not bound to a voucher.
    ClosePort();
    printer = std::make_unique<test::VirtualPrinter>();
    ASSERT_EQ(OpenPort(printer->Device(), 9600, false), 0);
    ShowConsole();
    Click(w->fmFiscal->btPagamento);
    TfmPagamento* pay = w->fmPagamento.get();
    ASSERT_TRUE(WaitWithEvents([&] { return pay->isVisible(); }));
    EXPECT_TRUE(pay->emission->rbNVinc->isChecked());
    EXPECT_EQ(pay->emission->cbFPNV->currentIndex(), 0);
    EXPECT_EQ(pay->emission->cbFPNV->currentText(), "Dinheiro");
    EXPECT_EQ(pay->emission->Code(), "01");
    // "Limpar" clears the choice; an assistive tool chooses through the list's items.
    Click(pay->btLimparPagamento);
    EXPECT_EQ(pay->emission->cbFPNV->currentIndex(), -1);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pay->emission->cbFPNV);
    ASSERT_NE(list, nullptr);
    // The first child of the box is its list, and the children of that list are the entries. The
    // toggle action on an entry must also move the current index of the box.
    list = list->child(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 1);
    QAccessibleInterface* cash = list->child(0);
    EXPECT_EQ(cash->text(QAccessible::Name), "Dinheiro");
    ASSERT_NE(cash->actionInterface(), nullptr);
    cash->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(pay->emission->cbFPNV->currentIndex(), 0);
    // The next showing is on cash again.
    Click(pay->btLimparPagamento);
    // The window is hidden and not destroyed, so pay stays valid for the second showing. The
    // cleared choice must not be left over from the first.
    Click(pay->btSair);
    Click(w->fmFiscal->btPagamento);
    ASSERT_TRUE(WaitWithEvents([&] { return pay->isVisible(); }));
    EXPECT_EQ(pay->emission->cbFPNV->currentText(), "Dinheiro");
    Click(pay->btSair);
}

TEST_F(Console, ScreensWithoutADocumentSayWhatIsMissing) {
    ShowConsole();
    // No document is open at this point and none has been issued, so the three screens have
    // nothing to work on. Their messages add up in the dialogs and are compared together, in the
    // order of the clicks.
    Click(w->fmFiscal->btCancelamento);
    Click(w->fmCancelamento->btProceder);
    WaitSent(w->fmCancelamento.get());
    EXPECT_TRUE(w->fmCancelamento->isVisible());  // stays open
    Click(w->fmCancelamento->btSair);
    Click(w->fmFiscal->btTotalizacao);
    Click(w->fmTotalizacao->btProceder);
    WaitSent(w->fmTotalizacao.get());
    EXPECT_TRUE(w->fmTotalizacao->isVisible());
    Click(w->fmTotalizacao->btSair);
    Click(w->fmFiscal->btFechamento);
    Click(w->fmFechamento->btProceder);
    WaitSent(w->fmFechamento.get());
    Click(w->fmFechamento->btSair);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Não existe documento a cancelar!",
                                                  "Não existe documento a totalizar!",
                                                  "Não existe documento a finalizar!"}));
    // A failed totalization still hides the screen; the balance keeps its value.
    Click(w->fmFiscal->btAbreCF);
    Click(w->fmAberturaCF_CNF->btEnviar);
    ASSERT_TRUE(WaitWithEvents([&] { return !w->fmAberturaCF_CNF->isVisible(); }));
    Click(w->fmFiscal->btTotalizacao);
    Click(w->fmTotalizacao->btProceder);
    ASSERT_TRUE(WaitWithEvents([&] { return !w->fmTotalizacao->isVisible(); }, 20000));
    EXPECT_EQ(w->fmPagamento->meSaldo->Text(), "+000000000000");
    // The three earlier messages are still in the list, so the last one is examined.
    EXPECT_NE(Errors().back().find("ERRO: 102"), std::string::npos);
    // The console's line carries the refusal on one line, as its box showed it.
    const QString line = w->fmFiscal->lbStatus->text();
    EXPECT_NE(line.indexOf("ERRO: 102"), -1) << line.toStdString();
    EXPECT_EQ(line.indexOf('\n'), -1);
}

TEST_F(Console, RecordsACouponAndPlaysItThreeTimes) {
    ShowConsole();
    // The path is queued before the click, because the file dialog takes its answer while the
    // click is being handled. A queued path serves one dialog, so the playback below queues it
    // again.
    dialogs.QueueFile(path);
    Click(w->fmFiscal->btMacroRec);
    ASSERT_EQ(App().MacroState, MacroPhase::Recording);
    // The lamp changes through the event loop, unlike the recording state, which is checked right
    // after the click.
    EXPECT_TRUE(WaitWithEvents([&] { return w->fmFiscal->LampColor() == QColor(255, 0, 0); }));
    EXPECT_FALSE(w->fmFiscal->btMacroRec->isEnabled());
    EXPECT_TRUE(w->fmFiscal->btMacroStop->isEnabled());
    SellCouponThroughTheScreens();
    Click(w->fmFiscal->btMacroStop);
    EXPECT_EQ(App().MacroState, MacroPhase::Idle);
    const std::string recorded = ReadFile(path);
    EXPECT_EQ(recorded.substr(0, 20), ":TR-30     \r\nQV:32\r\n");
    EXPECT_EQ(recorded.substr(recorded.size() - 5), ":FIM:");
    // The lists were read before the recording began, and the decimals register read for the
    // file's second line must not turn up as a command either.
    EXPECT_EQ(recorded.find("[FS]R[200]139"), std::string::npos);  // no list reading

    w->fmFiscal->edLoop->setText("3");
    dialogs.QueueFile(path);
    Click(w->fmFiscal->btMacroPlay);
    ASSERT_TRUE(w->fmFiscal->Playing());
    EXPECT_EQ(App().MacroState, MacroPhase::Playing);
    EXPECT_FALSE(w->fmFiscal->btMacroRec->isEnabled());  // one player at a time
    EXPECT_FALSE(w->fmFiscal->btMacroPlay->isEnabled());
    // Three complete coupons go through the printer, hence the longer limit.
    ASSERT_TRUE(WaitWithEvents([&] { return !w->fmFiscal->Playing(); }, 60000));
    EXPECT_EQ(App().MacroState, MacroPhase::Idle);
    // The field counts the passes down and comes to rest at 1, its lowest value.
    EXPECT_EQ(w->fmFiscal->edLoop->text(), "1");
    EXPECT_TRUE(w->fmFiscal->btMacroPlay->isEnabled());
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    auto tape = Tape();
    // One coupon sold through the screens and three played back, numbered 1 to 4 without a gap.
    ASSERT_EQ(tape.size(), 4u);
    for (size_t i = 0; i < tape.size(); ++i) EXPECT_EQ(tape[i].coo, static_cast<int>(i) + 1);
    EXPECT_EQ(App().LastDocumentCoo, "000004");
}

TEST_F(Console, PassengerTicketNeedsTransportFeatures) {
    ShowConsole();
    // Shown directly, since the console's button for this screen is off without the transport
    // features. Both state lists stand on their first entry, and sending stays blocked.
    w->fmAberturaCFBP->show();
    EXPECT_EQ(w->fmAberturaCFBP->comboUFOrigem->currentText(), "AC");
    EXPECT_EQ(w->fmAberturaCFBP->comboUFDest->currentText(), "AC");
    EXPECT_FALSE(w->fmAberturaCFBP->btEnviar->isEnabled());
    w->fmAberturaCFBP->hide();
}

TEST_F(Console, PassengerTicketFromTheScreens) {
    // Both settings have to be in place before the console is shown: the feature flag enables the
    // button, and the printer's state is the one the screen proposes for origin and destination.
    App().TransportFeatures = true;
    printer->State([](vprinter::PrinterState& s) { s.uf = "PR"; });
    ShowConsole();
    ASSERT_TRUE(w->fmFiscal->btAbreCFBP->isEnabled());
    Click(w->fmFiscal->btAbreCFBP);
    TfmAberturaCFBP* open = w->fmAberturaCFBP.get();
    // The sending button comes on after the screen has opened. The lists are checked after that,
    // when the printer's state has replaced the first entry.
    ASSERT_TRUE(WaitWithEvents([&] { return open->btEnviar->isEnabled(); }));
    EXPECT_EQ(open->comboUFOrigem->currentText(), "PR");
    EXPECT_EQ(open->comboUFDest->currentText(), "PR");
    open->comboUFDest->setCurrentIndex(open->comboUFDest->findText("SP"));
    Click(open->btEnviar);
    ASSERT_TRUE(WaitWithEvents([&] { return !open->isVisible(); }));
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    EXPECT_EQ(App().LastDocumentCoo, "000001");

    Click(w->fmFiscal->btRegistroCFBP);
    TfmRegistroItemCFBP* item = w->fmRegistroItemCFBP.get();
    ASSERT_TRUE(WaitWithEvents([&] { return item->isVisible(); }));
    item->edDescricao->setText(QStringLiteral("Passagem Curitiba-São Paulo"));
    Type(item->meValor, "8990");
    Click(item->btVenderItem);
    WaitSent(item);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    const auto frames = printer->Frames();
    // back() on an empty vector is undefined, so the test ends here if nothing was sent.
    ASSERT_FALSE(frames.empty());
    // The description is cut to its 21 bytes.
    EXPECT_EQ(frames.back().substr(0, 3), "\x1C\x46\xEE");
    // "Passagem Curitiba-São" has 21 characters, with ã as the single byte 0xE3, and 0xFF ends the
    // field. The rest, "Paulo" included, is left out.
    EXPECT_NE(frames.back().find("Passagem Curitiba-S\xE3o\xFF"), std::string::npos);
    // The 8990 typed is 89,90 and goes out with zeros in front.
    EXPECT_NE(frames.back().find("0000899"), std::string::npos);
    Click(item->btSair);
}

TEST_F(Console, StopAndLeavingEndAPlayback) {
    ShowConsole();
    // The printer keeps answering "140": the player would send the opening forever.
    printer->Faults([](vprinter::Faults& f) { f.errorFor[200] = "140"; });
    std::ofstream(path, std::ios::binary)
        << ":TR-30     \r\nQV:32\r\n[FS]F[200][255][255][255]\r\n";
    // The comparison yields 0 or 1, so the sum is the number of openings that have reached the
    // printer, repeats included.
    auto openings = [&] {
        int n = 0;
        for (const std::string& f : printer->Frames()) n += f.compare(0, 3, "\x1C\x46\xC8") == 0;
        return n;
    };
    w->fmFiscal->edLoop->setText("5");
    dialogs.QueueFile(path);
    Click(w->fmFiscal->btMacroPlay);
    ASSERT_TRUE(w->fmFiscal->Playing());
    // An opening at the printer shows that the playback is under way. Stop then has to break the
    // repetition, since the fault is not lifted in this test.
    ASSERT_TRUE(WaitWithEvents([&] { return openings() >= 1; }));
    Click(w->fmFiscal->btMacroStop);
    ASSERT_TRUE(WaitWithEvents([&] { return !w->fmFiscal->Playing(); }));
    EXPECT_EQ(App().MacroState, MacroPhase::Idle);
    EXPECT_EQ(w->fmFiscal->edLoop->text(), "5");  // no pass ended
    EXPECT_TRUE(w->fmFiscal->btMacroPlay->isEnabled());
    EXPECT_FALSE(w->fmFiscal->btMacroStop->isEnabled());
    EXPECT_EQ(w->fmFiscal->LampColor(), QColor(255, 255, 255));

    // The second playback is ended by leaving the console. Unlike with a recording, no question is
    // asked: the message list stays empty.
    dialogs.QueueFile(path);
    Click(w->fmFiscal->btMacroPlay);
    ASSERT_TRUE(w->fmFiscal->Playing());
    Click(w->fmFiscal->btSair);
    // The window may go at once while the player still finishes its current exchange, so the end
    // is waited for.
    ASSERT_TRUE(WaitWithEvents([&] { return !w->fmFiscal->Playing(); }));
    EXPECT_FALSE(w->fmFiscal->isVisible());
    EXPECT_TRUE(mainWindow->isEnabled());
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(Console, RefusesAFileThatIsNoMacroAndAsksBeforeLeavingARecording) {
    ShowConsole();
    std::ofstream(path, std::ios::binary) << "not a macro file";
    dialogs.QueueFile(path);
    Click(w->fmFiscal->btMacroPlay);
    // The header is checked before a playback starts, so no waiting is needed: the refusal is
    // already there when the click returns.
    EXPECT_FALSE(w->fmFiscal->Playing());
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  "O arquivo especificado é incompatível\r\ncom a impressora em uso!\r\n"}));

    // The same file is now chosen for a recording, which replaces its old content.
    dialogs.QueueFile(path);
    Click(w->fmFiscal->btMacroRec);
    // The answer has to be queued before the click that raises the question. Cancel keeps the
    // console open and the recording running; Ok ends both.
    dialogs.QueueAnswer(DialogAnswer::Cancel);
    Click(w->fmFiscal->btSair);
    EXPECT_TRUE(w->fmFiscal->isVisible());
    EXPECT_EQ(dialogs.Messages().back().text, "A gravação será interrompida!");
    dialogs.QueueAnswer(DialogAnswer::Ok);
    Click(w->fmFiscal->btSair);
    EXPECT_FALSE(w->fmFiscal->isVisible());
    EXPECT_TRUE(mainWindow->isEnabled());
    EXPECT_EQ(App().MacroState, MacroPhase::Idle);
    // No command was sent during the recording, so the end marker follows directly on the decimals
    // line. Leaving the console must close the file properly, just as the stop button does.
    EXPECT_EQ(ReadFile(path), ":TR-30     \r\nQV:32\r\n:FIM:");
}

}  // namespace
}  // namespace orbidex

namespace orbidex {
namespace {

// The result line says how the last action ended, and nothing of it while the next one runs
// (its error box may be up long before it ends).
TEST(CommandStatusLine, ClearedWhileTheNextActionRuns) {
    test::Application();
    RecordingDialogs dialogs;
    SetDialogs(&dialogs);
    CommandStatusLine line(nullptr);
    const uint8_t accepted[] = {':', 0xCA, 'x', '0', '0', '0', 0x0D};
    // CheckReply is not given the line. It takes up the outcome of the reply checked between its
    // Begin and End, so the calls have to stay in this order.
    line.Begin();
    CheckReply(sizeof accepted, accepted, false);
    line.End();
    EXPECT_EQ(line.text(), "Comando aceito.");
    line.Begin();
    EXPECT_TRUE(line.text().isEmpty());
    EXPECT_TRUE(line.toolTip().isEmpty());
    // The length of 0 makes it a missing reply, although the same array is passed.
    CheckReply(0, accepted, false);  // no reply
    line.End();
    EXPECT_EQ(line.text(), "ERRO DE COMUNICAÇÃO!");
    // An action that checked no reply leaves the line empty, not the one before's outcome.
    line.Begin();
    line.End();
    EXPECT_TRUE(line.text().isEmpty());
    // The dialogs object is local to the test, so the global pointer to it must be cleared before
    // it goes out of scope.
    SetDialogs(nullptr);
}

}  // namespace
}  // namespace orbidex
