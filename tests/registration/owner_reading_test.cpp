// The recording sequence and the owner reading (`orbidexctl register-owner`, `owner show`)
// against the virtual printer.
#include <gtest/gtest.h>

#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "registration/owner_reading.h"
#include "registration/owner_recording.h"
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
    EXPECT_EQ(RecordOwner(MakeOwnerRecording(Owner(), ModelTR30M, false)),
              RecordingOutcome::OwnerRefused);
    EXPECT_EQ(printer.Frames().size(), frames + 2);  // FS M 200, FS M 208
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(
        dialogs.Messages().back().text,
        "Erro ao executar comando <208>\r\n\nERRO: 017\r\n\nOperação habilitada apenas em MIT");

    printer.State([](vprinter::PrinterState& s) { s.mit = true; });
    ASSERT_EQ(RecordOwner(MakeOwnerRecording(Owner(), ModelTR30M, false)),
              RecordingOutcome::Recorded);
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

}  // namespace
}  // namespace orbidex
