// orbidexctl for benches of printers: --json documents, the printer found where it was last
// time, and --all over several virtual printers, each on its own pty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "programming/config_record.h"
#include "shared/printer_model.h"
#include "support/child_run.h"
#include "support/pty_peer.h"
#include "support/virtual_printer.h"
#include "support/wait_until.h"

extern char** environ;

namespace orbidex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Outcome : test::ChildRun {
    // stdout as one JSON document (discarded when it is not one).
    json Doc() const { return json::parse(out, nullptr, false); }
};

using test::Slurp;

vprinter::PrinterState Printer(int model, int speed, bool ready, const std::string& serial = "") {
    vprinter::PrinterState s;
    s.model = model;
    s.speed = speed;
    s.serial = serial;
    if (ready) {
        s.mit = true;
        s.ownerCnpj = "11.111.111/1111-11";
    }
    return s;
}

class BenchCli : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("orbidex-bench-cli-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs orbidexctl with the port map `ports`; settings and runtime folder in the test's own.
    Outcome Run(const std::string& args, const std::string& ports) {
        return {test::RunChild(ORBIDEXCTL, test::Words(args),
                               {{"XDG_CONFIG_HOME", folder.string()},
                                {"XDG_RUNTIME_DIR", folder.string()},
                                {"ORBIDEX_PORTS", ports}},
                               folder)};
    }

    fs::path folder;
};

