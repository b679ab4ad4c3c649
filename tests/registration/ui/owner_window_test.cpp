// The owner-data wizard and the MFD registration wizard on the offscreen platform, against the
// virtual printer.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "app/ui/application.h"
#include "commands/registration.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "platform/job_queue.h"
#include "platform/settings.h"
#include "registration/owner_recording.h"
#include "registration/ui/mfd_window.h"
#include "registration/ui/owner_window.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "shell/ui/screen_registry.h"
#include "support/qt_app.h"
#include "support/virtual_printer.h"
#include "vprinter/module_fiscal.h"

namespace orbidex {
namespace {

std::string ReadFile(const std::string& path) {
    // A file that can't be opened gives an empty string, which the tests use to show that nothing
    // was written.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

vprinter::PrinterState InMit(int model) {
    vprinter::PrinterState s;
    s.model = model;
    s.mit = true;
    return s;
}

// The command of a frame as "FS M 208" style text, registers with their number.
std::string CommandOf(const std::string& frame) {
    // A frame too short to hold the control byte, the letter and the code gets "?" rather than a
    // read past its end.
    if (frame.size() < 3) return "?";
    const char* control = frame[0] == '\x1C' ? "FS" : frame[0] == '\x1D' ? "GS" : "ESC";
    // The cast keeps codes above 127 positive where char is signed; without it 208 would print as
    // -48.
    std::string text = std::string(control) + " " + frame[1] + " " +
                       std::to_string(static_cast<unsigned char>(frame[2]));
    // The three bytes after FS R 200 are the register number, so a read of register 095 becomes
    // "FS R 200 095" and can be told from other reads.
    if (text == "FS R 200") text += " " + frame.substr(3, 3);
    return text;
}

// Fixture for both wizards: a virtual printer behind a real port, settings kept in memory, dialogs
// answered from a queue, and a main window that plays the opener. Tests act on the widgets, wait
// for the finished signal to land in ends, then compare the frames the printer received.
struct Wizards : ::testing::Test {
    explicit Wizards(int model = ModelTR30M) : printer(InMit(model)) {}

    void SetUp() override {
        test::Application();
        ResetAppState();
        SetSettings(&settings);
        App().versionText = "1.2.3";
        App().applicationFolder = folder;
        // The port must be open and the identity set before a wizard is shown, since showing it
        // starts its reads from the printer.
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false), 0);
        App().connected = true;
        App().PrinterModel = printer.StateCopy().model;
        PrinterIdentity id;
        id.PrinterSerial = "VP0100610000000000001";
        id.firmwareText = "01.04.00";
        App().SetIdentity(id);
        screen = std::make_unique<TfmGravaUSR>(&mainWindow);
        mfd = std::make_unique<TfmCadastroMFD>(&mainWindow);
        QObject::connect(screen.get(), &ScreenWindow::finished,
                         [this](bool ok) { ends.push_back(ok); });
        QObject::connect(mfd.get(), &ScreenWindow::finished,
                         [this](bool ok) { ends.push_back(ok); });
        mainWindow.show();
    }
    void TearDown() override {
        // Jobs may still be using the port and the windows. Waiting for them, then delivering
        // their posted events while the windows exist, keeps a late result from reaching a
        // destroyed window.
        PrinterJobs().WaitIdle(20000);
        QCoreApplication::processEvents();
        // The windows go while ends and mainWindow, which their signal handlers and opener need,
        // are still alive.
        screen.reset();
        mfd.reset();
        ClosePort();
        SetSettings(nullptr);
        ResetAppState();
    }

