// "c2k from-printer" and the editor's page reads against the virtual printer.
#include <gtest/gtest.h>

#include "commands/programming.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "programming/editor_printer.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

// Runs the real port code against a virtual VEGA 3 and records dialogs instead of showing them.
// The application state is reset before and after each test because port, model and connection
// flag are shared by the whole program.
class EditorPrinter : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAppState();
        SetDialogs(&dialogs);
        vprinter::PrinterState state;
        state.model = ModelVEGA3;
        state.mit = true;
        printer = std::make_unique<test::VirtualPrinter>(state);
        std::string error;
        ASSERT_EQ(OpenPort(printer->Device(), 9600, false, &error), 0) << error;
        App().connected = true;
        App().PrinterModel = ModelVEGA3;
    }
    // The port is closed while the virtual printer behind it still exists, and the dialogs
    // recorder is unregistered before it is destroyed along with the fixture.
    void TearDown() override {
        ClosePort();
        SetDialogs(nullptr);
        ResetAppState();
    }
    RecordingDialogs dialogs;
    std::unique_ptr<test::VirtualPrinter> printer;
};

// Programs the printer through the ordinary commands, reads it back and checks the encoded bytes.
// Rows are numbered from 1 in the commands and from 0 in the record: rate 2 is found at 16 + 6 =
// 22 and voucher 4 at 775 + 3 * 16 = 823.
TEST_F(EditorPrinter, TheRecordOfAPrinterIsWhatItsEditorWouldSave) {
    ASSERT_TRUE(SetTaxRate(2, false, "1200"));
    ASSERT_TRUE(SetVoucherName(4, "Troco"));
    ASSERT_TRUE(SetCurrencyNames({"Dólar", "Dólares", "Cent", "Cents"}));
    ASSERT_TRUE(SetDocumentOptions(2, 9, '1', '1'));
    ASSERT_TRUE(SetHeaderText(HeaderText{"Loja <S>Um</S>", "", "Av. B, 2\r\nFone 1"}));
    ConfigRecord r;
    ASSERT_TRUE(ReadPrinterRecord(ModelVEGA3, r));
    const std::string b = EncodeConfigRecord(r);
    EXPECT_EQ(b.substr(5, 10), "VEGA 3    ");
    EXPECT_EQ(b.substr(22, 6), "N1200;");
    EXPECT_EQ(b.substr(775 + 48, 16), "Troco          ;");
    EXPECT_EQ(b.substr(1181, 6), "D\xF3lar ");
    EXPECT_EQ(b.substr(1292, 6), "021091");  // separation, guillotine on, lines, total cut
    EXPECT_EQ(b.substr(1318, 15), "Loja <S>Um</S> ");
    EXPECT_EQ(b.substr(1438, 17), "Av. B, 2\r\nFone 1 ");
    EXPECT_EQ(b.substr(1579), "001");
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(EditorPrinter, ASilentPrinterLeavesThePageClearedAndSaysSo) {
    EditorContents c = FreshEditorContents(ModelVEGA3);
    c.applicationName = "Antigo";
    printer->Faults([](vprinter::Faults& f) { f.silent = true; });
    EditorReadContext context;
    context.model = ModelVEGA3;
    // The read fails, yet the page has already been reset, so only fields belonging to other pages
    // keep their earlier values.
    EXPECT_FALSE(ReadEditorPage(EditorPage::Reports, c, context));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, "ERRO DE COMUNICAÇÃO!");
    EXPECT_EQ(c.reports[0], "Gerencial X");  // the page as cleared, no time-out filler
    EXPECT_EQ(c.reports[1], "");
    EXPECT_EQ(c.applicationName, "Antigo");
}

// Any read refused on the way fails the whole record, naming the register and the printer's
// error; nothing made of blanks comes back as the printer's programming.
TEST_F(EditorPrinter, ARefusedReadAnywhereFailsTheRecordNamingIt) {
    // Frames sent while the port was being set up are skipped, so that reads[0] is the first frame
    // of the record itself.
    const size_t start = printer->Frames().size();
    ConfigRecord r;
    ASSERT_TRUE(ReadPrinterRecord(ModelVEGA3, r));
    const std::vector<std::string> all = printer->Frames();
    const std::vector<std::string> reads(all.begin() + static_cast<long>(start), all.end());
    ASSERT_GE(reads.size(), 20u);
    // A clean run first lists the frames, then each one is refused in turn. FailAt counts from the
    // moment it is called, so k picks the same read in every pass and reads[k - 1] tells which
    // register the failure must name.
    for (size_t k = 1; k <= reads.size(); ++k) {
        SCOPED_TRACE(k);
        // The three register digits come after the frame's first three bytes: FS, a letter and the
        // command byte.
        const std::string reg = reads[k - 1].substr(3, 3);
        printer->FailAt(k, vprinter::Faults::FailKind::Error, "088");
        ConfigRecord got;
        // A marker value in the output record shows that a failed read leaves it alone, even when
        // earlier registers were read successfully.
        got.applicationName = "intocado";
        EditorReadFailure failure;
        EXPECT_FALSE(ReadPrinterRecord(ModelVEGA3, got, &failure));
        EXPECT_EQ(got.applicationName, "intocado");
        EXPECT_EQ(failure.reg, reg);
        EXPECT_EQ(failure.Line(), "a impressora recusou a leitura do registro " + reg +
                                      ": erro 088 RZ do movimento anterior pendente");
        printer->FailAt(0, vprinter::Faults::FailKind::Error);
    }
    EXPECT_TRUE(dialogs.Messages().empty());  // the command line says it once, itself

    // The editor's own "Ler Impr." shows the printer's error, not a beep over blank fields.
    EditorContents c = FreshEditorContents(ModelVEGA3);
    EditorReadContext context;
    context.model = ModelVEGA3;
    printer->FailAt(2, vprinter::Faults::FailKind::Error, "088");  // register 126
    EXPECT_FALSE(ReadEditorPage(EditorPage::Payments, c, context));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Erro ao executar comando <200>\r\n\nERRO: 088\r\n\nRZ do movimento anterior "
              "pendente\r\n\nLeitura do registro 126.");
    EXPECT_EQ(dialogs.Messages()[0].title, "Erro");
}

TEST_F(EditorPrinter, SilenceInTheMiddleIsNamedAsSilence) {
    printer->FailAt(3, vprinter::Faults::FailKind::Silence);
    ConfigRecord r;
    EditorReadFailure failure;
    EXPECT_FALSE(ReadPrinterRecord(ModelVEGA3, r, &failure));
    // Silence is kept apart from a refusal: there is no error code to report, so the message is
    // the general communication error, while the register is still recorded.
    EXPECT_TRUE(failure.Silence());
    EXPECT_EQ(failure.reg, "126");  // 125 and 133 answered, 126 did not
    EXPECT_EQ(failure.Message(), "ERRO DE COMUNICAÇÃO!");
}

}  // namespace
}  // namespace orbidex
