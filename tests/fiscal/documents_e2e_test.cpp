// Document flows against the virtual printer on a pty: long report texts, cheques with the
// cheque unit driven by hand, and an authentication whose printer is switched off.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "commands/vouchers.h"
#include "fiscal/cheque.h"
#include "fiscal/documents.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "support/virtual_printer.h"
#include "support/wait_until.h"
#include "vprinter/module_cheque.h"
#include "vprinter/module_fiscal.h"

namespace orbidex {
namespace {

using vprinter::Engine;

// The emulated printer must be the same model that SetUp writes to App(), because the application
// picks its commands from that field. The cheque tests need a model with a cheque unit, which the
// VEGA3 has.
vprinter::PrinterState Vega3() {
    vprinter::PrinterState state;
    state.model = ModelVEGA3;
    return state;
}

// Member order matters: scoped holds on to dialogs, so dialogs must be built before it and
// destroyed after it. The printer comes first because SetUp needs its device path to open the
// port.
struct DocumentsE2E : ::testing::Test {
    test::VirtualPrinter printer{Vega3()};
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};

    void SetUp() override {
        // The reset runs before the port is opened and the fields are set, so state from an
        // earlier test cannot leak in and the values written below stand.
        ResetAppState();
        // A fatal failure here makes googletest skip the test body, so no test runs against a port
        // that did not open.
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false), 0);
        App().connected = true;
        App().PrinterModel = ModelVEGA3;
        App().FirmwareVersion = 10400;
    }
    void TearDown() override { ClosePort(); }

    // Returns the recorded frames that begin with prefix, in the order in which the printer
    // recorded them. A frame shorter than the prefix does not match.
    std::vector<std::string> FramesStarting(std::string_view prefix) {
        std::vector<std::string> found;
        for (const std::string& f : printer.Frames())
            if (f.compare(0, prefix.size(), prefix) == 0) found.push_back(f);
        return found;
    }
    // Copies the tape out by value from inside With, so the checks work on a snapshot and not on a
    // reference into the engine.
    std::vector<vprinter::TapeRecord> Tape() {
        return printer.With([](Engine& e) { return vprinter::FindFiscalModule(e)->Tape(); });
    }
};

// Messages of a cheque run, gathered from the worker.
struct Messages {
    // Add runs on the worker thread while the test thread polls Has and Count, so each of the
    // three takes this lock before touching shown.
    std::mutex mutex;
    std::vector<std::string> shown;
    void Add(const std::string& m) {
        std::lock_guard lock(mutex);
        shown.push_back(m);
    }
    bool Has(const std::string& m) {
        std::lock_guard lock(mutex);
        return std::find(shown.begin(), shown.end(), m) != shown.end();
    }
    // Needed where one text appears twice in a run: after the front side, Has("Retire o Cheque")
    // stays true and cannot tell when the back side gets there.
    size_t Count(const std::string& m) {
        std::lock_guard lock(mutex);
        return static_cast<size_t>(std::count(shown.begin(), shown.end(), m));
    }
};

// Shrinks the pauses to 10 ms to keep the tests fast. The removal limit stays at three seconds,
// since the test thread must notice the message and take the cheque out within it.
ChequeTimings Quick() {
    ChequeTimings t;
    t.detectedPauseMs = 10;
    t.frontPrintMs = 10;
    t.backPrintMs = 10;
    t.removalLimitMs = 3000;
    t.cancelPauseMs = 10;
    return t;
}

