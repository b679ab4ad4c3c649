// orbidexctl c2k from-printer and register-owner when the printer refuses or falls silent half-way:
// the exit status, what stderr says, and what is left on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "registration/owner_data.h"
#include "registration/registration_record.h"
#include "shared/printer_model.h"
#include "support/child_run.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

namespace fs = std::filesystem;
using Kind = vprinter::Faults::FailKind;

using Outcome = test::ChildRun;
using test::Slurp;

// Each test gets its own virtual printer, in the state Ready() builds, and an empty scratch folder
// named after the process id. Run joins the two: the child talks to this printer and keeps its
// settings in this folder, so SetUp must have made the folder first.
class FailedSteps : public ::testing::Test {
  protected:
    FailedSteps() : printer(Ready()) {}
    static vprinter::PrinterState Ready() {
        vprinter::PrinterState s;
        s.model = ModelTR30M;
        s.mit = true;
        return s;
    }
    void SetUp() override {
        folder = fs::temp_directory_path() / ("orbidex-failed-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    Outcome Run(const std::string& args) {
        std::vector<std::string> words = test::Words(args);
        // COM1 is only a label here: ORBIDEX_PORTS below maps it to the virtual printer's device.
        words.insert(words.end(), {"--port", "COM1", "--speed", "9600"});
        return test::RunChild(ORBIDEXCTL, words,
                              {{"ORBIDEX_PORTS", "COM1=" + printer.Device()},
                               {"XDG_CONFIG_HOME", folder.string()}},  // never the user's own
                              folder);
    }
    // The printer's log grows across runs, so a test takes the count before a run and subtracts it
    // afterwards.
    size_t Frames() { return printer.Frames().size(); }

    test::VirtualPrinter printer;
    fs::path folder;
};

TEST_F(FailedSteps, CloneWithARefusedOrUnansweredReadWritesNothing) {
    const std::string target = (folder / "clone.c2k").string();
    size_t before = Frames();
    ASSERT_EQ(Run("c2k from-printer '" + target + "'").status, 0);
    // Measuring a good run lets the faults below be placed from its end, whatever the number of
    // reads.
    const size_t run = Frames() - before;  // detection, then the reads
    const std::string clean = Slurp(target);
    ASSERT_EQ(clean.size(), 1582u);

    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // next child starts. A target that is overwritten, truncated or deleted would then no longer
    // read "old".
    std::ofstream(target, std::ios::binary) << "old";
    for (size_t fromEnd : {1u, 7u, 20u}) {
        SCOPED_TRACE(fromEnd);
        before = Frames();
        // FailAt counts from 1, starting at the next frame. With run = 30 and fromEnd = 7 it hits
        // frame 24 of the coming run.
        printer.FailAt(run - fromEnd + 1, Kind::Error, "088");
        const Outcome o = Run("c2k from-printer '" + target + "'");
        // The log is indexed from 0, so the same example gives before + 23, the frame that was
        // refused. The three characters after its first three are the register number that the
        // message must name.
        const std::string reg = printer.Frames()[before + run - fromEnd].substr(3, 3);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find("a impressora recusou a leitura do registro " + reg +
                             ": erro 088 RZ do movimento anterior pendente; nada foi gravado"),
                  std::string::npos)
            << o.err;
        // The refusal text ends in "gravado", so it does not trip this search for "gravada".
        EXPECT_EQ(o.err.find("gravada"), std::string::npos);
        EXPECT_EQ(Slurp(target), "old");
    }
    // The fourth frame from the end stays unanswered, a position the loop above did not try.
    printer.FailAt(run - 3, Kind::Silence);
    const Outcome silent = Run("c2k from-printer '" + target + "'");
    EXPECT_EQ(silent.status, 1);
    EXPECT_NE(silent.err.find("a impressora não respondeu à leitura do registro"),
              std::string::npos)
        << silent.err;
    EXPECT_EQ(Slurp(target), "old");
}

class RegisterOwner : public FailedSteps {
  protected:
    void SetUp() override {
        // The base SetUp comes first because it creates the folder that the file below is written
        // to.
        FailedSteps::SetUp();
        OwnerData d;
        d.cnpj = "11.222.333/0001-81";
        d.ie = "4455";
        d.im = "99";
        d.gtCode = "ABCDEFGHIJ";
        usr = (folder / "dono.usr").string();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without
        // its input file.
        ASSERT_TRUE(WriteRegistrationFile(usr, BuildOwnerRecord(d, ModelTR30M, "1.0", 10)));
    }
    std::string usr;
};

TEST_F(RegisterOwner, AStepRefusedAfterTheOwnerIsReportedAndExitsOne) {
    // Only command 204 is refused. Command 208, which records the owner, still succeeds, so the
    // run ends half done.
    printer.Faults([](vprinter::Faults& f) { f.errorFor[204] = "026"; });
    const Outcome o = Run("register-owner '" + usr + "' --yes");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("Usuário gravado (FS M 208 aceito), mas a gravação não terminou:\n"
                         "- passo 4, casas decimais (FS M 204): erro 026"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("Falta:\n- envie as casas decimais"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Todas as configurações"), std::string::npos) << o.err;
    // The success line must be missing even though the printer does hold the owner, as the next
    // check shows.
    EXPECT_EQ(o.out.find("Usuário gravado: CNPJ"), std::string::npos);
    EXPECT_EQ(printer.StateCopy().ownerCnpj, "11.222.333/0001-81");
}

TEST_F(RegisterOwner, NoAnswerToTheOwnerCommandSaysItMayBeRecorded) {
    // A refused FS M 208 ends the run on it: the same run again reaches it in as many frames.
    printer.Faults([](vprinter::Faults& f) { f.errorFor[208] = "017"; });
    size_t before = Frames();
    const Outcome refused = Run("register-owner '" + usr + "' --yes");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("recusou a gravação do usuário (FS M 208): erro 017"),
              std::string::npos)
        << refused.err;
    // This count includes the refused FS M 208 itself, so it is also that command's position from
    // 1.
    const size_t toOwner = Frames() - before;
    // With the refusal still in place, the second run could end on an error reply and not on the
    // power cut.
    printer.Faults([](vprinter::Faults& f) { f.errorFor.clear(); });

    printer.FailAt(toOwner, Kind::PowerOff);
    const Outcome o = Run("register-owner '" + usr + "' --yes");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("A impressora não respondeu à gravação do usuário (FS M 208).\n"
                         "O usuário PODE ter sido gravado: confira (orbidexctl owner show)"),
              std::string::npos)
        << o.err;
    // A missing answer must not be worded as a refusal, since the printer may have acted on the
    // command.
    EXPECT_EQ(o.err.find("recusou"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace orbidex
