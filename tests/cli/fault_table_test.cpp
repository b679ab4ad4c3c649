// Every orbidexctl command that talks to a printer, against a printer that fails at the k-th
// frame (an error reply, silence, a power cut): exit 1, the printer's error code for an error
// reply, "sem resposta" (or its kin) for silence, and never the command's success text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fiscal/macro_file.h"
#include "programming/config_record.h"
#include "registration/registration_record.h"
#include "shared/printer_model.h"
#include "support/child_run.h"
#include "support/virtual_printer.h"
#include "support/wait_until.h"
#include "vprinter/module_fiscal.h"

namespace orbidex {
namespace {

namespace fs = std::filesystem;
using Kind = vprinter::Faults::FailKind;

using CtlRun = test::ChildRun;
using test::Slurp;

// The printer as each command needs it: an owner and MIT where the command wants them.
enum class Setup { Ready, Mit, NoOwnerMit };

// Ready has an owner and no MIT, Mit has both, and NoOwnerMit has MIT and leaves the owner's CNPJ
// at its default.
vprinter::PrinterState State(Setup setup) {
    vprinter::PrinterState s;
    s.model = ModelTR30M;
    if (setup != Setup::NoOwnerMit) s.ownerCnpj = "11.222.333/0001-81";
    s.mit = setup != Setup::Ready;
    return s;
}

// Base of both parameterised suites below. SetUp writes the input files that rows name with "@",
// so a new "@" input needs its file made there, while "@" outputs such as mf.txt are left for the
// command to create.
class FaultTable : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orbidex-faults-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ConfigRecord config = FreshConfigRecord(ModelTR30M);
        config.taxRates[0] = {'N', "1800"};
        config.applicationName = "Bancada";
        // The name is filled with spaces to 42 characters before the record is written.
        config.applicationName.resize(42, ' ');
        ASSERT_TRUE(WriteConfigFile(Path("bancada.c2k"), config));
        // A small macro with two commands between the header and the end marker. The stream is a
        // temporary, so the file is complete when the statement ends.
        std::ofstream(Path("gaveta.b2k"), std::ios::binary)
            << MacroHeader(ModelTR30M) << "[ESC][112]100\r\n[FS]R[200]026\r\n"
            << kMacroEndMarker << "\r\n";
        // This record is filled field by field, for the same model as the virtual printer, and
        // holds the CNPJ that State gives to printers with an owner.
        RegistrationRecord owner;
        owner.Set(reg::ModelLabel, UsrModelLabel(ModelTR30M));
        owner.Set(reg::OwnerCnpj, "11.222.333/0001-81");
        owner.Set(reg::OwnerIe, "4455");
        owner.Set(reg::GtCode, "ABCDEFGHIJ");
        owner.Set(reg::ValueDecimals, "2");
        owner.Set(reg::QuantityDecimals, "3");
        std::string error;
        ASSERT_TRUE(WriteRegistrationFile(Path("dono.usr"), owner, &error)) << error;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // orbidexctl with `args` on COM1 at 9600 bit/s only (the virtual printer), in the C.UTF-8
    // locale, standard input empty.
    CtlRun Ctl(const std::string& device, std::vector<std::string> args) {
        // These go after the row's own arguments, so rows list only what is particular to the
        // command.
        args.insert(args.end(), {"--port", "COM1", "--speed", "9600"});
        return test::RunChild(ORBIDEXCTL, args,
                              {{"ORBIDEX_PORTS", "COM1=" + device},
                               {"XDG_RUNTIME_DIR", dir_.string()},
                               {"LC_ALL", "C.UTF-8"}},
                              dir_);
    }