    void Open(ScreenWindow& window) {
        window.show();
        // Ready is asked of the concrete window, chosen by address. The wait runs the event loop,
        // because the printer's answers arrive while the test thread is here.
        auto ready = [&] {
            if (&window == screen.get()) return screen->Ready();
            return mfd->Ready();
        };
        // An ASSERT in a helper leaves the helper only; the test itself would go on after a
        // timeout.
        ASSERT_TRUE(test::WaitWithEvents(ready, 15000));
    }
    void FillStep1() {
        // The CNPJ goes first and its exit handler is called by hand, as if the user had left the
        // field. That handler can lock or unlock IE and IM, so filling those two has to come after
        // it.
        screen->meCNPJ->SetText("11.222.333/0001-81");
        screen->meCNPJExit();
        screen->edIE->setText("123456789");
        screen->edIM->setText("98765");
    }
    size_t FrameCount() { return printer.Frames().size(); }
    // "Gravar", answering Yes to the question of the permanent recording.
    void Record() {
        // The answer is queued before the click, because the question is asked while the click is
        // still being handled.
        dialogs.QueueAnswer(DialogAnswer::Yes);
        screen->btGravar->click();
    }
    // Takes a frame count read earlier, so the reads made when the wizard opened stay out of the
    // comparison.
    std::vector<std::string> CommandsSince(size_t first) {
        std::vector<std::string> commands;
        auto frames = printer.Frames();
        for (size_t i = first; i < frames.size(); ++i) commands.push_back(CommandOf(frames[i]));
        return commands;
    }
    // Searches from the printer's very first frame and returns the first match, or an empty
    // string. After a second recording in the same test it would still find the frame of the
    // first.
    std::string FrameOf(const std::string& command) {
        for (const std::string& f : printer.Frames())
            if (CommandOf(f) == command) return f;
        return {};
    }
    bool WaitEnd() {
        // Returns at once if ends already holds a result, so tests clear ends before they wait for
        // a second one.
        return test::WaitWithEvents([&] { return !ends.empty(); }, 20000);
    }
    // Chooses the reason of the dialog that the next action opens.
    void ChooseReason(ReasonDialog* dialog, size_t item) {
        // The dialog blocks inside the click that opens it. A zero timer set beforehand fires in
        // the dialog's own event loop, so this has to be called before that click.
        QTimer::singleShot(0, dialog, [dialog, item] {
            dialog->items[item]->setChecked(true);
            test::GrabIfAsked(dialog, dialog->objectName());
            dialog->btProceder->click();
        });
    }

    // Members are built in this order before SetUp runs, and mainWindow is a widget, so this line
    // can't move below it.
    QApplication& application = test::Application();  // before any widget
    test::VirtualPrinter printer;
    MemorySettings settings;
    RecordingDialogs dialogs;
    // Declared after dialogs so that it is destroyed first and never refers to a recorder that is
    // gone.
    ScopedDialogs scoped{dialogs};
    // A path prefix, not a folder: "owner.usr" is appended straight after the last underscore. The
    // process id keeps parallel runs apart.
    std::string folder = ::testing::TempDir() + "orbidex_reg_" + std::to_string(::getpid()) + "_";
    QWidget mainWindow;
    std::unique_ptr<TfmGravaUSR> screen;
    std::unique_ptr<TfmCadastroMFD> mfd;
    // One entry for each finished signal of either window, in order; comparing the whole vector
    // also catches a signal sent twice.
    std::vector<bool> ends;
};

TEST_F(Wizards, RecordsTheOwnerAndClosesWithOk) {
    Open(*screen);
    EXPECT_FALSE(screen->ManualEntry());
    EXPECT_EQ(screen->meNSMFD->Text().toStdString(), vprinter::kFactoryMfdSerial);
    EXPECT_EQ(screen->meNSImpr->Text().trimmed(), "VP0100610000000000001");
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_TRUE(screen->lbCalculo->isHidden());  // TR-30 M
    FillStep1();
    EXPECT_EQ(screen->meCodGT->Text().toStdString(), ProposeGtCode("11.222.333/0001-81"));
    test::GrabIfAsked(screen.get(), "fmGravaUSR_step1");
    screen->btContinuar1->click();
    EXPECT_EQ(screen->Step(), 2);
    EXPECT_EQ(screen->edModeloImpr->text(), "TR-30 M");
    EXPECT_EQ(screen->meVersaoSB->Text(), "01.04.00");
    test::GrabIfAsked(screen.get(), "fmGravaUSR_step2");
    screen->btContinuar2->click();
    test::GrabIfAsked(screen.get(), "fmGravaUSR_step3");
    screen->btContinuar3->click();
    EXPECT_EQ(screen->Step(), 4);
    test::GrabIfAsked(screen.get(), "fmGravaUSR_step4");

    // Counted after the steps have been walked through, so the list below holds just what
    // recording sends.
    const size_t before = FrameCount();
    Record();
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    // The order is part of the check: clock (200), owner (208), clearing (201), then the remaining
    // programming with the currency symbol (205) near the end.
    EXPECT_EQ(CommandsSince(before),
              (std::vector<std::string>{"FS M 200", "FS M 208", "FS M 201", "FS M 204",
                                        "FS R 200 095", "FS M 205", "FS M 206"}));
    // The expected frame comes from the program's own encoder, so the size check below gives a
    // second measure: 3 command bytes, 20 + 20 + 20 + 10 + 8 = 78 of fields and one more make 82.
    OwnerCommandRecord expected;
    expected.Set(OwnerCommandRecord::kCnpj, 20, "11.222.333/0001-81");
    expected.Set(OwnerCommandRecord::kIe, 20, "123456789");
    expected.Set(OwnerCommandRecord::kIm, 20, "98765");
    expected.Set(OwnerCommandRecord::kGtCode, 10, ProposeGtCode("11.222.333/0001-81"));
    expected.Set(OwnerCommandRecord::kBlock, 8, "00000000");
    const orbidex::Frame frame = *WriteOwnerDataFrame(expected, false);
    EXPECT_EQ(FrameOf("FS M 208"), std::string(frame.begin(), frame.end()));
    EXPECT_EQ(FrameOf("FS M 208").size(), 82u);
    EXPECT_EQ(FrameOf("FS M 201").substr(3, 6), "ZZZZZZ");
    EXPECT_EQ(FrameOf("FS M 204").substr(3, 2), "32");
    EXPECT_EQ(FrameOf("FS M 205").substr(3, 2), " R");
    EXPECT_EQ(FrameOf("FS M 206").substr(3, 2), "02");
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().text, kOwnerRecordedText);
    EXPECT_EQ(dialogs.Messages().back().icon, DialogIcon::Information);
    auto state = printer.StateCopy();
    EXPECT_EQ(state.ownerCnpj, "11.222.333/0001-81");
    EXPECT_EQ(state.ownerIe, "123456789");
    EXPECT_EQ(state.currencySymbol, " R");

