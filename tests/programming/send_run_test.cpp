// The send run against the in-process virtual printer: the frames it sends, the checks made
// before the printer's programming is cleared, the owner hand-off and the per-printer copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "commands/readbacks.h"
#include "commands/registers.h"
#include "link/exchange.h"
#include "link/port.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/shutdown.h"
#include "programming/config_record.h"
#include "programming/send_run.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "support/bitmaps.h"
#include "support/frames.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

namespace fs = std::filesystem;
using test::FsFrame;

// A longer text is cut to the width, since resize works both ways, so a value must fit its field
// to arrive whole.
std::string Pad(const std::string& s, size_t width) {
    std::string r = s;
    r.resize(width, ' ');
    return r;
}

// Tax rates with an empty slot between two, payment methods 1 and 2 only, one report, one
// voucher, a header and ECF number 999.
ConfigRecord SmallRecord() {
    // Whatever is not set below keeps the defaults of a fresh record, and the frame list of the
    // whole-run test depends on some of them, such as the currency names.
    ConfigRecord r = FreshConfigRecord(ModelTR30M);
    // Slots count from 0 here and from 1 on the wire, so entries 0 and 2 go out as 01 and 03. The
    // type 'N' is sent as 0 and 'S' as 1.
    r.taxRates[0] = {'N', "1800"};
    r.taxRates[2] = {'S', "0500"};
    r.payments[1].description = Pad("Cartao", 15);
    r.managementReports[1] = Pad("Conferencia", 15);
    r.vouchers[2] = Pad("Recebimento", 15);
    r.applicationName = Pad("Caixa Livre", 42);
    r.storeId = "LJ01";
    r.descriptionOneLine = '1';
    r.headerInAdvance = '1';
    r.companyName = Pad("Padaria S.A.", 60);
    r.addressBlock = Pad("Rua A, 1\r\nCentro", 140);
    r.ecfNumber = "999";
    return r;
}

// Stands in for the screen or command line that drives a run, and counts what the run reports to
// it. canRecordOwner is the one value that flows back: it decides whether a printer without an
// owner makes the run pause or fail.
struct RecordingObserver : SendObserver {
    void StepStarted(int step) override { steps.push_back(step); }
    void RunStarted() override { ++runStarted; }
    void Advance() override { ++advanced; }
    bool CanRecordOwner() const override { return canRecordOwner; }
    std::vector<int> steps;
    int runStarted = 0;
    int advanced = 0;
    bool canRecordOwner = false;
};

// A printer on which a run can succeed: in MIT and with an owner recorded. Tests that need a
// refusal take one of these away afterwards.
vprinter::PrinterState Ready(int model) {
    vprinter::PrinterState s;
    s.model = model;
    s.mit = true;
    s.ownerCnpj = "11.111.111/1111-11";
    s.serial = "VPSERIAL0042";
    return s;
}

// Each test gets its own virtual printer, an open port to it, a recorder for dialogs and a
// temporary folder. The application state is global, so SetUp resets it and fills in what a run
// expects of a connected printer.
class SendRunTest : public ::testing::Test {
  protected:
    // The model is a constructor argument because the printer is built before SetUp runs; a
    // derived fixture picks another model this way.
    explicit SendRunTest(int model = ModelTR30M) : printer(Ready(model)) {}

    void SetUp() override {
        // Has to come before the connection, model and identity are filled in below, or it would
        // wipe them.
        ResetAppState();
        ResetShutdown();
        SetDialogs(&dialogs);
        folder = fs::temp_directory_path() / ("orbidex-send-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        // The per-printer copy of a configuration is written into this subfolder. A test deletes
        // it to make that write fail.
        fs::create_directories(folder / "c2k");
        std::string error;
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false, &error), 0) << error;
        AppState& app = App();
        app.connected = true;
        // Taken from the printer itself, so that the derived fixtures need no setup of their own
        // for the model.
        app.PrinterModel = printer.StateCopy().model;
        app.applicationFolder = folder.string() + "/";
        PrinterIdentity identity;
        // The serial is padded to 21 places, and the status line shows it with that padding.
        identity.PrinterSerial = Pad("VPSERIAL0042", 21);
        app.SetIdentity(identity);
    }
    void TearDown() override {
        ClosePort();
        // The global dialog pointer refers to a member of this fixture and would dangle once the
        // fixture is gone.
        SetDialogs(nullptr);
        fs::remove_all(folder);
    }

    std::string WriteRecord(const ConfigRecord& record, const std::string& name = "cfg.c2k") {
        const std::string path = (folder / name).string();
        // A fatal assertion returns without a value and so cannot be used in a function that
        // returns a string; a failed write is reported and the test goes on.
        EXPECT_TRUE(WriteConfigFile(path, record));
        return path;
    }
    SendOptions Options(const std::string& path) {
        SendOptions o;
        o.configPath = path;
        // The same number as in SmallRecord. Where a test needs to tell the two sources apart it
        // changes this one.
        o.ecfNumber = "999";
        return o;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.Messages()) texts.push_back(m.text);
        return texts;
    }
    // rfind with position 0 is a test for a prefix. The search covers the frames of all runs in
    // the test so far, because clearing the dialogs does not clear the frames.
    bool Sent(const std::string& prefix) {
        const auto frames = printer.Frames();
        return std::any_of(frames.begin(), frames.end(),
                           [&](const std::string& f) { return f.rfind(prefix, 0) == 0; });
    }

    test::VirtualPrinter printer;
    RecordingDialogs dialogs;
    fs::path folder;
};