    fs::path dir_;
};

// Detection sends five frames ("082", "078", "083", "107", "144"): a command's own frames
// start at k = 6. The k values pick the first frame of each command and one later frame
// of another kind (a register after a status request, the wait after a report).
struct Row {
    std::vector<std::string> args;  // "@name": a file of the test's folder
    uint64_t k;
    Kind kind;
    const char* success;  // printed only on success ("" for none to look for)
    Setup setup = Setup::Ready;
};

// Only the detect rows fail within the five detection frames; the other rows start at k = 6 or
// later. Setup stays Ready except for program, which needs MIT, and register-owner, which needs
// MIT and no owner yet. When a command gains or loses a frame, the later k values of its rows
// shift and need checking again.
const Row kRows[] = {
    {{"detect"}, 2, Kind::Error, "VP010061"},
    {{"detect"}, 5, Kind::Silence, "Porta Fisco"},
    {{"detect"}, 3, Kind::PowerOff, "01.04.00"},
    {{"status"}, 6, Kind::Error, "Valor último COO"},
    {{"status"}, 10, Kind::Silence, "Valor último COO: 000000"},
    {{"status"}, 7, Kind::PowerOff, "Valor último COO: 000000"},
    {{"register", "026"}, 6, Kind::Error, "000000"},
    {{"register", "026"}, 6, Kind::Silence, "000000"},
    {{"read-programming"}, 6, Kind::Error, ""},
    {{"read-programming"}, 20, Kind::Silence, ""},
    {{"read-programming"}, 12, Kind::PowerOff, ""},
    {{"x-report"}, 6, Kind::Error, ""},
    {{"x-report"}, 7, Kind::Error, ""},
    {{"x-report"}, 7, Kind::Silence, ""},
    {{"z-report", "--yes"}, 6, Kind::Error, ""},
    {{"z-report", "--yes"}, 7, Kind::Error, ""},
    {{"z-report", "--yes"}, 7, Kind::PowerOff, ""},
    {{"read-mf", "--crz", "1-1", "-o", "@mf.txt"}, 6, Kind::Error, "gravad"},
    {{"read-mf", "--crz", "1-1", "-o", "@mf.txt"}, 6, Kind::PowerOff, "gravad"},
    {{"read-mfd", "--coo", "1-1", "-o", "@mfd.txt"}, 6, Kind::Error, "gravad"},
    {{"read-mfd", "--coo", "1-1", "-o", "@mfd.txt"}, 6, Kind::PowerOff, "gravad"},
    {{"mfd-info"}, 6, Kind::Error, "%"},
    {{"mfd-info"}, 10, Kind::Error, "Registros de MFD: 0"},
    {{"mfd-info"}, 8, Kind::Silence, "Registros de MFD: 0"},
    {{"owner", "show"}, 6, Kind::Error, "Usuário gravado"},
    {{"owner", "show"}, 7, Kind::Error, "CNPJ: 11.222.333/0001-81"},
    {{"owner", "show"}, 8, Kind::Silence, vprinter::kFactoryMfdSerial},
    {{"owner", "show"}, 11, Kind::Error, vprinter::kFactoryMfdSerial},
    {{"c2k", "from-printer", "@lida.c2k"}, 6, Kind::Error, "gravad", Setup::Ready},
    {{"c2k", "from-printer", "@lida.c2k"}, 15, Kind::Error, "gravad", Setup::Ready},
    {{"c2k", "from-printer", "@lida.c2k"}, 15, Kind::Silence, "gravad", Setup::Ready},
    {{"program", "@bancada.c2k", "--yes"}, 6, Kind::Error, "Programação concluída", Setup::Mit},
    {{"program", "@bancada.c2k", "--yes"}, 7, Kind::Error, "Programação concluída", Setup::Mit},
    {{"program", "@bancada.c2k", "--yes"}, 14, Kind::Silence, "Programação concluída", Setup::Mit},
    {{"play-macro", "@gaveta.b2k"}, 6, Kind::Error, "Execução concluída"},
    {{"play-macro", "@gaveta.b2k"}, 7, Kind::Error, "Execução concluída"},
    {{"play-macro", "@gaveta.b2k"}, 8, Kind::Silence, "Execução concluída"},
    {{"register-owner", "@dono.usr", "--yes"},
     6,
     Kind::Error,
     "Usuário gravado",
     Setup::NoOwnerMit},
    {{"register-owner", "@dono.usr", "--yes"},
     10,
     Kind::PowerOff,
     "Usuário gravado",
     Setup::NoOwnerMit},
    {{"sensors"}, 6, Kind::Error, "Gaveta:"},
    {{"sensors"}, 6, Kind::Silence, "Gaveta:"},
    {{"drawer"}, 6, Kind::Error, "Gaveta acionada."},
    {{"drawer"}, 6, Kind::PowerOff, "Gaveta acionada."},
    // clock --set: "066", "108", "066" read, then GS 6, "108", the clock command, the reads.
    {{"clock", "--set"}, 9, Kind::Error, ""},
    {{"clock", "--set"}, 10, Kind::Silence, ""},
    {{"clock", "--set"}, 11, Kind::Error, ""},
    {{"clock", "--set"}, 12, Kind::PowerOff, ""},
    // --json: the document's error gives the same reason as the text.
    {{"clock", "--set", "--json"}, 11, Kind::Error, ""},
    {{"clock", "--set", "--json"}, 10, Kind::Silence, ""},
    {{"detect", "--json"}, 2, Kind::Error, "VP010061"},
    {{"status", "--json"}, 6, Kind::Error, ""},
    {{"register", "026", "--json"}, 6, Kind::Error, ""},
    {{"read-programming", "--json"}, 6, Kind::Error, ""},
    {{"mfd-info", "--json"}, 10, Kind::Error, ""},
    {{"owner", "show", "--json"}, 7, Kind::Error, ""},
    {{"sensors", "--json"}, 6, Kind::Error, ""},
};

// These words end up in test names, so they must stay plain letters. A kind other than Error and
// Silence is called "off".
const char* KindName(Kind kind) {
    return kind == Kind::Error ? "error" : kind == Kind::Silence ? "silent" : "off";
}

// googletest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Row. A failing row then prints as "register 026 / fail-at 6 error".
void PrintTo(const Row& row, std::ostream* os) {
    for (const auto& a : row.args) *os << a << ' ';
    *os << "/ fail-at " << row.k << ' ' << KindName(row.kind);
}

// Joins the folder and files of FaultTable with one Row per test.
class FaultRow : public FaultTable, public ::testing::WithParamInterface<Row> {};

TEST_P(FaultRow, ReportsTheFailureAndExitsOne) {
    const Row& row = GetParam();
    std::vector<std::string> args;
    // "@mf.txt" becomes the full path of mf.txt in the test's folder; other arguments pass
    // unchanged.
    for (const auto& a : row.args) args.push_back(a[0] == '@' ? Path(a.substr(1)) : a);
    test::VirtualPrinter printer(State(row.setup));
    // The code is handed over for each kind of fault, but only an Error row may show it: the
    // silent and power-off rows check below that it is absent.
    printer.FailAt(row.k, row.kind, "088");
    const CtlRun run = Ctl(printer.Device(), args);
    EXPECT_EQ(run.status, 1) << run.err;
    if (row.kind == Kind::Error) {
        EXPECT_NE(run.err.find("088"), std::string::npos) << run.err;
    } else {
        // Silence in the words of each screen: a download's time-out or cut line too.
        bool silenceNamed = false;
        for (const char* words :
             {"sem resposta", "não respondeu", "ERRO DE COMUNICAÇÃO", "TIMEOUT", "interrompida"})
            silenceNamed |= run.err.find(words) != std::string::npos;
        EXPECT_TRUE(silenceNamed) << run.err;
        EXPECT_EQ(run.err.find("088"), std::string::npos) << run.err;
    }
    // An empty success text has to be skipped: find("") returns 0 for any output, so the check
    // would fail on each such row.
    if (*row.success) {
        EXPECT_EQ(run.out.find(row.success), std::string::npos) << run.out;
    }
    // A --json row must pass the text checks on stderr above and also carry the same reason in the
    // document on stdout.
    if (std::find(args.begin(), args.end(), "--json") != args.end()) {
        // With exceptions turned off, broken JSON gives a discarded value, which is_object()
        // rejects, so the test fails with the output shown and does not throw.
        const nlohmann::json doc = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << run.out;
        ASSERT_TRUE(doc.contains("error")) << run.out;
        // The code in the document repeats the exit status, not the printer's own error number,
        // which belongs in the message.
        EXPECT_EQ(doc["error"]["code"], 1) << run.out;
        const std::string message = doc["error"]["message"].get<std::string>();
        if (row.kind == Kind::Error) {
            EXPECT_NE(message.find("088"), std::string::npos) << message;
        } else {
            bool silenceNamed = false;
            // This list is shorter than the one for stderr: the download wordings "TIMEOUT" and
            // "interrompida" do not count here.
            for (const char* words : {"sem resposta", "não respondeu", "ERRO DE COMUNICAÇÃO"})
                silenceNamed |= message.find(words) != std::string::npos;
            EXPECT_TRUE(silenceNamed) << message;
        }
    }
}

// Builds the test's name, where googletest accepts only letters, digits and underscores and no
// duplicates. Files, options and numbers are dropped, but --json leaves a mark: "register 026
// --json" failing at 6 with an error becomes register_json_k6_error. Two rows that differ only in
// a dropped argument would collide.
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (const auto& a : info.param.args) {
        if (a == "--json") name += "json_";
        // This test follows the one for --json, which also begins with a hyphen and would
        // otherwise be dropped unmarked.
        if (a[0] == '@' || a[0] == '-' || std::isdigit(static_cast<unsigned char>(a[0]))) continue;
        for (char c : a) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        name += '_';
    }
    return name + "k" + std::to_string(info.param.k) + "_" + KindName(info.param.kind);
}