    // A second owner the same day is refused by the printer: shown, closed without OK.
    ends.clear();
    // The window is reused without filling it again; its fields still pass the validations, as FS
    // M 208 does go out.
    dialogs.Clear();
    Open(*screen);
    const size_t again = FrameCount();
    Record();
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(ends, std::vector<bool>{false});
    // A refusal of the owner itself stops the run: neither the clearing nor any later programming
    // is sent.
    EXPECT_EQ(CommandsSince(again), (std::vector<std::string>{"FS M 200", "FS M 208"}));
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_NE(dialogs.Messages().back().text.find("Usuário já programado"), std::string::npos);
}

// Recording the owner is permanent: "Gravar" asks first, from any step, and only Yes sends.
TEST_F(Wizards, GravarAsksBeforeTheOwnerIsRecorded) {
    Open(*screen);
    FillStep1();
    // Cancel has to count as No. Each round starts from cleared messages, so exactly one question
    // must have been shown.
    for (DialogAnswer answer : {DialogAnswer::No, DialogAnswer::Cancel}) {
        dialogs.Clear();
        dialogs.QueueAnswer(answer);
        const size_t before = FrameCount();
        screen->btGravar->click();
        // Lets anything the click posted run first; otherwise a frame sent late could slip past
        // the comparison.
        QCoreApplication::processEvents();
        EXPECT_EQ(FrameCount(), before);
        EXPECT_TRUE(screen->isVisible());
        EXPECT_EQ(screen->Step(), 1);
        const auto shown = dialogs.Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Aviso");
        EXPECT_EQ(shown[0].text, kOwnerRecordQuestion);
        EXPECT_EQ(shown[0].icon, DialogIcon::Question);
        EXPECT_EQ(shown[0].buttons, DialogButtons::YesNo);
    }
    EXPECT_NE(std::string(kOwnerRecordQuestion).find("não pode ser desfeita"), std::string::npos);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(printer.StateCopy().ownerCnpj, "");
}

// A step refused after FS M 208: the wizard says the owner is recorded and which steps were
// refused, never "Usuário gravado!". Once the programming is cleared as well it closes as
// recorded, so a send run waiting for it goes on; a refused FS M 201 closes it without OK.
struct RefusedAfterOwnerRow {
    const char* name;
    int command;       // FS command code refused (FS R 200 is register reads as well)
    const char* code;  // the error answered
    bool recorded;     // closes with OK
    const char* says;  // the report begins so, after its first line
};