TEST_F(DocumentsE2E, LongReportTextGoesInSeveralCommandsThenABarcode) {
    ASSERT_TRUE(OpenManagementReport(1));
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back("LINHA " + std::to_string(i) + std::string(30, '.'));
    const std::string text = LinesWithCrLf(lines);
    // Guards the test itself: if the text fitted into one chunk, nothing below would exercise the
    // splitting.
    ASSERT_GT(text.size(), kDocumentTextChunk);
    ASSERT_TRUE(SendDocumentText(true, text, 2, false));
    // Collected before the barcode is printed, because a barcode frame starts with the same three
    // bytes and would be counted as text.
    const auto frames = FramesStarting("\x1C\x46\xE7");
    ASSERT_EQ(frames.size(), 3u);
    std::string joined;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_LE(frames[i].size(), kCommandBufferSize);
        // The bitmap goes with the first piece; each piece ends at a line boundary.
        EXPECT_EQ(frames[i].substr(3, 3), i == 0 ? std::string("\x1B"
                                                               "B2")
                                                 : std::string(3, '\0'));
        // Six bytes come before the text (three of command, three of bitmap) and two after it,
        // hence size minus 8.
        const std::string piece = frames[i].substr(6, frames[i].size() - 8);
        EXPECT_EQ(piece.substr(piece.size() - 2), "\r\n");
        joined += piece;
    }
    EXPECT_EQ(joined, text);
    ASSERT_TRUE(PrintBarcode({.data = "789000000001"}));
    ASSERT_TRUE(CloseManagementReport());
    // An empty text sends nothing.
    const size_t before = printer.Frames().size();
    EXPECT_TRUE(SendDocumentText(true, "", 0, false));
    EXPECT_EQ(printer.Frames().size(), before);
    EXPECT_NE(Tape().back().stream.find("LINHA 59"), std::string::npos);
}

TEST_F(DocumentsE2E, ChequeFrontAndBackWithTheOperatorAtTheSlot) {
    ChequeData cheque{"237",
                      "Campinas",
                      "15122026",
                      "FULANO",
                      "000000005000",
                      true,
                      std::string("NAO A ORDEM"),
                      std::string("ENDOSSO\r\n")};
    Messages messages;
    StopSignal stop;
    ChequeOutcome outcome{};
    // RunCheque waits for the cheque to go in and come out, so it runs on its own thread while the
    // test thread plays the operator. Each step waits for the matching message before it moves the
    // cheque.
    std::thread worker([&] {
        SendChequeFields(cheque);
        outcome = RunCheque(
            cheque, Quick(), [&](const std::string& m) { messages.Add(m); }, stop);
    });
    ASSERT_TRUE(test::WaitUntil([&] { return messages.Has("Posicione Cheque"); }));
    printer.With([](Engine& e) { vprinter::InsertCheque(e); });
    ASSERT_TRUE(test::WaitUntil([&] { return messages.Has("Retire o Cheque"); }));
    printer.With([](Engine& e) { vprinter::RemoveCheque(e); });
    ASSERT_TRUE(test::WaitUntil([&] { return messages.Has("Posicione Cheque (Verso)"); }));
    printer.With([](Engine& e) { vprinter::InsertCheque(e); });
    // The removal text was already shown for the front side, so the second occurrence is the sign
    // that the back has been printed.
    ASSERT_TRUE(test::WaitUntil([&] { return messages.Count("Retire o Cheque") == 2; }));
    printer.With([](Engine& e) { vprinter::RemoveCheque(e); });
    worker.join();
    // outcome is written by the worker without a lock; reading it is fine only after join.
    EXPECT_EQ(outcome, ChequeOutcome::Printed);

    // The amount is sent after the text fields, and the endorsement comes last, for the back.
    // Literals are split after \x1B where the next letter is a hex digit; 'V' is not one, so that
    // string stays whole.
    const std::vector<std::string> expected = {
        "\x1B"
        "b237",
        "\x1B"
        "cCampinas\xFF",
        "\x1B"
        "d15122026",
        "\x1B"
        "fFULANO\xFF",
        "\x1B"
        "aNAO A ORDEM\xFF",
        "\x1BV000000005000",
        "\x1Bt"
        "ENDOSSO\r\n\xFF"};
    // Other traffic, such as commands that do not start with ESC, is filtered out, so the
    // comparison covers just the cheque commands and their order.
    std::vector<std::string> sent;
    for (const std::string& f : printer.Frames())
        if (f[0] == '\x1B') sent.push_back(f);
    EXPECT_EQ(sent, expected);
    // 0x18 is the frame sent when a cheque is cancelled; a normal run must not contain it.
    EXPECT_TRUE(FramesStarting("\x18").empty());
    const auto tape = Tape();
    ASSERT_EQ(tape.size(), 2u);
    EXPECT_EQ(tape[0].type, vprinter::DocSlip);
    // The last two of the twelve amount digits are cents: 000000005000 prints as 50,00.
    EXPECT_NE(tape[0].stream.find("VALOR R$ 50,00"), std::string::npos);
    EXPECT_NE(tape[1].stream.find("ENDOSSO"), std::string::npos);
}

