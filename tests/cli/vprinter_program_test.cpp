// orbidex-vprinter as a technician runs it: what it says on its standard output and error for
// its control lines, and a state file that is not a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/running_program.h"

namespace orbidex {
namespace {

namespace fs = std::filesystem;

class VprinterProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/orbidex-vprinter-program-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string dir_;
};

// A FIFO or a folder given as the state file ends the program at once, before any device
// exists, with exit 1 and what the file is.
TEST_F(VprinterProgram, StateFileThatIsNotARegularFileIsRefusedAtOnce) {
    const std::string fifo = dir_ + "/fifo", folder = dir_ + "/folder";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {{fifo, "é um FIFO (pipe), não um arquivo comum"},
                          {folder, "é uma pasta, não um arquivo"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        test::RunningProgram vp(ORBIDEX_VPRINTER, {"--no-announce", "--state", c.path}, dir_);
        ASSERT_TRUE(vp.Started());
        const std::optional<int> status = vp.Wait(10000);
        ASSERT_TRUE(status) << "still running: it waits on " << c.path;
        EXPECT_EQ(*status, 1);
        EXPECT_EQ(vp.Errors(), "orbidex-vprinter: não foi possível ler o estado: " + c.path + ": " +
                                   c.reason + "\n");
        EXPECT_EQ(vp.Output(), "");
    }
}

// Every reply to a control line and the state line are in Portuguese, like its --help; the
// first line still names the device and the state line still carries ", COO ".
TEST_F(VprinterProgram, ControlLinesAreAnsweredInPortuguese) {
    const std::string state = dir_ + "/state.txt";
    test::RunningProgram vp(ORBIDEX_VPRINTER, {"--no-pacing", "--state", state}, dir_,
                            {{"XDG_RUNTIME_DIR", dir_}});
    ASSERT_TRUE(vp.Started());
    ASSERT_TRUE(vp.WaitForOutput(", COO ")) << vp.Output() << vp.Errors();
    const std::string start = vp.Output();
    EXPECT_EQ(start.rfind("orbidex-vprinter: /dev/pts/", 0), 0u) << start;
    EXPECT_NE(start.find("\nanunciada como " + dir_ + "/orbidex/ports/vp-"), std::string::npos)
        << start;
    EXPECT_NE(start.find("\nTR-30 M, firmware 010400, ECF 001, /dev/pts/"), std::string::npos)
        << start;
    EXPECT_NE(start.find(", 9600 bit/s (outro lado "), std::string::npos) << start;

    struct Case {
        const char* line;
        const char* reply;
    };
    const Case cases[] = {
        {"drawer talvez", "drawer aceita on ou off\n"},
        {"auto-cheque on", "auto-cheque ligado\n"},
        {"auto-cheque", "auto-cheque desligado\n"},
        {"error 88", "uso: error CÓDIGO:CMD (error 088:201) ou error clear\n"},
        {"fail-at 0 silent",
         "uso: fail-at K error CÓDIGO | fail-at K silent | fail-at K off | "
         "fail-at clear\n"},
        {"adapter x", "uso: adapter MS[:BYTES] ou adapter off\n"},
        {"mt-word 5000", "uso: mt-word POS [HEX], POS de 0 a 1022, HEX até FFFF\n"},
        {"transport-slot 100 on", "uso: transport-slot N on|off, N de 0 a 99\n"},
        {"mfd-replace", "MFD nova instalada, não cadastrada\n"},
        {"nada", "linha de controle desconhecida; \"help\" lista todas\n"},
        {"off", "desligada\n"},
        {"status", ", desligada, 9600 bit/s (outro lado "},
        {"on", "ligada em /dev/pts/"},
        {"quit", "orbidex-vprinter: encerrada\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const size_t before = vp.Output().size();
        vp.Send(c.line);
        EXPECT_TRUE(vp.WaitForOutput(c.reply, 10000, before))
            << "got: " << vp.Output().substr(before);
    }
    EXPECT_EQ(vp.Wait(10000), 0);
    EXPECT_EQ(vp.Errors(), "");
}

}  // namespace
}  // namespace orbidex