INSTANTIATE_TEST_SUITE_P(EveryPrinterCommand, FaultRow, ::testing::ValuesIn(kRows), RowName);

}  // namespace
}  // namespace orbidex

namespace orbidex {
namespace {

// A detail-tape download stopped midway: Ctrl+C, SIGTERM and SIGHUP alike end it with exit 1,
// keeping exactly what arrived and no temporary file; with --text the text file is only ever
// replaced by text, and the raw bytes go to a file of their own that the command names. The
// printer switched off midway the same.
struct StopRow {
    const char* name;
    int signal;  // 0: the printer is switched off instead
    bool text;
};

// Uses the folder of FaultTable but not Ctl, which returns only once the child has ended; here the
// test needs the process id while the download still runs.
class StoppedDownload : public FaultTable, public ::testing::WithParamInterface<StopRow> {};

TEST_P(StoppedDownload, KeepsWhatArrivedAndLeavesNoTemporaryFile) {
    const StopRow& row = GetParam();
    vprinter::PrinterState state = State(Setup::Ready);
    vprinter::PtyOptions paced = test::VirtualPrinter::NoPacing();
    paced.pacing = true;  // 960 bytes/s at 9600 bit/s: the stream lasts seconds
    test::VirtualPrinter printer(state, paced);
    // Each body is 40 lines of a little over 40 characters, about 1,750 bytes. Three of them at
    // 960 bytes/s take more than five seconds, which leaves time to stop the download midway.
    printer.With([](vprinter::Engine& e) {
        std::string body;
        for (int line = 0; line < 40; ++line)
            body += "RELATORIO GERENCIAL LINHA " + std::to_string(line) + " ..............\n";
        for (int n = 0; n < 3; ++n)
            vprinter::FindFiscalModule(e)->IssuePrintedReading(e, vprinter::DocManagementReport,
                                                               "RELATORIO", body);
    });
    // The reports' streams joined in tape order are the reference that the kept bytes are compared
    // with.
    std::string all;
    printer.With([&](vprinter::Engine& e) {
        for (const auto& r : vprinter::FindFiscalModule(e)->Tape())
            if (r.type == vprinter::DocManagementReport) all += r.stream;
    });
    // Stops the test early if the tape is too short: 3,000 bytes are about three seconds of
    // transfer.
    ASSERT_GT(all.size(), 3000u);

    const std::string out = Path(row.text ? "leitura.txt" : "leitura.bin");
    // This name contains ".parcial." with a dot, while temporary files are recognised by
    // ".parcial-" with a hyphen, so the kept file does not count as a leftover.
    const std::string partial = Path("leitura.parcial.bin");
    // An earlier text is put in place so that the test can tell whether the stopped download
    // touched it.
    if (row.text) std::ofstream(out, std::ios::binary) << "texto anterior\n";
    std::vector<std::string> args = {"read-mfd", "--coo", "1-999", "-o", out};
    if (row.text) args.push_back("--text");
    args.insert(args.end(), {"--port", "COM1", "--speed", "9600"});
    test::SpawnText spawn(ORBIDEXCTL, args,
                          {{"ORBIDEX_PORTS", "COM1=" + printer.Device()},
                           {"XDG_RUNTIME_DIR", dir_.string()},
                           {"XDG_CONFIG_HOME", dir_.string()},
                           {"LC_ALL", "C.UTF-8"}});
    // Errors go to a file, so the child cannot block on a full pipe while the test is only
    // polling.
    const std::string errPath = (dir_ / "stderr.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, ORBIDEXCTL, &actions, nullptr, spawn.Argv(), spawn.Envp()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Midway: the download's temporary file has bytes.
    auto receiving = [&] {
        // The error_code overloads keep a file that is renamed or removed during the scan from
        // throwing. On failure file_size returns the largest value, which is greater than 0, so
        // the condition below also needs !ec.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir_, ec))
            if (entry.path().filename().string().find(".parcial-") != std::string::npos &&
                fs::file_size(entry.path(), ec) > 0 && !ec)
                return true;
        return false;
    };
    // The result is only stored here. Asserting at once would leave the test function with the
    // child still running; the assertion comes after the child has been reaped.
    const bool midway = test::WaitUntil(receiving, 30000);
    // Signal 0 marks the row in which the printer is switched off and the program gets no signal.
    if (row.signal)
        ::kill(pid, row.signal);
    else
        printer.SwitchOff();
    int status = 0;
    const bool ended =
        test::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30000);
    // A child that ignores the stop is killed and reaped, so it cannot go on writing into the
    // folder while TearDown removes it.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(midway);
    ASSERT_TRUE(ended);
    const std::string err = Slurp(errPath);
    // A child killed by the signal's default action fails here: the program has to catch the
    // signal and exit by itself.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err;
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;

    // With --text the raw bytes are expected in the separate partial file, otherwise in the output
    // file itself.
    const std::string kept = Slurp(row.text ? partial : out);
    ASSERT_GT(kept.size(), 0u) << err;
    // Strictly less: a complete file would mean that the stop came too late to test anything.
    EXPECT_LT(kept.size(), all.size());
    EXPECT_EQ(all.compare(0, kept.size(), kept), 0) << "the raw, unconverted prefix";
    if (row.text) {
        // The earlier text must survive byte for byte, because only raw bytes arrived and no
        // finished text.
        EXPECT_EQ(Slurp(out), "texto anterior\n");
        EXPECT_NE(err.find(partial), std::string::npos) << err;
    } else {
        // Without --text the output file already holds the raw bytes, so no second file may
        // appear.
        EXPECT_FALSE(fs::exists(partial));
    }
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".parcial-"), std::string::npos)
            << entry.path();
}

// The names become test name suffixes, so they must be unique and made of letters and digits. The
// power-off case is tried only together with --text.
const StopRow kStopRows[] = {
    {"Interrupt", SIGINT, false},     {"Terminate", SIGTERM, false},   {"HangUp", SIGHUP, false},
    {"TerminateText", SIGTERM, true}, {"InterruptText", SIGINT, true}, {"SwitchedOffText", 0, true},
};

INSTANTIATE_TEST_SUITE_P(ReadMfd, StoppedDownload, ::testing::ValuesIn(kStopRows),
                         [](const ::testing::TestParamInfo<StopRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orbidex
