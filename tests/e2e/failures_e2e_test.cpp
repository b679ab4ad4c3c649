// Reads and reports against a printer that fails at the k-th exchange (an error reply,
// silence, a power cut): each says what failed, shows no error or time-out filler as a value,
// and keeps its whole output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "shared/app_state.h"
#include "session/detection.h"
#include "shared/printer_model.h"
#include "session/status_screen.h"
#include "commands/programming_report.h"
#include "commands/registers.h"
#include "commands/vouchers.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "support/simulated_time.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

using Kind = vprinter::Faults::FailKind;

// ok starts false, so a command helper that returns early counts as failed without setting it.
struct Result {
    bool ok = false;
    std::string output;  // what the command prints as values
    std::string cause;   // what it says went wrong
};

// Each line gets its own newline, so an empty list gives an empty text and a cause made of several
// failures can be searched for any one of them.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// Member order matters: simulated refers to printer and scoped to dialogs, so each is built after
// what it uses and destroyed before it.
struct FailingPrinter : ::testing::Test {
    test::VirtualPrinter printer;
    test::SimulatedTime simulated{printer};
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};

    void SetUp() override { ResetAppState(); }
    // The port is closed while the virtual printer still exists, since members are destroyed only
    // after TearDown. The variable set by Detect is removed so that it does not leak into later
    // tests of the process.
    void TearDown() override {
        ClosePort();
        unsetenv("ORBIDEX_PORTS");
    }
    // Model and firmware are set by hand, so no detection exchanges count towards k. A failed
    // ASSERT leaves only this helper, not its caller.
    void Open() {
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false), 0);
        App().connected = true;
        App().PrinterModel = ModelTR30M;
        App().FirmwareVersion = 10400;
    }

    // Does not go through Open: detection has to find the port itself, by way of the variable that
    // maps COM1 to the pty.
    Result Detect() {
        setenv("ORBIDEX_PORTS", ("COM1=" + printer.Device()).c_str(), 1);
        SilentDetectionObserver observer;
        std::atomic<bool> stop{false};
        DetectionNotes notes;
        Result r;
        // One port and one speed keep the count of exchanges predictable; with more candidates the
        // k-th exchange could fall in another attempt.
        const int found = DetectPrinterOn(observer, stop, {"COM1"}, {9600}, &notes);
        // The identity is read even when detection failed, because a filler left in it is just
        // what the test looks for.
        const PrinterIdentity id = App().Identity();
        r.output =
            id.PrinterSerial + "|" + id.firmwareText + "|" + id.printerNumber + "|" + id.portLabel;
        r.cause = Joined(notes.failures);
        r.ok = found == 0 && notes.failures.empty();
        return r;
    }
    // Without any answer the screen has a single text for the whole reading; otherwise the cause
    // lists the failures register by register.
    Result Status() {
        Open();
        const StatusReading reading = ReadStatusScreen();
        Result r;
        r.output = reading.cnpj + "|" + reading.ie + "|" + reading.im + "|" + reading.lastCoo +
                   "|" + reading.lastRecordDate;
        r.cause = reading.ok ? Joined(reading.failures) : kStatusNoAnswerText;
        r.ok = reading.ok && reading.failures.empty();
        return r;
    }
    Result Programming() {
        Open();
        const ProgrammingSnapshot snapshot = ReadProgramming(ModelTR30M, false);
        Result r;
        r.output = DescribeProgramming(snapshot);
        // Adds the register number in the wording detection and status use, so the rows can search
        // for the same "registrador nnn: ..." text.
        for (const auto& [reg, failure] : snapshot.failures)
            r.cause += "registrador " + reg + ": " + failure + "\n";
        r.ok = snapshot.failures.empty();
        return r;
    }
    // Fails in two places. A refused command returns false and its cause is the last dialog shown;
    // a command that was accepted may still fail in WaitIdle, where this helper supplies the text
    // "sem resposta" itself. The rows with k=1 and k=2 cover one each.
    Result XReport() {
        Open();
        Result r;
        if (!PrintXReport()) {
            auto shown = dialogs.Messages();
            r.cause = shown.empty() ? "" : shown.back().text;
            return r;
        }
        r.ok = WaitIdle();
        if (!r.ok) r.cause = "sem resposta";
        return r;
    }
};

TEST_F(FailingPrinter, FailureAtTheKthExchange) {
    struct Row {
        const char* command;
        uint64_t k;
        Kind kind;
        const char* cause;
        const char* stillShown;  // output the failure must not cut off ("" for none)
    };
    // k follows the order in which each command reads its registers: for detect, exchange 2 is
    // register 078, 3 is 083 and 4 is 107. Adding or moving a read in a command shifts these
    // numbers.
    const Row rows[] = {
        {"detect", 2, Kind::Error, "registrador 078: erro 088", "01.04.00"},
        {"detect", 3, Kind::Silence, "registrador 083: sem resposta", ""},
        {"detect", 4, Kind::PowerOff, "registrador 107: sem resposta", "01.04.00"},
        {"status", 5, Kind::Error, "registrador 090: erro 088", "erro 088"},
        {"status", 8, Kind::Silence, "registrador 026: sem resposta", "sem resposta"},
        {"status", 1, Kind::PowerOff, kStatusNoAnswerText, ""},
        {"read-programming", 1, Kind::Error, "registrador 125: erro 088", "Clichê:"},
        {"read-programming", 27, Kind::Silence, "registrador 132: sem resposta", "Página de"},
        {"read-programming", 10, Kind::PowerOff, "registrador 130: sem resposta", "Clichê:"},
        {"x-report", 1, Kind::Error, "ERRO: 088", ""},
        {"x-report", 2, Kind::Silence, "sem resposta", ""},
        {"x-report", 2, Kind::PowerOff, "sem resposta", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " k=" + std::to_string(row.k));
        ClosePort();
        ResetAppState();
        dialogs.Clear();
        // Undoes what the previous row left behind: a silent printer, or one switched off by a
        // power cut. The new failure is armed after that, just before the command runs.
        printer.Faults([](vprinter::Faults& f) { f.silent = false; });
        if (!printer.Pty().IsOn()) printer.SwitchOn();
        printer.FailAt(row.k, row.kind);
        const std::string command = row.command;
        Result r = command == "detect"     ? Detect()
                   : command == "status"   ? Status()
                   : command == "x-report" ? XReport()
                                           : Programming();
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.cause.find(row.cause), std::string::npos) << r.cause;
        // No value from an error reply ("800È" for 088) or from the filler ("9").
        EXPECT_EQ(r.output.find("È"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("800"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find('\0'), std::string::npos);
        // The second pattern also catches a filler in the last field, which has no bar after it.
        // It matches any later field that begins with 9, so the virtual printer's own values there
        // must not.
        for (const std::string& field : {std::string("|9|"), std::string("|9")})
            EXPECT_EQ(r.output.find(field), std::string::npos) << r.output;
        if (*row.stillShown)
            EXPECT_NE(r.output.find(row.stillShown), std::string::npos) << r.output;
    }
}

// Paper end must block the report with error 072 but leave register reads alone, so both are tried
// under the same condition.
TEST_F(FailingPrinter, PaperEndRefusesPrintingOnly) {
    Open();
    printer.State([](vprinter::PrinterState& s) { s.conditions.paperEnd = true; });
    EXPECT_FALSE(PrintXReport());
    auto shown = dialogs.Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().text.find("072"), std::string::npos) << shown.back().text;
    // Reads still work.
    CheckedRegister serial = ReadRegisterChecked("078");
    EXPECT_TRUE(serial.ok) << serial.failure;
}

}  // namespace
}  // namespace orbidex