// Every --json run writes exactly one document on stdout; a failure is {"error": {code,
// message}} with the exit status as code.
TEST_F(BenchCli, JsonDocumentsAndErrorDocuments) {
    test::VirtualPrinter printer(Printer(ModelVEGA1, 9600, false, "VEGA00000000000000042"));
    const std::string ports = "COM1=" + printer.Device();
    const std::string c2k = (folder / "modelo.c2k").string();
    ConfigRecord record = FreshConfigRecord(ModelTR30M);
    record.taxRates[0] = {'N', "1800"};
    ASSERT_TRUE(WriteConfigFile(c2k, record));

    struct Case {
        std::string args;
        std::string ports;
        int status;
        // A JSON pointer and the value expected there.
        std::vector<std::pair<std::string, json>> fields;
    };
    const Case cases[] = {
        {"detect --json",
         ports,
         0,
         {{"/printer/model", "VEGA 1"},
          {"/printer/port", "COM1"},
          {"/printer/speed", 9600},
          {"/printer/serial", "VEGA00000000000000042"},
          {"/printer/model_identifier", "010063"},
          {"/printer/firmware", "01.04.00"},
          {"/printer/firmware_number", 10400},
          {"/identity_failures", json::array()}}},
        {"status --json",
         ports,
         0,
         {{"/printer/model", "VEGA 1"},
          {"/lights/6/label", "Nenhum usuário prog."},
          {"/lights/6/lit", true},
          {"/lights/0/lit", false},
          {"/last_coo", "000000"}}},
        {"register 107 --json", ports, 0, {{"/register", "107"}, {"/content", "001"}}},
        {"sensors --json",
         ports,
         0,
         {{"/sensors/0/name", "LedGaveta"}, {"/sensors/0/label", "Gaveta"}}},
        {"c2k show '" + c2k + "' --json",
         ports,
         0,
         {{"/format_version", "02.00"},
          {"/programming/tax_rates/0/rate", "1800"},
          {"/programming/tax_rates/0/kind", "ICMS"},
          {"/programming/tax_rates/0/programmed", true},
          {"/programming/clock", nullptr}}},
        {"check-cnpj 11.222.333/0001-81 --json",
         ports,
         0,
         {{"/valid", true}, {"/digits", "11222333000181"}}},
        {"check-cpf 111.444.777-36 --json",
         ports,
         1,
         {{"/valid", false}, {"/error/code", 1}, {"/error/message", "CPF inválido!"}}},
        // The printer is not there: the error document and status 1.
        {"detect --json", "COM9=" + (folder / "missing").string(), 1, {{"/error/code", 1}}},
        // Wrong usage: status 2, also as a document.
        {"register 82 --json", ports, 2, {{"/error/code", 2}}},
        {"sensors --watch --json", ports, 2, {{"/error/code", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = Run(c.args, c.ports);
        EXPECT_EQ(o.status, c.status) << o.err;
        const json doc = o.Doc();
        ASSERT_TRUE(doc.is_object()) << o.out;
        EXPECT_EQ(doc.contains("error"), c.status != 0) << o.out;
        if (doc.contains("error")) {
            EXPECT_FALSE(doc["/error/message"_json_pointer].get<std::string>().empty());
        }
        for (const auto& [pointer, value] : c.fields) {
            const json::json_pointer at(pointer);
            ASSERT_TRUE(doc.contains(at)) << pointer << " in " << o.out;
            EXPECT_EQ(doc[at], value) << pointer;
        }
    }
    // A command without a document refuses --json rather than print text.
    const Outcome ports_ = Run("ports --json", ports);
    EXPECT_EQ(ports_.status, 2);
    EXPECT_TRUE(ports_.out.empty());
}

// read-programming and c2k show give the programming in one shape: the same fields, and the
// same values for what a file holds (here the file c2k from-printer made of this printer).
TEST_F(BenchCli, ProgrammingHasOneJsonShapeFromPrinterOrFile) {
    test::VirtualPrinter printer(Printer(ModelTR30M, 9600, false));
    const std::string ports = "COM1=" + printer.Device();
    const std::string c2k = (folder / "lida.c2k").string();
    const Outcome captured = Run("c2k from-printer '" + c2k + "'", ports);
    ASSERT_EQ(captured.status, 0) << captured.err;
    const Outcome read = Run("read-programming --no-logo --json", ports);
    ASSERT_EQ(read.status, 0) << read.err;
    const Outcome shown = Run("c2k show '" + c2k + "' --json", ports);
    ASSERT_EQ(shown.status, 0) << shown.err;
    const json fromPrinter = read.Doc()["programming"];
    const json fromFile = shown.Doc()["programming"];
    ASSERT_TRUE(fromPrinter.is_object()) << read.out;
    ASSERT_TRUE(fromFile.is_object()) << shown.out;
    auto keys = [](const json& object) {
        std::vector<std::string> names;
        for (const auto& [name, value] : object.items()) names.push_back(name);
        return names;
    };
    EXPECT_EQ(keys(fromFile), keys(fromPrinter));
    EXPECT_EQ(keys(fromFile["options"]), keys(fromPrinter["options"]));
    EXPECT_EQ(keys(fromFile["currency"]), keys(fromPrinter["currency"]));
    for (const char* field : {"tax_rates", "payment_methods", "management_reports", "vouchers",
                              "application_name", "document_lines"}) {
        EXPECT_EQ(fromFile[field], fromPrinter[field]) << field;
    }
    for (const char* option : {"iss_discount", "one_line_description", "quantity_zeros",
                               "value_third_zero", "guillotine", "header_in_advance"}) {
        EXPECT_EQ(fromFile["options"][option], fromPrinter["options"][option]) << option;
    }
    // What only a printer tells is null for a file, never a made-up value.
    EXPECT_TRUE(fromFile["clock"].is_null());
    EXPECT_TRUE(fromFile["options"]["daylight_saving"].is_null());
    EXPECT_FALSE(fromPrinter["clock"].is_null());
}

// The second detect asks the remembered port first and finds the printer there: the silent
// port before it is not asked again. A printer that moved is found by the full scan.
TEST_F(BenchCli, SecondDetectFindsThePrinterWhereItWasLastTime) {
    test::PtyPeer silent;
    test::VirtualPrinter printer(Printer(ModelTR30M, 38400, false));
    const std::string ports = "COM1=" + silent.SlavePath() + ";COM2=" + printer.Device();

    ASSERT_EQ(Run("detect", ports).status, 0);
    const size_t asked = silent.Frames().size();
    EXPECT_EQ(asked, 6u);  // every speed on the silent port
    const std::string settings = Slurp(folder / "KESTRA" / "VORNA.conf");
    EXPECT_NE(settings.find("[TR]\nUltimaPorta=2\nUltimaVelocidade=38400\n"), std::string::npos)
        << settings;

    const Outcome again = Run("detect", ports);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("COM2"), std::string::npos);
    EXPECT_EQ(silent.Frames().size(), asked);

    // Told the port, nothing is remembered.
    const Outcome told = Run("detect --port COM2", ports);
    EXPECT_EQ(told.status, 0);
    EXPECT_EQ(Slurp(folder / "KESTRA" / "VORNA.conf"), settings);

    // Moved to COM1: COM2 (now the silent line) is asked once at 38400, then the scan.
    const std::string moved = "COM1=" + printer.Device() + ";COM2=" + silent.SlavePath();
    const Outcome found = Run("detect", moved);
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("COM1"), std::string::npos);
    EXPECT_EQ(silent.Frames().size(), asked + 1);
    EXPECT_NE(Slurp(folder / "KESTRA" / "VORNA.conf").find("UltimaPorta=1\n"), std::string::npos);
}

// --all: every printer in its own process, ECF numbers in port order (999, 001, 002), a
// printer that fails (not in intervention mode) fails alone, the summary says which.
TEST_F(BenchCli, AllPrintersSideBySideOneFailsAlone) {
    test::VirtualPrinter first(Printer(ModelTR30M, 9600, true, "AAA0000000000000001"));
    test::VirtualPrinter refuses(Printer(ModelVEGA1, 38400, false, "BBB0000000000000002"));
    test::VirtualPrinter third(Printer(ModelTR30H, 115200, true, "CCC0000000000000003"));
    test::PtyPeer nobody;  // a port where nothing answers is named, not counted
    const std::string ports = "COM1=" + first.Device() + ";COM2=" + refuses.Device() +
                              ";COM3=" + third.Device() + ";COM4=" + nobody.SlavePath();
    const std::string c2k = (folder / "bancada.c2k").string();
    ConfigRecord record = FreshConfigRecord(ModelTR30M);
    record.applicationName = "Bancada";
    record.applicationName.resize(42, ' ');
    ASSERT_TRUE(WriteConfigFile(c2k, record));

    const Outcome run = Run("program '" + c2k + "' --yes --all --ecf-from 999", ports);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(first.StateCopy().ecfNumber, 999);
    EXPECT_EQ(refuses.StateCopy().ecfNumber, 1);  // untouched
    EXPECT_EQ(third.StateCopy().ecfNumber, 2);
    // One block per printer, labelled, then the summary: port, serial, model, time, result.
    for (const char* label : {"=== COM1  NS AAA0000000000000001  TR-30 M ===",
                              "=== COM2  NS BBB0000000000000002  VEGA 1 ===",
                              "=== COM3  NS CCC0000000000000003  TR-30 H ==="})
        EXPECT_NE(run.out.find(label), std::string::npos) << label << "\n" << run.out;
    const size_t summary = run.out.find("porta  série");
    ASSERT_NE(summary, std::string::npos) << run.out;
    const std::string table = run.out.substr(summary);
    EXPECT_NE(table.find("COM1   AAA0000000000000001  TR-30 M"), std::string::npos) << table;
    EXPECT_NE(table.find("ECF 999, ok"), std::string::npos) << table;
    EXPECT_NE(table.find("ECF 001, falhou"), std::string::npos) << table;
    EXPECT_NE(table.find("ECF 002, ok"), std::string::npos) << table;
    EXPECT_NE(table.find("sem impressora: COM4"), std::string::npos) << table;
    EXPECT_NE(run.err.find("1 de 3 impressoras falharam"), std::string::npos) << run.err;

    // The same bench as one document; every printer succeeds, so status 0.
    const Outcome status = Run("status --all --json", ports);
    EXPECT_EQ(status.status, 0) << status.err;
    json doc = status.Doc();
    ASSERT_TRUE(doc.is_object()) << status.out;
    EXPECT_EQ(doc["command"], "status");
    EXPECT_EQ(doc["ok"], true);
    ASSERT_EQ(doc["printers"].size(), 3u);
    EXPECT_EQ(doc["ports_without_printer"], json::array({"COM4"}));
    const int speeds[] = {9600, 38400, 115200};
    for (size_t i = 0; i < 3; ++i) {
        json& p = doc["printers"][i];
        EXPECT_EQ(p["port"], "COM" + std::to_string(i + 1));
        EXPECT_EQ(p["speed"], speeds[i]);
        EXPECT_EQ(p["exit_code"], 0);
        EXPECT_EQ(p["result"]["printer"]["port"], p["port"]);
        EXPECT_TRUE(p["result"]["lights"].is_array());
    }

    // Each printer's programming into NS<serial>.c2k.
    const fs::path out = folder / "copias";
    const Outcome copies = Run("c2k from-printer '" + out.string() + "' --all", ports);
    EXPECT_EQ(copies.status, 0) << copies.err;
    for (const char* name :
         {"NSAAA0000000000000001.c2k", "NSBBB0000000000000002.c2k", "NSCCC0000000000000003.c2k"})
        EXPECT_EQ(fs::file_size(out / name), kConfigRecordSize) << name;

    // No printer at all: status 1 and why.
    test::PtyPeer silent;
    const Outcome none = Run("detect --all", "COM1=" + silent.SlavePath());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("nenhuma impressora encontrada em COM1"), std::string::npos)
        << none.err;
}