// Adds the row parameter to the same fixture, so each row runs with a fresh printer and fresh
// windows.
class RefusedAfterOwner : public Wizards,
                          public ::testing::WithParamInterface<RefusedAfterOwnerRow> {};

TEST_P(RefusedAfterOwner, IsReportedAndClosesAsRecordedOnceTheProgrammingIsCleared) {
    const RefusedAfterOwnerRow& row = GetParam();
    Open(*screen);
    FillStep1();
    // Set after Open, since the fault goes by code alone and 200 would refuse the register reads
    // that the opening may need.
    printer.Faults([&](vprinter::Faults& f) { f.errorFor[row.command] = row.code; });
    Record();
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(ends, std::vector<bool>{row.recorded});
    ASSERT_FALSE(dialogs.Messages().empty());
    for (const auto& m : dialogs.Messages()) EXPECT_NE(m.text, kOwnerRecordedText);
    const auto last = dialogs.Messages().back();
    // The icon follows the outcome: a warning when the wizard still closes as recorded, an error
    // when it closes without OK.
    EXPECT_EQ(last.icon, row.recorded ? DialogIcon::Warning : DialogIcon::Error);
    // rfind with position 0 works as "starts with". Only the first refused step is fixed by the
    // row; lines after it are free to vary.
    EXPECT_EQ(last.text.rfind(std::string("Usuário gravado (FS M 208 aceito), mas a gravação não "
                                          "terminou:\r\n") +
                                  row.says,
                              0),
              0u)
        << last.text;
    EXPECT_NE(last.text.find("Não grave o usuário de novo"), std::string::npos) << last.text;
    // FS M 208 was accepted in every row, so the printer holds the owner even where the wizard
    // ends without OK. This is why the text tells the user not to record again.
    EXPECT_EQ(printer.StateCopy().ownerCnpj, "11.222.333/0001-81");
}

// Rows one and two differ from the third in that the clearing went through, which is what decides
// between recorded and not recorded.
const RefusedAfterOwnerRow kRefusedAfterOwnerRows[] = {
    {"CurrencySymbol", 205, "043", true, "- passo 6, símbolo da moeda (FS M 205): erro 043"},
    // The clock and every register read: the symbol still goes out.
    {"ClockAndRegisterReads", 200, "088", true,
     "- passo 1, acerto do relógio (FS M 200): erro 088"},
    {"Clearing", 201, "088", false, "- passo 3, limpeza da programação (FS M 201): erro 088"},
};

// GoogleTest builds the test names from these, so a row's name must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Steps, RefusedAfterOwner, ::testing::ValuesIn(kRefusedAfterOwnerRows),
                         [](const ::testing::TestParamInfo<RefusedAfterOwnerRow>& info) {
                             return info.param.name;
                         });

struct WizardsTr30L : Wizards {
    // GoogleTest creates fixtures without arguments, so another model needs a class whose default
    // constructor passes it on.
    WizardsTr30L() : Wizards(ModelTR30L) {}
};

TEST_F(WizardsTr30L, TransportFeaturesCarryTheStateAndTheCriterion) {
    // Set before the wizard opens, so that it is in force when the screen prepares its fields.
    App().TransportFeatures = true;
    Open(*screen);
    EXPECT_TRUE(screen->rbTruncamento->isVisibleTo(screen.get()));
    FillStep1();
    screen->rbTruncamento->setChecked(true);
    screen->cbModoTransporte->click();
    EXPECT_TRUE(screen->comboUF->isEnabled());
    screen->comboUF->setCurrentIndex(screen->comboUF->findText("SP"));
    // The change handler is called by hand in place of a user's choice; it stores the state in the
    // settings, which the next line reads.
    screen->comboUFChange();
    EXPECT_EQ(settings.ReadInt("Estado"), 25);

    // The confirmation refused keeps the screen at the box; accepted, it records.
    const size_t before = FrameCount();
    // The first question belongs to the transport box: No to it returns the focus there and sends
    // nothing.
    dialogs.QueueAnswer(DialogAnswer::No);
    screen->btGravar->click();
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(FrameCount(), before);
    EXPECT_EQ(screen->focusWidget(), screen->cbModoTransporte);
    // Two answers are needed in this mode: this Yes for the transport question, then the one
    // Record queues for the permanent recording.
    dialogs.QueueAnswer(DialogAnswer::Yes);
    Record();
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_EQ(CommandsSince(before),
              (std::vector<std::string>{"FS M 200", "FS M 208", "FS M 201", "FS M 204", "FS C 223",
                                        "FS R 200 095", "FS M 205", "FS M 206"}));
    const std::string owner = FrameOf("FS M 208");
    // Two bytes more than the 82 of a frame without state. The state takes bytes 81 and 82, in
    // front of the last byte.
    ASSERT_EQ(owner.size(), 84u);
    EXPECT_EQ(owner.substr(81, 2), "SP");
    EXPECT_EQ(FrameOf("FS C 223")[3], '1');
    EXPECT_TRUE(printer.StateCopy().transportMode);
}