TEST_F(DocumentsE2E, AutoChequeServesAnUnattendedRun) {
    // The emulated slot now handles the cheque by itself, so RunCheque can be called directly on
    // the test thread without a worker.
    printer.With([](Engine& e) { vprinter::SetAutoCheque(e, true); });
    ChequeData cheque{"001",          "Campinas", "15122026",   "FULANO",
                      "000000000100", false,      std::nullopt, std::string("VERSO\r\n")};
    Messages messages;
    StopSignal stop;
    SendChequeFields(cheque);
    const ChequeOutcome outcome = RunCheque(
        cheque, Quick(), [&](const std::string& m) { messages.Add(m); }, stop);
    EXPECT_EQ(outcome, ChequeOutcome::Printed);
    EXPECT_TRUE(messages.Has("Posicione Cheque (Verso)"));
    EXPECT_EQ(FramesStarting("\x1Bt").size(), 1u);
    // Front and back each leave their own tape record.
    EXPECT_EQ(Tape().size(), 2u);
}

TEST_F(DocumentsE2E, ChequeLeftInTheSlotIsCancelled) {
    ChequeData cheque{"001", "Campinas", "15122026", "FULANO", "000000000100"};
    Messages messages;
    StopSignal stop;
    ChequeTimings timings = Quick();
    // Nobody removes the cheque in this test, so the whole limit is waited out; 300 ms keeps that
    // short.
    timings.removalLimitMs = 300;
    // The cheque is in the slot before the run starts, so the run gets past positioning and stalls
    // at removal.
    printer.With([](Engine& e) { vprinter::InsertCheque(e); });
    SendChequeFields(cheque);
    const ChequeOutcome outcome = RunCheque(
        cheque, timings, [&](const std::string& m) { messages.Add(m); }, stop);
    EXPECT_EQ(outcome, ChequeOutcome::RemovalTimedOut);
    EXPECT_TRUE(messages.Has("Cancelando..."));
    // Giving up must send the cancel command exactly once.
    EXPECT_EQ(FramesStarting("\x18").size(), 1u);
    EXPECT_FALSE(ChequeOutcomeText(outcome).empty());
}

TEST_F(DocumentsE2E, AuthenticationNoticesThePrinterSwitchedOff) {
    // Starts as true so that the false checked at the end has to come from Authenticate.
    bool result = true;
    std::thread worker([&] { result = Authenticate("AUT", AuthenticationSide::Right); });
    // The printer may be switched off only once it has received the command; earlier, the test
    // would cover a failed send instead of a lost printer during the wait.
    ASSERT_TRUE(test::WaitUntil([&] { return !FramesStarting("\x1By").empty(); }));
    printer.SwitchOff();
    worker.join();  // ends by itself: a dead line is not waited on
    EXPECT_FALSE(result);
    auto shown = dialogs.Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().text.find("Erro ao Autenticar!"), std::string::npos);

    // A closed port is noticed at once as well.
    ClosePort();
    // TearDown closes the port again after this, so ClosePort has to accept a port that is already
    // closed.
    EXPECT_FALSE(Authenticate("AUT", AuthenticationSide::Right));
}

}  // namespace
}  // namespace orbidex