const std::string kGs6 = "\x1D\x06";
// Register reads share the frame number 200, so the register's three digits are what tells them
// apart.
std::string Reg(const char* number) {
    return FsFrame('R', 200, number);
}

TEST_F(SendRunTest, WholeRunSendsTheRecordFrameByFrame) {
    RecordingObserver observer;
    SendOptions options = Options(WriteRecord(SmallRecord()));
    // Makes the result offer the number after the one sent, which is checked below with 999.
    options.autoIncrement = true;
    SendRun run(options, observer);
    const SendResult result = run.RunWhole();
    ASSERT_EQ(result.status, SendResult::Status::Success) << ::testing::PrintToString(Texts());

    const std::vector<std::string> frames = printer.Frames();
    ASSERT_GE(frames.size(), 3u);
    // The clock carries the PC's time: check its place and shape, not its digits.
    EXPECT_EQ(frames[2].substr(0, 3), std::string("\x1C"
                                                  "M\xC8"));
    EXPECT_EQ(frames[2].size(), 18u);
    // The first three frames are checked apart, because the clock among them changes from run to
    // run. The size assertion above keeps this start inside the list.
    std::vector<std::string> rest(frames.begin() + 3, frames.end());
    // The order is part of what is tested: clearing, the owner check, then the record's parts one
    // after the other, with the ECF number after the tables. Payment 1, report 1 and voucher 2 of
    // the record appear as 02, 02 and 03, and report and voucher slots left blank send nothing.
    const std::vector<std::string> expected = {
        FsFrame('M', 201, "ZZZZZZ"),
        kGs6,  // owner recorded?
        FsFrame('M', 202, "Padaria S.A.\n\xFF\xFFRua A, 1\r\nCentro\xFF"),
        FsFrame('C', 202, "0101800"),
        FsFrame('C', 202, "0310500"),  // slot 2 is empty: nothing sent
        FsFrame('M', 206, "02"),
        FsFrame('C', 203, "02" + Pad("Cartao", 15)),
        FsFrame('C', 205, "02" + Pad("Conferencia", 15)),
        FsFrame('C', 204, "03" + Pad("Recebimento", 15)),
        FsFrame('C', 214, Pad("Caixa Livre", 42) + std::string(42, ' ')),
        FsFrame('C', 211,
                Pad("Real", 25) + Pad("Reais", 25) + Pad("Centavo", 25) + Pad("Centavos", 25)),
        FsFrame('C', 201, "0"),
        FsFrame('C', 212,
                "27"
                "01"
                "06"
                "0"
                "0"),  // header printed in advance: '0'
        FsFrame('C', 206, "1"),
        FsFrame('C', 207, "00"),
        FsFrame('C', 208, "LJ01"),
        Reg("108"),  // the printer's flag is off and so is the box: nothing sent
        FsFrame('M', 203, "999"),
        Reg("083"),
        Reg("107"),
    };
    // Before the clock is set, the run asks just for the status and for register 108, so nothing
    // has been changed yet if one of the early checks fails.
    EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 2),
              (std::vector<std::string>{kGs6, Reg("108")}));
    EXPECT_EQ(rest, expected);
    // Repeats the comparison frame by frame so that a failure names the position. The smaller size
    // bounds it, because the lists may differ in length.
    for (size_t i = 0; i < std::min(rest.size(), expected.size()); ++i)
        EXPECT_EQ(rest[i], expected[i]) << "frame " << i;

    EXPECT_EQ(observer.advanced, kSendProgressSteps);
    EXPECT_EQ(observer.runStarted, 1);
    EXPECT_EQ(result.nextEcfNumber, "001");  // 999 is followed by 001
    EXPECT_EQ(result.ecfNumber, "999");
    EXPECT_EQ(result.serial, "VPSERIAL0042");
    EXPECT_EQ(result.statusLine, " Núm. Série: " + Pad("VPSERIAL0042", 21) +
                                     "       SB: V.01.04.00       Núm. ECF: 999");
    // The whole list is compared, so a successful run shows this one message and no warning beside
    // it.
    EXPECT_EQ(Texts(), std::vector<std::string>{"Iniciação executada com sucesso!"});

    // A read-back shows the new programming.
    EXPECT_EQ(ReadApplicationName(), "Caixa Livre");
    // These functions ask the printer over the port, so they show that the programming took effect
    // and not merely that frames left. The table is tested before use because an empty optional
    // must not be dereferenced.
    const std::optional<TaxTable> taxes = ReadTaxRates();
    ASSERT_TRUE(taxes);
    EXPECT_EQ((*taxes)[2], (TaxRate{true, "0500"}));
    EXPECT_EQ(ReadEcfNumber(), "999");
}

