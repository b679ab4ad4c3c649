// orbidexctl as a user runs it: the built executable in a child process, its exit status,
// standard output and standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "programming/config_record.h"
#include "support/virtual_printer.h"

extern char** environ;

namespace orbidex {
namespace {

namespace fs = std::filesystem;

struct CtlRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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
    CtlRun Ctl(const std::vector<std::string>& args, const std::string& ports = "COM9=/nonexistent") {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string item(*e);
            size_t eq = item.find('=');
            if (eq != std::string::npos) env[item.substr(0, eq)] = item.substr(eq + 1);
        }
        env["ORBIDEX_PORTS"] = ports;
        env["XDG_RUNTIME_DIR"] = dir_.string();
        env["XDG_CONFIG_HOME"] = dir_.string();  // never the user's own settings file
        env["LC_ALL"] = "C.UTF-8";
        std::vector<std::string> envText;
        for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);

        std::vector<std::string> argText = {ORBIDEXCTL};
        argText.insert(argText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argText) argv.push_back(a.data());
        argv.push_back(nullptr);

        const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        CtlRun run;
        if (posix_spawn(&pid, ORBIDEXCTL, &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        run.out = ReadFile(out);
        run.err = ReadFile(err);
        return run;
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

// Long and short device paths: the description column still lines up.
TEST_F(OrbidexctlTest, PortsAlignsItsColumnsWhateverThePathLengths) {
    const CtlRun run = Ctl({"ports"}, "COM1=/dev/ttyS0;COM2=/tmp/" + std::string(60, 'v') +
                                       ";COM10=/dev/ttyUSB0");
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

// A port that another program holds is named as busy, not reported as "no port".
TEST_F(OrbidexctlTest, DetectNamesABusyPort) {
    test::VirtualPrinter printer;
    const std::string device = printer.Device();
    const int holder = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const CtlRun run = Ctl({"detect"}, "COM1=" + device);
    ::close(holder);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ocupada"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("COM1 (" + device + ")"), std::string::npos) << run.err;
}

// The printer commands against a virtual printer: the reply, exit 0.
TEST_F(OrbidexctlTest, RegisterReadsThePrinter) {
    test::VirtualPrinter printer;
    const CtlRun run = Ctl({"register", "082", "--port", "COM1", "--speed", "9600"},
                        "COM1=" + printer.Device());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "010061\n");
}

}  // namespace
}  // namespace orbidex
