// orbidexctl program, run as a process against the in-process virtual printer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "programming/config_record.h"
#include "shared/printer_model.h"
#include "support/child_run.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

namespace fs = std::filesystem;

using Outcome = test::ChildRun;
using test::Slurp;

class ProgramCli : public ::testing::Test {
  protected:
    ProgramCli() : printer(Ready()) {}
    static vprinter::PrinterState Ready() {
        vprinter::PrinterState s;
        s.model = ModelTR30M;
        s.mit = true;
        s.ownerCnpj = "11.111.111/1111-11";
        return s;
    }
    void SetUp() override {
        folder = fs::temp_directory_path() / ("orbidex-cli-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        ConfigRecord r = FreshConfigRecord(ModelTR30M);
        r.taxRates[0] = {'N', "1200"};
        r.applicationName = "Bancada";
        r.applicationName.resize(42, ' ');
        config = (folder / "bancada.c2k").string();
        ASSERT_TRUE(WriteConfigFile(config, r));
    }
    void TearDown() override { fs::remove_all(folder); }

    Outcome Run(const std::string& args) {
        return test::RunChild(
            ORBIDEXCTL, test::Words(args),
            {{"XDG_CONFIG_HOME", folder.string()}, {"ORBIDEX_PORTS", "COM1=" + printer.Device()}},
            folder);
    }

    test::VirtualPrinter printer;
    fs::path folder;
    std::string config;
};

TEST_F(ProgramCli, ProgramsThePrinterOrNamesTheStepThatFailed) {
    const Outcome usage = Run("program '" + config + "' --port COM1 --speed 9600");
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("--yes"), std::string::npos);

    const Outcome ok = Run("program '" + config + "' --yes --ecf 42 --port COM1 --speed 9600");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("passo 11: Alíquotas"), std::string::npos);
    EXPECT_NE(ok.out.find("Número do ECF: 042"), std::string::npos) << ok.out;
    EXPECT_EQ(printer.StateCopy().ecfNumber, 42);

    printer.Faults([](vprinter::Faults& f) { f.errorFor[214] = "161"; });
    const Outcome failed = Run("program '" + config + "' --yes --port COM1 --speed 9600");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("passo 15 (Nome do aplicativo)"), std::string::npos) << failed.err;
    EXPECT_EQ(failed.out.find("Número do ECF"), std::string::npos);
}

// "c2k new" writes the editor's blank form: "program" refuses it before clearing anything, and
// both say where the missing name is filled in.
TEST_F(ProgramCli, ABlankFormIsRefusedNamingWhereToFillItIn) {
    const std::string path = (folder / "novo.c2k").string();
    const Outcome made = Run("c2k new '" + path + "'");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.err.find("Nome do Programa Aplicativo em branco"), std::string::npos) << made.err;
    const Outcome o = Run("program '" + path + "' --yes --port COM1 --speed 9600");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("Nome do Programa Aplicativo em branco! Corrija-o em \"Editar Dados\", "
                         "aba \"Configurações 1\""),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("c2k from-printer"), std::string::npos) << o.err;
    for (const std::string& frame : printer.Frames())
        EXPECT_NE(frame.substr(0, 3), std::string("\x1CM\xC9", 3)) << "programming cleared";
}

// A picture made into a logo by "orbidexctl logo", or named to the run as it is (a PNG, a
// JPEG, an SVG: converted as "logo" does), is taken by the printer in the run: the run clears
// the old programming, so the printer holding a logo afterwards is this upload's.
TEST_F(ProgramCli, APictureBecomesTheLogoTheRunSends) {
#ifndef ORBIDEXCTL_HAS_LOGO
    GTEST_SKIP() << "orbidexctl built without Qt has no logo command";
#endif
    const std::string data = std::string(ORBIDEX_TEST_DATA) + "/logo/";
    // "": the picture itself goes to the run.
    const std::pair<std::string, std::string> cases[] = {
        {"logo.png", "top.bmp"}, {"logo_imagemagick.bmp", "side.bmp"},
        {"logo.svg", "top.bin"}, {"logo.png", ""},
        {"logo.jpg", ""},        {"logo.svg", ""}};
    for (const auto& [picture, out] : cases) {
        SCOPED_TRACE(picture + " " + out);
        std::string path = data + picture;
        if (!out.empty()) {
            path = (folder / out).string();
            const Outcome made = Run("logo '" + data + picture + "' '" + path + "'" +
                                     (out == "side.bmp" ? " --side" : ""));
            ASSERT_EQ(made.status, 0) << made.err;
        }
        const Outcome run =
            Run("program '" + config + "' --yes --logo '" + path + "' --port COM1 --speed 9600");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("passo 10: Logotipo"), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("Erro"), std::string::npos) << run.err;
        EXPECT_EQ(Run("register 146 --port COM1 --speed 9600").out, "1\n");
    }
}

// "head -c1582 /dev/urandom > r.c2k; orbidexctl program r.c2k --yes" must leave the printer as
// it was: refused naming the field, with neither the clock nor FS M 201 sent.
TEST_F(ProgramCli, DamagedFileIsRefusedBeforeThePrinterHearsOfIt) {
    std::string bytes(kConfigRecordSize, '\0');
    unsigned seed = 7;
    for (char& b : bytes) b = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    const std::string path = (folder / "r.c2k").string();
    std::ofstream(path, std::ios::binary) << bytes;
    const Outcome o = Run("program '" + path + "' --yes --port COM1 --speed 9600");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("passo 2 (Arquivo de configuração)"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Campo: "), std::string::npos) << o.err;
    // Detection talked to it; nothing was written to it (no FS M: no clock, no FS M 201).
    for (const std::string& frame : printer.Frames())
        EXPECT_NE(frame.substr(0, 2), std::string("\x1CM"));
}

}  // namespace
}  // namespace orbidex