TEST_F(SendRunTest, FpSwitchSendsTheFirstBoundEntryOrNothing) {
    App().switches.FP = true;
    ConfigRecord record = SmallRecord();
    // With the switch on, the choice of method depends on this flag, and with no entry flagged the
    // frame FS M 206 is left out.
    for (PaymentEntry& p : record.payments) p.bound = 'N';
    RecordingObserver observer;
    ASSERT_EQ(SendRun(Options(WriteRecord(record)), observer).RunWhole().status,
              SendResult::Status::Success);
    EXPECT_FALSE(
        Sent(std::string("\x1C"
                         "M\xCE")));

    // Without the switch the answer is 2 although each entry is marked 'N', so the flag is not
    // consulted.
    EXPECT_EQ(FirstBoundMethod(record, false), 2);
    EXPECT_EQ(FirstBoundMethod(record, true), std::nullopt);
    // Entries 3 and 6 are flagged; the search stops at the lower one and returns its number
    // counted from 1, hence 4.
    record.payments[3].bound = 'V';
    record.payments[6].bound = 'V';
    EXPECT_EQ(FirstBoundMethod(record, true), 4);
}

TEST(SendRunRules, GuillotineByteFollowsTheConnectedModel) {
    ConfigRecord saved = FreshConfigRecord(ModelTR30L);  // guillotine on, partial cut
    saved.guillotine = '1';
    // The connected TR30M gets the cut type itself, '2'. The TR10 gets a plain '1' from the same
    // record, so a file saved for one model can be sent to another.
    saved.cutType = '2';
    EXPECT_EQ(RecordGuillotineByte(saved, ModelTR30M), '2');
    EXPECT_EQ(RecordGuillotineByte(saved, ModelTR10), '1');
    saved.cutType = '1';
    EXPECT_EQ(RecordGuillotineByte(saved, ModelVEGA3), '1');
    // A switched-off guillotine wins over the cut type, which is still '1' here.
    saved.guillotine = '0';
    EXPECT_EQ(RecordGuillotineByte(saved, ModelTR30M), '0');
}

// The number runs from 001 to 999 and keeps its three digits. 000 is not used: an entered 000
// becomes 001, and 999 is followed by 001.
TEST(SendRunRules, EcfNumberField) {
    EXPECT_EQ(NormalizeEcfField("000"), "001");
    EXPECT_EQ(NormalizeEcfField("041"), "041");
    EXPECT_EQ(NextEcfNumber("041"), "042");
    EXPECT_EQ(NextEcfNumber("999"), "001");
    EXPECT_EQ(NextEcfNumber("009"), "010");
}

// Runs the inherited setup with a TR10 on the other end of the port, and SetUp copies that model
// into the application state.
class SendRunOnTr10 : public SendRunTest {
  protected:
    SendRunOnTr10() : SendRunTest(ModelTR10) {}
};

TEST_F(SendRunOnTr10, Tr30LRecordSendsGuillotineOne) {
    ConfigRecord record = SmallRecord();
    record.guillotine = '1';
    record.cutType = '2';
    RecordingObserver observer;
    ASSERT_EQ(SendRun(Options(WriteRecord(record)), observer).RunWhole().status,
              SendResult::Status::Success);
    // The fourth field is the guillotine byte: '1', although the record asks for cut type '2'. The
    // whole frame is compared, so the neighbouring fields are held fixed as well.
    EXPECT_TRUE(Sent(FsFrame('C', 212,
                             "27"
                             "01"
                             "06"
                             "1"
                             "0")));
}

