// orbidexctl as a user runs it: the built executable in a child process, its exit status,
// standard output and standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "programming/config_record.h"
#include "programming/logo.h"
#include "shared/printer_model.h"
#include "support/bitmaps.h"
#include "support/child_run.h"
#include "support/device_holder.h"
#include "support/virtual_printer.h"
#include "support/wait_until.h"

namespace orbidex {
namespace {

namespace fs = std::filesystem;

using CtlRun = test::ChildRun;

std::string ReadFile(const fs::path& path) {
    return test::Slurp(path);
}

class OrbidexctlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("orbidexctl-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs orbidexctl with `args`; the port map is `ports` (never the machine's own ports or
    // announced printers) and system messages are in the C locale.
    // A run still going after `timeoutMs` is ended and reported with status -1 ("hung").
    CtlRun Ctl(const std::vector<std::string>& args, const std::string& ports = "COM9=/nonexistent",
               int timeoutMs = 60000) {
        return test::RunChild(ORBIDEXCTL, args,
                              {{"ORBIDEX_PORTS", ports},
                               {"XDG_RUNTIME_DIR", dir_.string()},
                               {"XDG_CONFIG_HOME", dir_.string()},  // never the user's own settings
                               {"LC_ALL", "C.UTF-8"}},
                              dir_, timeoutMs);
    }

    fs::path Write(const std::string& name, const std::string& bytes) {
        fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir_;
};

// 0 success, 1 the operation failed, 2 wrong usage; the reason always on stderr.
TEST_F(OrbidexctlTest, ExitCodesSeparateFailureFromWrongUsage) {
    const std::string missing = (dir_ / "missing.c2k").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errHas;
    };
    const Case cases[] = {
        {{}, 2, "Uso: orbidexctl COMANDO"},
        {{"--help"}, 0, ""},
        {{"--version"}, 0, ""},
        {{"no-such-command"}, 2, "comando desconhecido \"no-such-command\""},
        {{"check-cnpj", "11.222.333/0001-81"}, 0, ""},
        {{"check-cnpj", "11.222.333/0001-82"}, 1, ""},
        {{"check-cnpj"}, 2, "Veja orbidexctl check-cnpj --help"},
        {{"check-cpf", "1", "2"}, 2, ""},
        {{"c2k", "list", missing}, 2, "uso: orbidexctl c2k show ARQUIVO"},
        {{"c2k", "show", missing}, 1, missing},
        {{"usr", "show"}, 2, ""},
        {{"bmp2logo", "a.bmp", "b.bin", "--promo", "9"}, 2, "1 a 5"},
        {{"bmp2logo", missing, (dir_ / "out.bin").string()}, 1, missing},
        {{"convert-stream", "a", "b", "--model", "TR-99"}, 2, "modelo desconhecido"},
        {{"decode-auth"}, 2, ""},
        {{"decode-auth", "ZZ"}, 1, ""},
        {{"logo2bmp", "only-one"}, 2, ""},
        {{"version", "extra"}, 2, ""},
        {{"ports", "extra"}, 2, ""},
        {{"register", "82"}, 2, "três dígitos"},
        {{"send"}, 2, ""},
        {{"z-report"}, 2, "--yes"},
        {{"status", "--speed", "1234"}, 2, "velocidade desconhecida \"1234\""},
        {{"detect", "--port"}, 2, "--port pede um valor"},
        {{"x-report", "--port", "COM77"}, 2, "porta inexistente: COM77"},
        {{"read-programming", "extra"}, 2, "argumento inesperado \"extra\""},
        {{"read-mf", "-o", "out.bin"}, 2, "informe --crz ou --date"},
        {{"read-mfd", "--coo", "1-x", "-o", "out.bin"}, 2, "--coo pede INICIAL-FINAL"},
        {{"detect"}, 1, "nenhuma porta serial encontrada"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const CtlRun run = Ctl(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
        if (c.status == 2) {
            EXPECT_FALSE(run.err.empty());
        }
    }
    EXPECT_EQ(Ctl({"check-cnpj", "11.222.333/0001-82"}).out, "CNPJ inválido!\n");
}

// A file of the right size is listed only when its version and section marks are the format's.
TEST_F(OrbidexctlTest, C2kShowRefusesFilesThatAreNotConfigurations) {
    const std::string good = EncodeConfigRecord(FreshConfigRecord(6));
    ASSERT_EQ(good.size(), kConfigRecordSize);
    CtlRun run = Ctl({"c2k", "show", Write("good.c2k", good).string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Versão do formato:"), std::string::npos);
    EXPECT_NE(run.out.find("02.00"), std::string::npos);

    std::mt19937 random(17);
    std::string noise(kConfigRecordSize, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::string oldVersion = good;
    oldVersion.replace(0, 5, "01.00");
    std::string noMark = good;
    noMark[1317] = ' ';
    struct Case {
        const char* name;
        std::string bytes;
        std::string errHas;
    };
    const Case cases[] = {
        {"noise.c2k", noise, "não é um arquivo de configuração"},
        {"old.c2k", oldVersion, "versão do formato \"01.00\""},
        {"mark.c2k", noMark, "no byte 1317"},
        {"short.c2k", good.substr(0, 1000), "1000 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run = Ctl({"c2k", "show", Write(c.name, c.bytes).string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
    }
}

// The column where descriptions start in the lines of `text` that match `item` (group 1 is
// what comes before the description), and of the continuation lines that follow them.
std::vector<size_t> DescriptionColumns(const std::string& text, const std::regex& item) {
    std::vector<size_t> columns;
    std::istringstream lines(text);
    std::string line;
    bool inList = false;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, item)) {
            columns.push_back(static_cast<size_t>(m.length(1)));
            inList = true;
        } else if (inList && line.find_first_not_of(' ') != std::string::npos &&
                   line.find_first_not_of(' ') > 2) {
            columns.push_back(line.find_first_not_of(' '));
        } else {
            inList = false;
        }
    }
    return columns;
}

// Every command's options, and the command list of --help, line up in one column.
TEST_F(OrbidexctlTest, HelpTextsAlignTheirColumns) {
    const CtlRun help = Ctl({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::regex commandLine(R"(^(  ([a-z0-9-]+) +)\S.*$)");
    std::vector<std::string> commands;
    {
        std::istringstream lines(help.out);
        std::string line;
        std::smatch m;
        while (std::getline(lines, line))
            if (std::regex_match(line, m, commandLine)) commands.push_back(m[2]);
    }
    ASSERT_GE(commands.size(), 10u);
    const auto listColumns = DescriptionColumns(help.out, commandLine);
    for (size_t c : listColumns) EXPECT_EQ(c, listColumns.front()) << help.out;

    const std::regex optionLine(R"(^(  -[-A-Za-z0-9]*( [A-Za-z0-9|.-]+)? +)\S.*$)");
    for (const auto& command : commands) {
        SCOPED_TRACE(command);
        const CtlRun usage = Ctl({command, "--help"});
        EXPECT_EQ(usage.status, 0);
        if (usage.out.rfind("Uso:", 0) != 0) continue;  // not yet in Portuguese
        const auto columns = DescriptionColumns(usage.out, optionLine);
        for (size_t c : columns) EXPECT_EQ(c, columns.front()) << usage.out;
    }
}

// Wrong usage reads alike in every command: exit 2 with what is wrong on stderr and, under
// --json, in the error document; a word that looks like an option is never taken for a file;
// the old single-dash switches and their long spellings both work.
TEST_F(OrbidexctlTest, UsageErrorsAreAlikeInEveryCommand) {
    test::BmpShape shape;
    shape.width = 576;
    shape.height = 8;
    const std::string bmp = Write("in.bmp", test::MakeBmp(shape)).string();
    const std::string c2k = Write("p.c2k", EncodeConfigRecord(FreshConfigRecord(ModelTR30M))).string();
    const std::string out = (dir_ / "out.bin").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errHas;
        bool json;  // run again with --json: the document's error says the same
    };
    const Case cases[] = {
        {{"sensors", "extra"}, 2, "argumento inesperado \"extra\"", true},
        {{"drawer", "extra"}, 2, "argumento inesperado \"extra\"", false},
        {{"sensors", "--bogus"}, 2, "opção desconhecida \"--bogus\"", true},
        {{"drawer", "--bogus"}, 2, "opção desconhecida \"--bogus\"", false},
        // Without the refusal these would succeed: the files are good.
        {{"bmp2logo", bmp, out, "--x"}, 2, "opção desconhecida \"--x\"", false},
        {{"convert-stream", bmp, out, "--x"}, 2, "opção desconhecida \"--x\"", false},
        {{"c2k", "show", c2k, "--x"}, 2, "opção desconhecida \"--x\"", true},
        {{"check-cnpj", "11.222.333/0001-81", "--x"}, 2, "opção desconhecida \"--x\"", true},
        {{"c2k", "new", out, "--json"}, 2, "--json não se aplica ao comando c2k new", false},
        {{"clock", "--daylight-saving", "maybe"}, 2, "--daylight-saving aceita on ou off", true},
        {{"play-macro", "m.b2k", "--loops", "0"}, 2, "--loops aceita de 1 a 500", false},
        {{"program", c2k, "--yes", "--ecf-from", "5"}, 2, "--ecf-from vale somente com --all",
         false},
        // --all writes its summary as a document for every command it takes.
        {{"program", c2k, "--yes", "--json"}, 2, "--json vale somente com --all", false},
        {{"program", c2k, "--yes", "--all", "--json"}, 1, "nenhuma porta serial encontrada", true},
        // Both spellings get past the parsing, to the next check.
        {{"status", "-MB", "--port", "COM77"}, 2, "porta inexistente: COM77", true},
        {{"status", "--pre-sale", "--port", "COM77"}, 2, "porta inexistente: COM77", true},
        {{"register-owner", "dono.usr", "-CNPJ0"}, 2, "confirme com --yes", false},
        {{"register-owner", "dono.usr", "--lenient"}, 2, "confirme com --yes", false},
        {{"check-cnpj", "00000000000000", "-CNPJ0"}, 0, "", false},
        {{"check-cnpj", "00000000000000", "--lenient"}, 0, "", false},
        {{"check-cnpj", "00000000000000"}, 1, "", false},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const CtlRun run = Ctl(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
        if (c.status == 2) {
            EXPECT_NE(run.err.find("Veja orbidexctl " + c.args[0] + " --help."), std::string::npos)
                << run.err;
        }
        if (!c.json) continue;
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const CtlRun json = Ctl(args);
        EXPECT_EQ(json.status, c.status) << json.err;
        const nlohmann::json doc = nlohmann::json::parse(json.out, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << json.out;
        EXPECT_EQ(doc["error"]["code"], c.status) << json.out;
        EXPECT_NE(doc["error"]["message"].get<std::string>().find(c.errHas), std::string::npos)
            << json.out;
    }
}

// A command's --help names --json and --all exactly when the command (or one of its
// subcommands) takes them.
TEST_F(OrbidexctlTest, HelpNamesJsonAndAllWhereTheyApply) {
    const CtlRun help = Ctl({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::regex commandLine(R"(^  ([a-z0-9-]+) +\S.*$)");
    std::vector<std::string> commands;
    {
        std::istringstream lines(help.out);
        std::smatch m;
        for (std::string line; std::getline(lines, line);)
            if (std::regex_match(line, m, commandLine)) commands.push_back(m[1]);
    }
    ASSERT_GE(commands.size(), 10u);
    size_t jsonCommands = 0, allCommands = 0;
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const std::string usage = Ctl({command, "--help"}).out;
        // The subcommands are the lower-case words after the command in the usage lines.
        std::vector<std::vector<std::string>> probes = {{command}};
        const std::regex subcommand("(?:Uso: |     )orbidexctl " + command + " ([a-z][a-z-]*)");
        std::smatch m;
        std::istringstream lines(usage);
        for (std::string line; std::getline(lines, line);)
            if (std::regex_search(line, m, subcommand)) probes.push_back({command, m[1]});
        for (const std::string flag : {"--json", "--all"}) {
            bool taken = false;
            for (std::vector<std::string> probe : probes) {
                probe.push_back(flag);
                const CtlRun run = Ctl(probe, "COM9=/nonexistent", 20000);
                taken |= run.err.find(flag + " não se aplica") == std::string::npos;
            }
            const bool named = std::regex_search(usage, std::regex("(^|[\\s\\[])" + flag + "\\b"));
            EXPECT_EQ(named, taken) << flag << "\n" << usage;
            (flag == std::string("--json") ? jsonCommands : allCommands) += taken;
        }
    }
    EXPECT_GE(jsonCommands, 10u);
    EXPECT_GE(allCommands, 7u);
}

// Long and short device paths: the description column still lines up.
TEST_F(OrbidexctlTest, PortsAlignsItsColumnsWhateverThePathLengths) {
    const CtlRun run =
        Ctl({"ports"}, "COM1=/dev/ttyS0;COM2=/tmp/" + std::string(60, 'v') + ";COM10=/dev/ttyUSB0");
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::vector<size_t> deviceAt, descriptionAt;
    while (std::getline(lines, line)) {
        deviceAt.push_back(line.find('/'));
        descriptionAt.push_back(line.find("ORBIDEX_PORTS"));
    }
    ASSERT_EQ(deviceAt.size(), 3u) << run.out;
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(deviceAt[i], deviceAt[0]) << run.out;
        EXPECT_EQ(descriptionAt[i], descriptionAt[0]) << run.out;
    }
    EXPECT_GT(descriptionAt[0], 60u);
}

// A port another process holds without a lock orbidexctl shares (opened plainly, or with
// TIOCEXCL, which root passes) is named as busy at once, with the program that holds it.
TEST_F(OrbidexctlTest, APortOpenedByAnotherProgramIsBusyAndItsHolderNamed) {
    using Hold = test::DeviceHolder::Hold;
    struct Case {
        Hold hold;
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {Hold::Plain, {"status", "--port", "COM1"}, "não foi possível abrir COM1: "},
        {Hold::Exclusive, {"status", "--port", "COM1"}, "não foi possível abrir COM1: "},
        {Hold::Plain, {"status"}, "porta ocupada por outro programa: COM1 ("},
        {Hold::Exclusive, {"detect"}, "porta ocupada por outro programa: COM1 ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.hold == Hold::Plain ? " plain" : " TIOCEXCL"));
        test::VirtualPrinter printer;
        test::DeviceHolder holder(printer.Device(), c.hold);
        ASSERT_TRUE(holder.Holding());
        const CtlRun run = Ctl(c.args, "COM1=" + printer.Device(), 20000);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(printer.Device()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("ocupada por outro programa"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("pid " + std::to_string(holder.Pid())), std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("registrador"), std::string::npos) << run.err;
        EXPECT_TRUE(printer.Frames().empty());  // nothing was sent to the printer
    }
}

// A port that another program holds (here: this process, by flock, as a download in another
// orbidexctl would) is refused at once and named as busy, by every printer command; never
// taken for "no printer" or "no port".
TEST_F(OrbidexctlTest, EveryCommandNamesABusyPort) {
    test::VirtualPrinter printer;
    const std::string device = printer.Device();
    const int holder = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const std::string config =
        Write("p.c2k", EncodeConfigRecord(FreshConfigRecord(ModelTR30M))).string();
    const std::string out = (dir_ / "out.bin").string();
    const std::vector<std::vector<std::string>> commands = {
        {"detect"},
        {"status"},
        {"register", "082"},
        {"program", config, "--yes"},
        {"read-mfd", "--coo", "1-2", "-o", out},
        {"read-mf", "--crz", "1-2", "-o", out},
        {"status", "--port", "COM1"},
        {"program", config, "--yes", "--port", "COM1"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + (args.back() == "COM1" ? " --port COM1" : ""));
        const CtlRun run = Ctl(args, "COM1=" + device, 20000);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("ocupada por outro programa"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(device), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("nenhuma impressora"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Não existe impressora"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(out));
    ::close(holder);
    // Free again: found.
    EXPECT_EQ(Ctl({"register", "082"}, "COM1=" + device).status, 0);
}

// Every file argument that is not a regular file (a FIFO, a folder) is refused at once with
// what it is, exit 1; a FIFO never makes a command wait for a writer or a reader.
TEST_F(OrbidexctlTest, FileArgumentsMustBeRegularFiles) {
    vprinter::PrinterState state;
    state.mit = true;  // program reaches the logo
    test::VirtualPrinter printer(state);
    const std::string ports = "COM1=" + printer.Device();
    // Named like a bitmap: program takes a logo by its extension.
    const std::string fifo = (dir_ / "fifo.bmp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (dir_ / "folder.bmp").string();
    fs::create_directories(folder);
    ConfigRecord record = FreshConfigRecord(ModelTR30M);
    record.applicationName = "Bancada";
    record.applicationName.resize(42, ' ');
    const std::string config = Write("p.c2k", EncodeConfigRecord(record)).string();
    test::BmpShape logo;
    logo.width = 576;
    logo.height = 8;
    const std::string bmp = Write("in.bmp", test::MakeBmp(logo)).string();
    const std::string out = (dir_ / "out").string();
    struct Case {
        std::vector<std::string> args;  // "F" stands for the FIFO or the folder
        bool folderToo = true;          // a folder as the .c2k is "Inexistente", as it was
    };
    std::vector<Case> cases = {
        {{"c2k", "show", "F"}},
        {{"usr", "show", "F"}},
        {{"bmp2logo", "F", out}},
        {{"bmp2logo", bmp, "F"}},
        {{"logo2bmp", "F", out}},
        {{"convert-stream", "F", out}},
        {{"convert-stream", config, "F"}},
        {{"play-macro", "F"}},
        {{"register-owner", "F", "--yes"}},
        {{"read-mfd", "--coo", "1-2", "-o", "F"}},
        {{"read-mf", "--crz", "1-2", "-o", "F"}},
        {{"read-mf", "--crz", "1-2", "-o", "F", "--text", "--raw", out}},
        {{"program", "F", "--yes"}, false},
        {{"program", config, "--logo", "F", "--yes"}},
    };
#ifdef ORBIDEXCTL_HAS_LOGO
    // A picture is read through the same check; its output is replaced only by a file.
    cases.push_back({{"logo", "F", (dir_ / "out.bmp").string()}});
    cases.push_back({{"logo", bmp, "F"}});
#endif
    for (const auto& [path, what] :
         {std::pair{fifo, std::string("FIFO")}, std::pair{folder, std::string("pasta")}}) {
        for (const Case& c : cases) {
            if (!c.folderToo && path == folder) continue;
            std::vector<std::string> args = c.args;
            std::string line;
            for (std::string& a : args) {
                line += a + " ";
                if (a == "F") a = path;
            }
            SCOPED_TRACE(line + "with a " + what);
            const CtlRun run = Ctl(args, ports, 20000);
            ASSERT_NE(run.status, -1) << "hung";
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find(path + ": "), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(what), std::string::npos) << run.err;
        }
    }
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir_ / "out.bmp"));
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_empty(folder));
}

// The printer commands against a virtual printer: the reply, exit 0.
TEST_F(OrbidexctlTest, RegisterReadsThePrinter) {
    test::VirtualPrinter printer;
    const CtlRun run =
        Ctl({"register", "082", "--port", "COM1", "--speed", "9600"}, "COM1=" + printer.Device());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "010061\n");
}

// Pictures of every kind become logos that pass the logo checks; a bad picture is refused with
// its reason and leaves the output file as it was.
TEST_F(OrbidexctlTest, LogoTurnsPicturesIntoLogos) {
#ifndef ORBIDEXCTL_HAS_LOGO
    GTEST_SKIP() << "orbidexctl built without Qt has no logo command";
#endif
    const std::string data = std::string(ORBIDEX_TEST_DATA) + "/logo/";
    struct Good {
        std::vector<std::string> args;
        std::string outHas;
        bool promo;
    };
    const Good good[] = {
        {{data + "logo.png", "top.bmp"}, "logotipo de topo de 576 x 100 pontos", false},
        {{data + "logo_imagemagick.bmp", "side.bmp", "--side"},
         "logotipo lateral de 200 x 75",
         false},
        {{data + "logo.svg", "promo.bin", "--promo", "3", "--dither"},
         "bitmap promocional 3 de 576 x 58",
         true},
        {{data + "logo.svg", "svg.bin", "--invert", "--threshold", "200"}, "(limiar 200)", false},
        {{data + "logo.jpg", "jpeg.bmp", "--side"}, "logotipo lateral de 200 x 75", false},
        // An SVG that says it is 10^8 pixels wide is drawn at the logo's size only.
        {{Write("vast.svg",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000000\" "
                "height=\"100000000\" viewBox=\"0 0 10 10\"><rect width=\"10\" "
                "height=\"10\"/></svg>")
              .string(),
          "vast.bmp"},
         "576 x 100 pontos, 17,4% pretos",
         false},
        // The first frame, all black, 200 x 100 in the middle of 576 x 100.
        {{data + "animated.gif", "gif.bmp"}, "34,7% pretos", false},
    };
    for (const auto& c : good) {
        std::vector<std::string> args = {"logo"};
        for (const auto& a : c.args) args.push_back(a);
        args[2] = (dir_ / args[2]).string();
        SCOPED_TRACE(args[2]);
        const CtlRun run = Ctl(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.outHas), std::string::npos) << run.out;
        const std::string written = ReadFile(args[2]);
        if (args[2].ends_with(".bin")) {
            const std::string prefix = c.promo ? std::string(
                                                     "\x1C"
                                                     "C\xD8"
                                                     "03",
                                                     5)
                                               : std::string("\x1CM\xD1", 3);
            EXPECT_EQ(written.substr(0, prefix.size()), prefix);
            uint8_t x = 0;
            for (size_t i = 0; i + 1 < written.size(); ++i) x ^= static_cast<uint8_t>(written[i]);
            EXPECT_EQ(static_cast<uint8_t>(written.back()), x);
        } else {
            EXPECT_EQ(CheckBitmapBytes(written, c.promo).error, 0);
            EXPECT_EQ(written.substr(14, 1), std::string(1, '\x28'));  // 40-byte info header
        }
    }

    // A 24-bit bitmap with no columns.
    std::string zeroWide = "BM" + std::string(8, '\0') + std::string("\x36\0\0\0\x28\0\0\0", 8) +
                           std::string(4, '\0') + std::string("\x0A\0\0\0\x01\0\x18\0", 8) +
                           std::string(24, '\0');
    std::string png = ReadFile(data + "logo.png");
    const std::string bigSvg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><!--" +
        std::string(9 << 20, 'x') + "--></svg>";
    // An SVG is one file: a picture or a style sheet it names elsewhere is never read (a FIFO
    // there would hang the reading, any other file would end up in the logo).
    const std::string fifo = (dir_ / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto svgUsing = [](const std::string& inside) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" height=\"50\">" +
               inside + "<rect width=\"10\" height=\"10\"/></svg>";
    };
    const std::string pulled =
        svgUsing("<image width=\"100\" height=\"50\" xlink:href=\"" + data + "logo.png\"/>");
    Write("pulled.svg", pulled);
    ASSERT_EQ(std::system(("gzip -c -n '" + (dir_ / "pulled.svg").string() + "' > '" +
                           (dir_ / "pulled.svgz").string() + "'")
                              .c_str()),
              0);
    struct Bad {
        std::vector<std::string> args;
        int status;
        std::string errHas;
    };
    const Bad bad[] = {
        {{(dir_ / "missing.png").string(), "out.bmp"}, 1, "Arquivo não encontrado"},
        {{Write("notes.txt", "not a picture\n").string(), "out.bmp"}, 1, "não é uma imagem"},
        {{data + "wide.png", "out.bmp"}, 1, "grande demais: 100000 x 1 pixels"},
        {{Write("zero.bmp", zeroWide).string(), "out.bmp"}, 1, "\"zero.bmp\""},
        {{Write("cut.png", png.substr(0, png.size() / 2)).string(), "out.bmp"}, 1, "danificado"},
        {{Write("big.svg", bigSvg).string(), "out.bmp"}, 1, "SVG \"big.svg\" é grande demais"},
        {{Write("bad.svg", "<svg><rect").string(), "out.bmp"}, 1, "não é um SVG"},
        {{(dir_ / "pulled.svg").string(), "out.bmp"}, 1, "usa outro arquivo (\"" + data},
        {{(dir_ / "pulled.svgz").string(), "out.bmp"}, 1, "usa outro arquivo"},
        {{Write("fifo.svg", svgUsing("<image width=\"9\" height=\"9\" href=\"" + fifo + "\"/>"))
              .string(),
          "out.bmp"},
         1,
         "usa outro arquivo (\"" + fifo + "\")"},
        {{Write("relative.svg",
                svgUsing("<image width=\"9\" height=\"9\" xlink:href=\"pipe.png\"/>"))
              .string(),
          "out.bmp"},
         1,
         "usa outro arquivo (\"pipe.png\")"},
        {{Write("sheet.svg",
                "<?xml-stylesheet type=\"text/css\" href=\"" + data + "logo.svg\"?>" + svgUsing(""))
              .string(),
          "out.bmp"},
         1,
         "usa outro arquivo"},
        {{(dir_ / "pipe.png").string(), "out.bmp"}, 1, "pipe.png: é um FIFO"},
        {{dir_.string(), "out.bmp"}, 1, ": é uma pasta"},
        {{data + "logo.png", "out.bmp", "--side", "--promo", "1"}, 2, "não valem juntos"},
        {{data + "logo.png", "out.bmp", "--threshold", "256"}, 2, "0 a 255"},
        {{data + "logo.png", "out.bmp", "--promo", "6"}, 2, "1 a 5"},
        {{data + "logo.png", "out.png"}, 2, ".bmp"},
        {{data + "logo.png"}, 2, "uso: orbidexctl logo"},
    };
    for (const auto& c : bad) {
        const fs::path out = Write(c.args.size() > 1 ? c.args[1] : "none.bmp", "keep");
        std::vector<std::string> args = {"logo"};
        for (const auto& a : c.args) args.push_back(a);
        if (args.size() > 2) args[2] = out.string();
        SCOPED_TRACE(args[1]);
        const CtlRun run = Ctl(args, "COM9=/nonexistent", 20000);
        ASSERT_NE(run.status, -1) << "hung";
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(out), "keep");
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

}  // namespace
}  // namespace orbidex