TEST_F(Wizards, ValidationsKeepTheScreenAtTheField) {
    Open(*screen);
    struct Case {
        // Each row spoils one thing in an otherwise valid step 1 and lists the answers to give.
        // The message is the last one shown, and the focus is the field the user is sent back to.
        const char* name;
        void (*change)(TfmGravaUSR&);
        std::vector<DialogAnswer> answers;
        const char* message;
        const char* focus;
    } cases[] = {
        {"cnpj",
         [](TfmGravaUSR& s) { s.meCNPJ->SetText("11.222.333/0001-82"); },
         {},
         "CNPJ inválido!",
         "meCNPJ"},
        {"ie blank",
         [](TfmGravaUSR& s) { s.edIE->clear(); },
         {DialogAnswer::No},
         "Campo IE em branco!\r\nContinua a gravação?",
         "edIE"},
        {"im blank",
         [](TfmGravaUSR& s) { s.edIM->clear(); },
         {DialogAnswer::No},
         "Campo IM em branco!\r\nContinua a gravação?",
         "edIM"},
        {"both blank",
         [](TfmGravaUSR& s) { s.edIE->clear(), s.edIM->clear(); },
         {DialogAnswer::Yes, DialogAnswer::Yes},
         "Não é permitido IE e IM em branco!!",
         "edIE"},
    };
    for (const Case& c : cases) {
        // Repairs what the previous row spoiled. Going on to step 2 next makes the check for step
        // 1 meaningful, since the refusal must bring the wizard back.
        FillStep1();
        screen->btContinuar1->click();
        c.change(*screen);
        dialogs.Clear();
        for (DialogAnswer a : c.answers) dialogs.QueueAnswer(a);
        const size_t before = FrameCount();
        screen->btGravar->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen->isVisible()) << c.name;
        EXPECT_EQ(screen->Step(), 1) << c.name;
        EXPECT_EQ(FrameCount(), before) << c.name;
        ASSERT_FALSE(dialogs.Messages().empty()) << c.name;
        EXPECT_EQ(dialogs.Messages().back().text, c.message) << c.name;
        EXPECT_EQ(screen->focusWidget()->objectName(), c.focus) << c.name;
    }
    EXPECT_TRUE(ends.empty());

    // The CNPJ of ones locks IE and IM with twenty ones; another unlocks them.
    screen->meCNPJ->SetText("11.111.111/1111-11");
    screen->meCNPJExit();
    EXPECT_EQ(screen->edIE->text(), QString(20, '1'));
    EXPECT_FALSE(screen->edIM->isEnabled());
    FillStep1();
    EXPECT_TRUE(screen->edIM->isEnabled());
    // Decimals: the quantity takes 4, the value does not.
    screen->meNCasasQtdes->SetText("4");
    screen->meNCasasValores->SetText("4");
    EXPECT_EQ(screen->meNCasasQtdes->Text(), "4");
    EXPECT_EQ(screen->meNCasasValores->Text(), "2");
}