class SendRunOnTr20T : public SendRunTest {
  protected:
    SendRunOnTr20T() : SendRunTest(ModelTR20T) {}
};

TEST_F(SendRunOnTr20T, BankTableGoesAfterTheDaylightSavingStep) {
    // The file goes to the printer byte for byte as a single frame, its leading escape included,
    // which is why the test can search for the text itself.
    const std::string table = "\x1BT001;BANCO DO TESTE\r\n237;OUTRO BANCO\r\n";
    const std::string path = (folder / "bancos.txt").string();
    ASSERT_TRUE(WriteFileAtomically(path, table));
    SendOptions options = Options(WriteRecord(SmallRecord()));
    options.sendBankTable = true;
    options.bankTablePath = path;
    RecordingObserver observer;
    ASSERT_EQ(SendRun(options, observer).RunWhole().status, SendResult::Status::Success);
    const auto frames = printer.Frames();
    const auto upload = std::find(frames.begin(), frames.end(), table);
    ASSERT_NE(upload, frames.end());
    // Register 108 is also read near the start of the run, so finding it somewhere would prove
    // little; it has to be the direct neighbour of the upload.
    EXPECT_EQ(*(upload - 1), Reg("108"));
    EXPECT_EQ(*(upload + 1), FsFrame('M', 203, "999"));
}

// Whatever can be found wrong on the computer stops the run before FS M 201.
TEST_F(SendRunTest, RefusedBeforeClearing) {
    // A four-bit bitmap breaks the colour depth rule, and the run shows the same text as the logo
    // check does.
    test::BmpShape fourBit;
    fourBit.bitsPerPixel = 4;
    ASSERT_TRUE(WriteFileAtomically((folder / "logo.bmp").string(), test::MakeBmp(fourBit)));
    ConfigRecord blankName = SmallRecord();
    // The name has a letter at position 21 and still counts as blank, so the check does not go by
    // the whole 42-character field.
    blankName.applicationName = Pad(std::string(20, ' ') + "X", 42);

    struct Case {
        const char* what;
        // Each case alters a fresh copy of otherwise good options, so a failure comes from that
        // one change.
        std::function<void(SendOptions&)> change;
        int step;
        std::string message;
    } cases[] = {
        {"bad logo",
         [&](SendOptions& o) {
             o.sendLogo = true;
             o.logoPath = (folder / "logo.bmp").string();
         },
         kStepLogo, "Arquivo não preto & branco!\r\n(profundidade de cor de 1 bit)"},
        {"no logo named", [](SendOptions& o) { o.sendLogo = true; }, kStepLogo,
         "Arquivo do Logotipo não especificado!"},
        // Neither .bmp nor .bin, and nothing to convert it with: never a run without its logo.
        {"a picture with no converter",
         [&](SendOptions& o) {
             o.sendLogo = true;
             o.logoPath = (folder / "logotipo.png").string();
         },
         kStepLogo,
         "O logotipo " + (folder / "logotipo.png").string() +
             " não é um bitmap (.bmp) nem um logotipo da impressora (.bin).\r\nConverta a "
             "imagem antes (\"orbidexctl logo\" ou \"Preparar Logotipo\")."},
        {"a picture the converter refuses",
         [&](SendOptions& o) {
             o.sendLogo = true;
             o.logoPath = (folder / "logotipo.png").string();
             // The text returned by the converter is its reason for refusing, and the message
             // shown ends with it.
             o.convertPicture = [](const std::string&, std::string&) {
                 return std::string("não é uma imagem");
             };
         },
         kStepLogo, "Não foi possível fazer do arquivo um logotipo:\r\nnão é uma imagem"},
        {"missing bank table",
         [&](SendOptions& o) {
             o.sendBankTable = true;
             o.bankTablePath = (folder / "none.txt").string();
         },
         kStepBankTable, "Arquivo de Cheques Inexistente"},
        {"blank application name",
         [&](SendOptions& o) { o.configPath = WriteRecord(blankName, "blank.c2k"); }, kStepChecks,
         "Nome do Programa Aplicativo em branco!\r\nCorrija-o em \"Editar Dados\", aba "
         "\"Configurações 1\", e salve o arquivo de novo."},
    };
    const std::string path = WriteRecord(SmallRecord());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves the message of this case alone in the recorder; the comparison below expects
        // exactly one.
        dialogs.Clear();
        SendOptions options = Options(path);
        c.change(options);
        RecordingObserver observer;
        const SendResult result = SendRun(options, observer).RunWhole();
        EXPECT_EQ(result.status, SendResult::Status::Failed);
        EXPECT_EQ(result.failedStep, c.step);
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
        // 0xC9 is 201, the command that clears the programming. Frames pile up over the loop, so
        // this also covers the cases before.
        EXPECT_FALSE(
            Sent(std::string("\x1C"
                             "M\xC9")));
    }
}

