// The recording sequence and the owner reading (`orbidexctl register-owner`, `owner show`)
// against the virtual printer.
#include <gtest/gtest.h>

#include "link/port.h"
#include "platform/dialogs.h"
#include "registration/owner_reading.h"
#include "registration/owner_recording.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "support/virtual_printer.h"
#include "vprinter/module_fiscal.h"

namespace orbidex {
namespace {

struct OwnerOnPrinter : ::testing::Test {
    test::VirtualPrinter printer;
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};

    void SetUp() override {
        ResetAppState();
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false), 0);
        App().connected = true;
        App().PrinterModel = ModelTR30M;
    }
    void TearDown() override { ClosePort(); }

    static OwnerData Owner() {
        OwnerData d;
        d.cnpj = "11.222.333/0001-81";
        d.ie = "4455";
        d.gtCode = "ABCDEFGHIJ";
        return d;
    }
};

TEST_F(OwnerOnPrinter, RecordedOwnerReadsBack) {
    OwnerReading before = ReadOwner();
    ASSERT_TRUE(before.answered);
    EXPECT_FALSE(before.programmed);
    EXPECT_EQ(before.mfdSerial, std::optional<std::string>(vprinter::kFactoryMfdSerial));

    // Outside MIT the printer refuses FS M 208: shown, and nothing more is sent.
    const size_t frames = printer.Frames().size();
    EXPECT_TRUE(RecordOwner(MakeOwnerRecording(Owner(), ModelTR30M, false)).ownerRefused);
    EXPECT_EQ(printer.Frames().size(), frames + 2);  // FS M 200, FS M 208
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(
        dialogs.Messages().back().text,
        "Erro ao executar comando <208>\r\n\nERRO: 017\r\n\nOperação habilitada apenas em MIT");

    printer.State([](vprinter::PrinterState& s) { s.mit = true; });
    ASSERT_TRUE(RecordOwner(MakeOwnerRecording(Owner(), ModelTR30M, false)).Complete());
    OwnerReading after = ReadOwner();
    EXPECT_TRUE(after.programmed);
    EXPECT_EQ(after.cnpj, "11.222.333/0001-81");
    EXPECT_EQ(after.ie, "4455");
    EXPECT_EQ(after.im, "");
    EXPECT_EQ(OwnerReadingText(after),
              "Usuário gravado: sim\nCNPJ: 11.222.333/0001-81\nIE: 4455\nIM: (em branco)\n"
              "Modo transporte: desligado\nNúm. Série MFD: 12000000000000000001\n");
}

TEST_F(OwnerOnPrinter, RefusedOrSilentPrinter) {
    printer.Faults([](vprinter::Faults& f) { f.errorFor[201] = "014"; });
    OwnerReading refused = ReadOwner();
    EXPECT_TRUE(refused.answered);
    EXPECT_FALSE(refused.mfdSerial);  // an error reply is no serial
    // Silence: one status time-out, and `owner show` fails.
    printer.Faults([](vprinter::Faults& f) { f.silent = true; });
    EXPECT_FALSE(ReadOwner().answered);
}

// Every way the sequence can break after the checks, and what the operator is told. The k-th
// frame of the sequence: 1 FS M 200, 2 FS M 208, 3 FS M 201, 4 FS M 204, 5 register 095,
// 6 FS M 205, 7 FS M 206. A step refused once the owner is recorded and the programming
// cleared leaves the recording "recorded" (a waiting send run goes on); a refused register
// 095 read is no " R", so the symbol is sent all the same.
TEST(OwnerRecordingFailures, SayWhatWasRecordedAndWhatIsLeft) {
    using Kind = vprinter::Faults::FailKind;
    struct Case {
        uint64_t k;
        Kind kind;
        const char* code;
        bool ownerRecorded;
        std::vector<std::string> says;
        size_t framesSent;
        bool recorded = false;  // Recorded(): the screen closes with OK
    } cases[] = {
        {1,
         Kind::Error,
         "069",
         true,
         {"Usuário gravado (FS M 208 aceito)", "passo 1, acerto do relógio (FS M 200): erro 069",
          "acerte o relógio", "Não grave o usuário de novo"},
         7,
         true},
        {1, Kind::PowerOff, "", false, {"O usuário NÃO foi gravado", "sem resposta"}, 1},
        {2,
         Kind::PowerOff,
         "",
         false,
         {"não respondeu à gravação do usuário (FS M 208)", "PODE ter sido gravado",
          "confira (orbidexctl owner show)", "apague a programação", "casas decimais"},
         2},
        {3,
         Kind::Error,
         "088",
         true,
         {"passo 3, limpeza da programação (FS M 201): erro 088 RZ do movimento anterior pendente",
          "apague a programação", "envie as casas decimais", "símbolo da moeda",
          "forma de pagamento vinculada"},
         3},
        {4,
         Kind::Error,
         "026",
         true,
         {"passo 4, casas decimais (FS M 204): erro 026", "Falta:\r\n- envie as casas decimais"},
         7,
         true},
        {4,
         Kind::PowerOff,
         "",
         true,
         {"passo 4, casas decimais (FS M 204): sem resposta", "símbolo da moeda",
          "forma de pagamento vinculada"},
         4},
        {5,
         Kind::Error,
         "088",
         true,
         {"passo 6, símbolo da moeda (FS M 205): registro 095: erro 088",
          "(o símbolo foi enviado assim mesmo)"},
         7,
         true},
        {7,
         Kind::Error,
         "041",
         true,
         {"passo 7, 1a. forma de pagamento vinculada (FS M 206): erro 041"},
         7,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + " " + std::to_string(static_cast<int>(c.kind)));
        ResetAppState();
        vprinter::PrinterState state;
        state.model = ModelTR30M;
        state.mit = true;
        test::VirtualPrinter printer(state);
        RecordingDialogs dialogs;
        ScopedDialogs scoped(dialogs);
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false), 0);
        App().connected = true;
        App().PrinterModel = ModelTR30M;
        const size_t before = printer.Frames().size();
        printer.FailAt(c.k, c.kind, c.code);

        OwnerData owner;
        owner.cnpj = "11.222.333/0001-81";
        owner.ie = "4455";
        owner.gtCode = "ABCDEFGHIJ";
        const RecordingReport report = RecordOwner(MakeOwnerRecording(owner, ModelTR30M, false));
        ClosePort();

        EXPECT_FALSE(report.Complete());
        EXPECT_EQ(report.ownerRecorded, c.ownerRecorded);
        EXPECT_EQ(report.Recorded(), c.recorded);
        const std::string text = RecordingReportText(report, "orbidexctl owner show");
        for (const std::string& piece : c.says)
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
        if (c.ownerRecorded) {
            EXPECT_EQ(printer.StateCopy().ownerCnpj, "11.222.333/0001-81");
        }
        if (c.k == 5) {
            EXPECT_EQ(printer.StateCopy().currencySymbol, " R");
            EXPECT_EQ(text.find("envie o símbolo da moeda"), std::string::npos) << text;
        }
        for (const auto& m : dialogs.Messages()) EXPECT_NE(m.text, kOwnerRecordedText);
        EXPECT_EQ(printer.Frames().size() - before, c.framesSent);
    }
}

}  // namespace
}  // namespace orbidex