TEST_F(Wizards, AnMfdSerialRefusalMeansManualEntry) {
    // Set before Open, because the MFD serial is read while the wizard opens. Code 201 stands here
    // for that read, not for the clearing.
    printer.Faults([](vprinter::Faults& f) { f.errorFor[201] = "014"; });
    Open(*screen);
    EXPECT_TRUE(screen->ManualEntry());
    EXPECT_TRUE(screen->lbOffline1->isVisible());
    EXPECT_FALSE(screen->meNSImpr->isReadOnly());
    // A backslash fixes the zero after it and a bare 0 takes a digit. So QZ06, two digits, BR,
    // four fixed zeros and eight digits make 20 characters, as in QZ0612BR000012345678 below.
    EXPECT_EQ(screen->meNSImpr->EditMaskText(), "QZ\\0600BR\\0\\0\\0\\000000000;1;_");
    test::GrabIfAsked(screen.get(), "fmGravaUSR_manual");
    FillStep1();
    const size_t before = FrameCount();
    screen->btGravar->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(FrameCount(), before);  // "Gravar" does nothing
    EXPECT_TRUE(screen->isVisible());
    screen->meNSImpr->SetText("QZ0612BR000012345678");
    screen->btContinuar1->click();
    EXPECT_EQ(screen->edModeloImpr->text(), "TR-30 M");
}

TEST_F(Wizards, SavedFileImportsBackAndRefusedFilesChangeNothing) {
    Open(*screen);
    FillStep1();
    screen->btContinuar1->click();
    screen->edRazaoSocialUsuario->setText("Padaria São João");
    screen->meCPFRespUsuario->SetText("111.444.777-35");
    screen->edNumLacreExt->SetText("0000123");
    screen->btContinuar2->click();
    screen->meCNPJAut->SetText("11.444.777/0001-61");
    screen->btContinuar3->click();
    screen->meCNPJEmit->SetText("11.222.333/0001-81");
    screen->meDataEmissao->SetText("15/03/2024");
    screen->meValorNF->SetText("001.500,00");

    const std::string path = folder + "owner.usr";
    // Both the file name and the choice of reason must be waiting before the save button is
    // clicked, as the click runs through both dialogs.
    dialogs.QueueFile(path);
    ChooseReason(screen->fmGravaUSR_motivo, 1);
    screen->btSalvarDados->click();
    EXPECT_EQ(screen->Step(), 1);
    ASSERT_FALSE(dialogs.FileRequests().empty());
    // The serial set in SetUp has 21 characters and the name keeps 20 of them, so its final 1 is
    // missing here.
    EXPECT_EQ(dialogs.FileRequests().back().fileName, "NSVP010061000000000000.usr");
    EXPECT_EQ(dialogs.FileRequests().back().initialFolder, folder + "usr");
    EXPECT_EQ(dialogs.FileRequests().back().title, "Dados do Usuário");
    EXPECT_EQ(dialogs.FileRequests().back().filter, "Arquivo de dados do usuário (*.usr)|*.usr");
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 1932u);
    // The reason is stored as a raw byte, not as text: item 1 of the dialog gives 11.
    EXPECT_EQ(static_cast<unsigned char>(bytes[139]), 11);
    EXPECT_EQ(bytes.substr(0, 7), "TR-30 M");

    // Cleared, then imported back.
    screen->btLimpar1Click();
    screen->btLimpar2Click();
    screen->btLimpar5Click();
    EXPECT_EQ(screen->edRazaoSocialUsuario->text(), "");
    dialogs.QueueFile(path);
    screen->btImportar->click();
    EXPECT_EQ(screen->meCNPJ->Text(), "11.222.333/0001-81");
    EXPECT_EQ(screen->edRazaoSocialUsuario->text(), "Padaria São João");
    EXPECT_EQ(screen->edNumLacreExt->Text(), "0000123");
    EXPECT_EQ(screen->meValorNF->Text(), "001.500,00");
    EXPECT_EQ(screen->meDataEmissao->Text(), "15/03/2024");

    // A broken copy, a directory: the message, and the fields stay.
    std::string broken = bytes;
    // Flips one bit and keeps the size at 1932, so the sum, not the length, must give the file
    // away. The second case names the temporary folder itself, which fails on format instead.
    broken[300] ^= 1;
    std::ofstream(path + ".bad", std::ios::binary) << broken;
    struct Case {
        std::string file;
        const char* message;
    } cases[] = {{path + ".bad", "Arquivo inconsistente!"},
                 {folder.substr(0, folder.rfind('/')), "O formato do arquivo não é válido!"}};
    for (const Case& c : cases) {
        // A value that is not in the file shows whether a refused import touched the fields.
        screen->edRazaoSocialUsuario->setText("Outra");
        dialogs.QueueFile(c.file);
        screen->btImportar->click();
        EXPECT_EQ(dialogs.Messages().back().text, c.message) << c.file;
        EXPECT_EQ(screen->edRazaoSocialUsuario->text(), "Outra") << c.file;
    }
    // Leaving the reason dialog writes nothing.
    std::remove(path.c_str());
    screen->btContinuar1->click();
    screen->btContinuar2->click();
    screen->btContinuar3->click();
    dialogs.QueueFile(path);
    QTimer::singleShot(0, screen->fmGravaUSR_motivo,
                       [this] { screen->fmGravaUSR_motivo->btSair->click(); });
    screen->btSalvarDados->click();
    EXPECT_TRUE(ReadFile(path).empty());
    std::remove((path + ".bad").c_str());

    // A write that fails is reported, never taken for a saved file.
    screen->btContinuar1->click();
    screen->btContinuar2->click();
    screen->btContinuar3->click();
    // The folder does not exist and is not created, so the write fails. Only the start of the
    // message is compared.
    dialogs.QueueFile(folder + "missing-folder/owner.usr");
    ChooseReason(screen->fmGravaUSR_motivo, 0);
    screen->btSalvarDados->click();
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().text.rfind("Não foi possível gravar o arquivo!", 0), 0u);
    EXPECT_EQ(dialogs.Messages().back().title, "Erro");
}