TEST_F(SendRunTest, LogoIsConvertedAndSentAfterTheHeader) {
    // At 16 x 2 this is a valid side logo, so the run has to convert it by itself before it can
    // send it.
    test::BmpShape side;
    side.width = 16;
    side.height = 2;
    const std::string bmp = (folder / "Logo.BMP").string();  // any case of the extension
    ASSERT_TRUE(WriteFileAtomically(bmp, test::MakeBmp(side)));
    SendOptions options = Options(WriteRecord(SmallRecord()));
    options.sendLogo = true;
    options.logoPath = bmp;
    RecordingObserver observer;
    ASSERT_EQ(SendRun(options, observer).RunWhole().status, SendResult::Status::Success);
    const auto frames = printer.Frames();
    const auto header = std::find_if(frames.begin(), frames.end(), [](const std::string& f) {
        return f.rfind(
                   "\x1C"
                   "M\xCA",
                   0) == 0;
    });
    // Both positions are asserted before they are dereferenced, so a missing frame fails the test
    // without a read past the end.
    ASSERT_NE(header, frames.end());
    ASSERT_NE(header + 1, frames.end());
    EXPECT_EQ((header + 1)->substr(0, 3), std::string("\x1C"
                                                      "M\xD1"));  // FS M 209 next
    // Asked of the printer after the run, so the logo was taken over and not just sent.
    EXPECT_EQ(ReadRegisterText("146", 1), "1");
}

TEST_F(SendRunTest, NoOwnerOnTheCommandLineIsRefusedBeforeClearing) {
    // The observer keeps its default of not being able to record an owner, so there is nobody to
    // hand over to. The run therefore fails ahead of clearing, where it would otherwise leave an
    // emptied printer behind.
    printer.State([](vprinter::PrinterState& s) { s.ownerCnpj.clear(); });
    RecordingObserver observer;
    const SendResult result = SendRun(Options(WriteRecord(SmallRecord())), observer).RunWhole();
    EXPECT_EQ(result.failedStep, kStepOwner);
    EXPECT_NE(result.reason.find("Grave o usuário primeiro"), std::string::npos);
    EXPECT_FALSE(
        Sent(std::string("\x1C"
                         "M\xC9")));
}

TEST_F(SendRunTest, OwnerHandOffPausesAndContinues) {
    printer.State([](vprinter::PrinterState& s) { s.ownerCnpj.clear(); });
    RecordingObserver observer;
    // The opposite case: the missing owner no longer stops the run early, and the printer is
    // cleared before the pause.
    observer.canRecordOwner = true;
    SendRun run(Options(WriteRecord(SmallRecord())), observer);
    // Start is used instead of RunWhole because the pause has to be seen from outside. The same
    // SendRun object must be kept, since it is what continues afterwards.
    const SendResult paused = run.Start();
    ASSERT_EQ(paused.status, SendResult::Status::OwnerNeeded);
    EXPECT_TRUE(Sent(FsFrame('M', 201, "ZZZZZZ")));
    EXPECT_FALSE(
        Sent(std::string("\x1C"
                         "M\xCA")));  // no header yet
    // The owner screen records the owner meanwhile.
    printer.State([](vprinter::PrinterState& s) { s.ownerCnpj = "11.111.111/1111-11"; });
    EXPECT_EQ(run.ContinueAfterOwner().status, SendResult::Status::Success);
    // The steps before and after the pause add up to one full run, so a progress bar ends where it
    // would without the pause.
    EXPECT_EQ(observer.advanced, kSendProgressSteps);
}