// Ctrl-C on an --all run reaches every printer's process; the run waits for them and ends
// as interrupted (status 1), and nothing talks to the printers afterwards.
TEST_F(BenchCli, InterruptStopsEveryPrinterProcess) {
    test::VirtualPrinter one(Printer(ModelTR30M, 9600, false));
    test::VirtualPrinter two(Printer(ModelTR30M, 9600, false));
    const std::string ports = "COM1=" + one.Device() + ";COM2=" + two.Device();
    const std::string out = (folder / "out.txt").string(), err = (folder / "err.txt").string();
    const std::string env[] = {"ORBIDEX_PORTS=" + ports, "XDG_CONFIG_HOME=" + folder.string(),
                               "XDG_RUNTIME_DIR=" + folder.string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::string argText[] = {ORBIDEXCTL, "read-programming", "--all"};
    char* argv[] = {argText[0].data(), argText[1].data(), argText[2].data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, ORBIDEXCTL, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Both are being read (beyond the two identifications), then slowed down so that the
    // reading would last minutes.
    ASSERT_TRUE(test::WaitUntil(
        [&] { return one.Frames().size() > 12 && two.Frames().size() > 12; }, 20000));
    for (auto* p : {&one, &two}) p->Faults([](vprinter::Faults& f) { f.delayMs = 1500; });
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_TRUE(test::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(Slurp(err).find("interrompido"), std::string::npos) << Slurp(err);
    EXPECT_NE(Slurp(out).find("interrompido"), std::string::npos) << Slurp(out);
    // The children are gone: a frame sent now would have to come from one of them.
    const size_t a = one.Frames().size(), b = two.Frames().size();
    EXPECT_FALSE(test::WaitUntil(
        [&] { return one.Frames().size() != a || two.Frames().size() != b; }, 2000));
}

TEST_F(BenchCli, AllRefusesWhatCannotApplyToEveryPrinter) {
    for (const char* args :
         {"register 082 --all", "detect --all --port COM1", "program x.c2k --yes --all --ecf 5",
          "program x.c2k --yes --all --ecf-from 1000", "c2k show x.c2k --all"}) {
        const Outcome o = Run(args, "COM1=/nonexistent");
        EXPECT_EQ(o.status, 2) << args << ": " << o.err;
    }
}

}  // namespace
}  // namespace orbidex