TEST_F(Wizards, EveryWayOutReportsOnceAndTheOpenerGoesOn) {
    // ShowScreen finds a window by its registered name. The opener passed to it is the one
    // disabled, which is why mainWindow stays enabled below.
    RegisterScreen(screen.get());
    QWidget sendScreen;
    sendScreen.show();
    ASSERT_EQ(ShowScreen("fmGravaUSR", &sendScreen), screen.get());
    EXPECT_FALSE(sendScreen.isEnabled());
    EXPECT_TRUE(mainWindow.isEnabled());
    ASSERT_TRUE(test::WaitWithEvents([&] { return screen->Ready(); }, 15000));
    screen->btSair->click();
    EXPECT_EQ(ends, std::vector<bool>{false});
    EXPECT_TRUE(sendScreen.isEnabled());

    // Back with the main window as owner; the window's close button is not OK either.
    Open(*screen);
    EXPECT_FALSE(mainWindow.isEnabled());
    screen->close();
    EXPECT_EQ(ends, (std::vector<bool>{false, false}));
    EXPECT_FALSE(screen->isVisible());

    // Recorded after being opened by the send run: finished(true), once.
    ends.clear();
    ShowScreen("fmGravaUSR", &sendScreen);
    ASSERT_TRUE(test::WaitWithEvents([&] { return screen->Ready(); }, 15000));
    FillStep1();
    Record();
    ASSERT_TRUE(WaitEnd());
    // Gives a second finished signal the chance to arrive before the single entry is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_TRUE(sendScreen.isEnabled());
}