TEST_F(SendRunTest, BadFilesAreRefusedWithNothingSent) {
    // One byte short of the 1582 a record takes, so the size alone is wrong and the message can
    // quote both numbers.
    ASSERT_TRUE(WriteFileAtomically((folder / "short.c2k").string(), std::string(1581, ' ')));
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {(folder / "short.c2k").string(),
         "Arquivo de configuração inválido: 1581 bytes (esperados 1582)."},
        {folder.string(), "Arquivo de Configuração Inexistente"},
        {(folder / "none.c2k").string(), "Arquivo de Configuração Inexistente"},
        {"", "Arquivo de Configuração Inexistente"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dialogs.Clear();
        RecordingObserver observer;
        const SendResult result = SendRun(Options(c.path), observer).RunWhole();
        EXPECT_EQ(result.failedStep, kStepFile);
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
    }
    // Not even a status request has gone out: the file is judged before the printer is spoken to.
    EXPECT_TRUE(printer.Frames().empty());
}

TEST_F(SendRunTest, PrinterErrorStopsAtItsStep) {
    // The printer answers command 205, the management reports, with error 038, while the commands
    // before it succeed.
    printer.Faults([](vprinter::Faults& f) { f.errorFor[205] = "038"; });
    RecordingObserver observer;
    const SendResult result = SendRun(Options(WriteRecord(SmallRecord())), observer).RunWhole();
    EXPECT_EQ(result.status, SendResult::Status::Failed);
    EXPECT_EQ(result.failedStep, kStepReports);
    EXPECT_TRUE(result.buttonsDisabled);
    EXPECT_EQ(result.nextEcfNumber, "999");  // a failed run leaves the number
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("205"), std::string::npos);
    // In a complete run the voucher frame follows directly after the reports, so its absence shows
    // that the run ended at the failed command.
    EXPECT_FALSE(Sent(FsFrame('C', 204, "03" + Pad("Recebimento", 15))));
}

TEST_F(SendRunTest, NotInMitOrNoPrinter) {
    printer.State([](vprinter::PrinterState& s) { s.mit = false; });
    RecordingObserver observer;
    const std::string path = WriteRecord(SmallRecord());
    EXPECT_EQ(SendRun(Options(path), observer).RunWhole().failedStep, kStepMit);
    // The printer is still out of MIT, yet the second run complains about the missing printer, so
    // the connection is checked first.
    App().connected = false;
    EXPECT_EQ(SendRun(Options(path), observer).RunWhole().failedStep, kStepPrinter);
    // The dialogs are not cleared between the two runs, so both messages are here in order.
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Coloque a impressora em MIT!", "Não existe impressora!"}));
    EXPECT_FALSE(
        Sent(std::string("\x1C"
                         "M\xC8")));  // the clock was not set
}

TEST_F(SendRunTest, PerPrinterCopyIsWrittenOrTheRunSaysWhy) {
    SendOptions options = Options(WriteRecord(SmallRecord()));
    // Differs from the 999 in the record on purpose: the copy must carry the number that was sent,
    // not the one in the source file.
    options.ecfNumber = "042";
    options.saveSerialCopy = true;
    RecordingObserver observer;
    SendResult result = SendRun(options, observer).RunWhole();
    ASSERT_EQ(result.status, SendResult::Status::Success);
    // The file name uses the serial without the blanks that pad it in the identity.
    EXPECT_EQ(result.copyPath, (folder / "c2k" / "NSVPSERIAL0042.c2k").string());
    ConfigRecord copy;
    ASSERT_TRUE(ReadConfigFile(result.copyPath, copy));
    EXPECT_EQ(copy.ecfNumber, "042");
    EXPECT_EQ(copy.applicationName, Pad("Caixa Livre", 42));

    // With its folder gone the copy cannot be written. The printer has been programmed by then, so
    // the run still counts as a success, and the failed copy is told in copyError and in a
    // warning.
    fs::remove_all(folder / "c2k");
    dialogs.Clear();
    result = SendRun(options, observer).RunWhole();
    EXPECT_EQ(result.status, SendResult::Status::Success);
    EXPECT_FALSE(result.copyError.empty());
    const auto shown = dialogs.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, DialogIcon::Warning);
    EXPECT_EQ(shown[0].text.rfind("Iniciação executada com sucesso!\r\n\nPorém o arquivo", 0), 0u);
}

// A damaged file is refused before the printer hears anything: no status request, no clock,
// and above all no FS M 201.
TEST_F(SendRunTest, RandomBytesAreRefusedWithNothingSent) {
    // A fixed seed makes the same eight files on each run, so a failure can be repeated.
    std::mt19937 random(20);
    for (int round = 0; round < 8; ++round) {
        // The size is right, so the length check lets the file through and the refusal has to come
        // from the contents of the fields.
        std::string bytes(kConfigRecordSize, '\0');
        for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
        const std::string path = (folder / "random.c2k").string();
        ASSERT_TRUE(WriteFileAtomically(path, bytes));
        dialogs.Clear();
        RecordingObserver observer;
        const SendResult result = SendRun(Options(path), observer).RunWhole();
        EXPECT_EQ(result.status, SendResult::Status::Failed);
        EXPECT_EQ(result.failedStep, kStepFile);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].rfind("Arquivo de configuração com dado inválido!", 0), 0u)
            << Texts()[0];
    }
    EXPECT_TRUE(printer.Frames().empty());
}

TEST_F(SendRunTest, EachBadFieldIsNamedWithItsOffset) {
    // The encoded record is valid as it stands; each case damages it in one place, so the field
    // named in the message can be pinned down.
    const std::string good = EncodeConfigRecord(SmallRecord());
    struct Case {
        // Where the bad byte goes, as against offset, where its field starts. For the second
        // payment the byte 133 is overwritten and the message must say 131, the start of that
        // description.
        size_t at;
        std::string bytes;
        std::string field;
        size_t offset;
    } cases[] = {
        {16, "X", "Alíquota 01, tipo", 16},
        {30, "A", "Alíquota 03, valor", 29},
        {130, "X", "Forma de pagamento 02, vinculação", 130},
        {133, "\x07", "Forma de pagamento 02, descrição", 131},
        {480, "\x81", "Relatório gerencial 02", 470},
        {807, std::string(1, '\0'), "Comprovante não fiscal 03", 807},
        {1100, "\n", "Nome do aplicativo", 1096},
        {1210, "\x7F", "Moeda, nome no plural", 1206},
        {1283, "\x1B", "Identificação da loja", 1282},
        {1288, "2", "Descrição em 1 linha", 1288},
        {1291, " ", "Impressão antecipada do clichê", 1291},
        {1293, "x", "Separação entre documentos", 1292},
        {1294, "S", "Guilhotina habilitada", 1294},
        {1295, " ", "Linhas até a guilhotina", 1295},
        {1297, "3", "Tipo de corte", 1297},
        {1320, "\xFF", "Clichê, razão social", 1318},
        {1440, "\t", "Clichê, endereço", 1438},
        {1580, "A", "Número do ECF", 1579},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string bytes = good;
        // Replaces as many bytes as it inserts, so the record keeps its size and is not refused
        // for its length.
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        const std::string path = (folder / "bad.c2k").string();
        ASSERT_TRUE(WriteFileAtomically(path, bytes));
        dialogs.Clear();
        RecordingObserver observer;
        const SendResult result = SendRun(Options(path), observer).RunWhole();
        EXPECT_EQ(result.failedStep, kStepFile);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_NE(Texts()[0].find("Campo: " + c.field + " (byte " + std::to_string(c.offset) +
                                  " do registro de 1582 bytes)"),
                  std::string::npos)
            << Texts()[0];
        EXPECT_NE(Texts()[0].find("Nada foi enviado à impressora"), std::string::npos);
    }
    EXPECT_TRUE(printer.Frames().empty());

    // A header that is not sent is not held against the file.
    std::string bytes = good;
    // Byte 1320 lies in the company name, which starts at 1318; with the header included, a bad
    // byte there is refused above.
    bytes[1320] = '\x07';
    const std::string path = (folder / "header.c2k").string();
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
    SendOptions options = Options(path);
    options.sendHeader = false;
    RecordingObserver observer;
    EXPECT_EQ(SendRun(options, observer).RunWhole().status, SendResult::Status::Success)
        << ::testing::PrintToString(Texts());
}

// A status request that went unanswered after FS M 201 is a communication failure, never a
// status saying the printer has no owner.
TEST_F(SendRunTest, UnansweredStatusAfterClearingIsACommunicationError) {
    const std::string path = WriteRecord(SmallRecord());
    for (auto kind : {vprinter::Faults::FailKind::Silence, vprinter::Faults::FailKind::PowerOff}) {
        SCOPED_TRACE(static_cast<int>(kind));
        dialogs.Clear();
        // The second round needs a live printer and a newly opened port, whatever the first one
        // left behind.
        printer.SwitchOn();
        ClosePort();
        std::string error;
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false, &error), 0) << error;
        // GS 6, register 108, FS M 200, FS M 201, then the status of step 8.
        printer.FailAt(5, kind);
        RecordingObserver observer;
        // With this set, a status wrongly read as having no owner would end in OwnerNeeded. The
        // run has to report Failed instead.
        observer.canRecordOwner = true;
        const SendResult result = SendRun(Options(path), observer).RunWhole();
        EXPECT_EQ(result.status, SendResult::Status::Failed);
        EXPECT_EQ(result.failedStep, kStepOwner);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].rfind("ERRO DE COMUNICAÇÃO!", 0), 0u) << Texts()[0];
        EXPECT_EQ(Texts()[0].find("não tem usuário"), std::string::npos);
        // Lifts the silence so that the next round can talk to the printer.
        printer.Faults([](vprinter::Faults& f) { f.silent = false; });
    }
}