TEST_F(Wizards, MfdRegistrationOfAReplacedMfd) {
    // Owner and new MFD are in place before Open, because the wizard reads both from the printer
    // as it opens.
    printer.State([](vprinter::PrinterState& s) {
        s.ownerCnpj = "11.222.333/0001-81";
        s.ownerIe = "4455";
    });
    printer.With([](vprinter::Engine& e) { vprinter::ReplaceMfd(e); });
    // The serial is asked from the engine, so the test does not depend on which one the
    // replacement gets.
    const std::string fitted = printer.With(
        [](vprinter::Engine& e) { return vprinter::FindFiscalModule(e)->MfdSerial(); });
    ASSERT_NE(fitted, vprinter::kFactoryMfdSerial);
    Open(*mfd);
    EXPECT_EQ(mfd->meCNPJ->Text(), "11.222.333/0001-81");
    EXPECT_EQ(mfd->edIE->text(), "4455");
    EXPECT_TRUE(mfd->edIE->isReadOnly());
    EXPECT_EQ(mfd->meNSMFD->Text().toStdString(), fitted);
    mfd->edNumLacreMFD->SetText("0000042");
    test::GrabIfAsked(mfd.get(), "fmCadastroMFD_step1");
    mfd->btContinuar1->click();
    EXPECT_EQ(mfd->Step(), 2);

    // The technician's CPF shows for the maker's own staff only.
    mfd->edNumAtestadoAut->setText("kestra");
    mfd->edNumAtestadoAutExit();
    EXPECT_TRUE(mfd->meCPFTecnico->isHidden());
    mfd->edNumAtestadoAut->setText("KESTRA");
    mfd->edNumAtestadoAutExit();
    EXPECT_FALSE(mfd->meCPFTecnico->isHidden());
    mfd->meCPFTecnico->SetText("111.444.777-35");
    mfd->meCNPJAut->SetText("11.444.777/0001-61");
    test::GrabIfAsked(mfd.get(), "fmCadastroMFD_step2");

    const std::string path = folder + "mfd.cmfd";
    dialogs.QueueFile(path);
    ChooseReason(mfd->fmCadastroMFD_motivo, 0);
    mfd->btSalvarDados->click();
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 1932u);
    EXPECT_EQ(bytes.substr(0, 11), "CMFDTR-30 M");
    // This file keeps its reason at byte 140, one after the place used in the owner's file, and
    // item 0 here gives 20.
    EXPECT_EQ(static_cast<unsigned char>(bytes[140]), 20);
    EXPECT_EQ(bytes.substr(1187, 14), "111.444.777-35");
    EXPECT_EQ(bytes.substr(110, 20), fitted);
    EXPECT_EQ(mfd->Step(), 1);

    // Imported back into a cleared screen.
    mfd->btLimpar2Click();
    EXPECT_TRUE(mfd->meCPFTecnico->isHidden());
    dialogs.QueueFile(path);
    mfd->btImportar->click();
    EXPECT_EQ(mfd->edNumAtestadoAut->text(), "KESTRA");
    EXPECT_FALSE(mfd->meCPFTecnico->isHidden());
    EXPECT_EQ(mfd->meCPFTecnico->Text(), "111.444.777-35");

    const size_t before = FrameCount();
    mfd->btGravar->click();
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_EQ(dialogs.Messages().back().text, "MFD Cadastrada!\r\n");
    // Registration is a single command. The seal typed with seven digits goes out with eight:
    // 0000042 becomes 00000042.
    EXPECT_EQ(CommandsSince(before), std::vector<std::string>{"FS M 207"});
    EXPECT_EQ(FrameOf("FS M 207").substr(3, 8), "00000042");
    EXPECT_FALSE(printer.With([](vprinter::Engine& e) {
        return vprinter::FindFiscalModule(e)->MfdAwaitingRegistration();
    }));

    // The same MFD again: the printer's refusal is shown and the opener is told it failed.
    ends.clear();
    Open(*mfd);
    mfd->btGravar->click();
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(ends, std::vector<bool>{false});
    EXPECT_NE(dialogs.Messages().back().text.find("MFD já cadastrada"), std::string::npos);
}

// Last in the file: the windows' end stops the shared printer job queue for the process (ctest
// runs every test in a process of its own).
struct WizardsInTheApplication : Wizards {};

TEST_F(WizardsInTheApplication, BothAreRegisteredAndTheMainButtonOpensTheOwnerWizard) {
    // CreateWindows builds the program's own set beside the fixture's two wizards; the lookups by
    // name must find that set.
    auto windows = CreateWindows();
    EXPECT_EQ(FindScreen("fmGravaUSR"), windows->fmGravaUSR.get());
    EXPECT_EQ(FindScreen("fmCadastroMFD"), windows->fmCadastroMFD.get());
    windows->fmMain->btGravaUSR->click();
    EXPECT_TRUE(windows->fmGravaUSR->isVisible());
    EXPECT_FALSE(windows->fmMain->isEnabled());
    ASSERT_TRUE(test::WaitWithEvents([&] { return windows->fmGravaUSR->Ready(); }, 15000));
    windows->fmGravaUSR->btSair->click();
    EXPECT_TRUE(windows->fmMain->isEnabled());
    // Destroyed here, while the port and the settings that TearDown takes away still exist.
    windows.reset();
}

}  // namespace
}  // namespace orbidex