// Silence at the first status request is not "put the printer in MIT".
TEST_F(SendRunTest, PrinterOffAtTheStartIsACommunicationError) {
    // The first frame of a run is the status request, so the printer is gone before anything is
    // known about MIT. The step is the MIT one, but the text must speak of communication.
    printer.FailAt(1, vprinter::Faults::FailKind::PowerOff);
    RecordingObserver observer;
    const SendResult result = SendRun(Options(WriteRecord(SmallRecord())), observer).RunWhole();
    EXPECT_EQ(result.failedStep, kStepMit);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind("ERRO DE COMUNICAÇÃO!", 0), 0u) << Texts()[0];
}

// A refused header, logo upload, first bound payment method or daylight-saving flag does not
// stop the run: it goes to its end, and its last message lists the refused step in place of
// the success text.
TEST_F(SendRunTest, RefusedStepsAreListedAndTheRunGoesOn) {
    test::BmpShape side;
    side.width = 16;
    side.height = 2;
    const std::string bmp = (folder / "logo.bmp").string();
    ASSERT_TRUE(WriteFileAtomically(bmp, test::MakeBmp(side)));
    SendOptions options = Options(WriteRecord(SmallRecord()));
    options.sendLogo = true;
    options.logoPath = bmp;
    // A clean run first: each row's run sends the same frames, one of them refused.
    const size_t before = printer.Frames().size();
    RecordingObserver clean;
    ASSERT_EQ(SendRun(options, clean).RunWhole().status, SendResult::Status::Success);
    std::vector<std::string> frames = printer.Frames();
    frames.erase(frames.begin(), frames.begin() + static_cast<long>(before));
    struct Case {
        const char* what;
        std::string frame;  // the refused frame starts so
        bool lastOne;       // the last frame that does (register 108 is read at step 4 too)
        int step;
    } cases[] = {
        {"header", "\x1CM\xCA", false, kStepHeader},
        {"logo upload", "\x1CM\xD1", false, kStepLogo},
        {"first bound payment method", "\x1CM\xCE", false, kStepPayments},
        {"daylight-saving flag read", Reg("108"), true, kStepDaylightSaving},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list's size stands for not found and is asserted against below. For an ordinary case
        // the first match is kept; with lastOne each later match replaces it, which picks the
        // second read of register 108.
        size_t k = frames.size();
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].rfind(c.frame, 0) == 0 && (c.lastOne || k == frames.size())) k = i;
        ASSERT_LT(k, frames.size());
        dialogs.Clear();
        // The index counts from 0 and FailAt from 1, hence the added one. It counts from this
        // call, not from the first frame of the test, so the position in the clean run can be used
        // in each round.
        printer.FailAt(k + 1, vprinter::Faults::FailKind::Error, "088");
        const size_t start = printer.Frames().size();
        RecordingObserver observer;
        const SendResult result = SendRun(options, observer).RunWhole();
        EXPECT_EQ(result.status, SendResult::Status::Refused);
        // Exactly one entry, so the fault of an earlier case has not carried over into this run.
        ASSERT_EQ(result.refused.size(), 1u);
        EXPECT_EQ(result.refused[0].step, c.step);
        EXPECT_NE(result.refused[0].reason.find("088"), std::string::npos)
            << result.refused[0].reason;
        // Every frame of the clean run was sent: the run went on to its end.
        EXPECT_EQ(printer.Frames().size() - start, frames.size());
        EXPECT_EQ(observer.advanced, kSendProgressSteps);
        const auto texts = Texts();
        // Other messages may come before it, so just the last one is taken as the summary; it must
        // give both number and name of the refused step.
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back().rfind("Iniciação executada até o fim, mas a impressora recusou:", 0),
                  0u)
            << texts.back();
        EXPECT_NE(texts.back().find("passo " + std::to_string(c.step) + " (" +
                                    SendStepName(c.step) + ")"),
                  std::string::npos)
            << texts.back();
        // Searched in the whole list, because a success text shown earlier would contradict the
        // summary.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Iniciação executada com sucesso!"), 0);
    }
}

}  // namespace
}  // namespace orbidex
