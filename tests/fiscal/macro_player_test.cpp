// The macro recorder (the exchange writes accepted commands) and the player, against the
// virtual printer on a pty.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

#include "commands/fiscal.h"
#include "commands/registers.h"
#include "fiscal/macro_file.h"
#include "fiscal/macro_player.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "shared/app_state.h"
#include "support/virtual_printer.h"
#include "support/wait_until.h"
#include "vprinter/module_fiscal.h"

namespace orbidex {
namespace {

// Takes the place of the operator during a playback. Reported errors are kept with their line
// numbers, and the answer decides whether the player goes on: false ends the playback. The passes
// still to run are noted after a pass, so two passes leave 1, 0.
class Events : public MacroPlayerEvents {
  public:
    bool answer = true;
    std::vector<std::pair<size_t, std::string>> errors;
    std::vector<int> remaining;
    bool ContinueAfterError(size_t line, const std::string& text) override {
        errors.emplace_back(line, text);
        return answer;
    }
    void PassEnded(int left) override { remaining.push_back(left); }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Amounts are whole numbers without a decimal point: on a printer with three quantity places 1000
// is 1,000 kg, and 250 is a price of 2,50. A quantity of 0 makes an item that the sale refuses.
SaleItem Rice(int64_t quantity) {
    SaleItem item;
    item.taxCode = "17";
    item.quantity = quantity;
    item.unitValue = 250;
    item.code = "1";
    item.unit = "kg";
    item.oneLine = true;
    item.description = "ARROZ";
    return item;
}

struct MacroPlayer : ::testing::Test {
    std::unique_ptr<test::VirtualPrinter> printer;
    // Must be declared before scoped, which is built on it and is destroyed first.
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    // Test name and process id keep test runs going on at the same time from sharing a file.
    std::string path = ::testing::TempDir() + "orbidex_macro_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(::getpid()) + ".b2k";

    // May be called again within a test: the old port is closed before its printer is replaced,
    // and the new printer starts with an empty tape and no frames. A failed ASSERT leaves just
    // this function, so connected stays unset while the test itself goes on.
    void Connect(int quantityDecimals) {
        ClosePort();
        vprinter::PrinterState state;
        state.quantityDecimals = quantityDecimals;
        printer = std::make_unique<test::VirtualPrinter>(state);
        ASSERT_EQ(OpenPort(printer->Device(), 9600, false), 0);
        App().connected = true;
    }
    void SetUp() override { ResetAppState(); }
    void TearDown() override {
        ClosePort();
        std::remove(path.c_str());
    }
    // Compares the start of the frames the printer received, repeated sendings included. Three
    // bytes count a command; a longer prefix also checks its first fields.
    int Count(std::string_view prefix) {
        int n = 0;
        for (const std::string& f : printer->Frames())
            if (f.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }
    // The lambda returns the tape by value, so the records can be read after With has finished.
    std::vector<vprinter::TapeRecord> Tape() {
        return printer->With(
            [](vprinter::Engine& e) { return vprinter::FindFiscalModule(e)->Tape(); });
    }
    void Write(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
    // Blocks until the playback is over, and nobody can request its stop object. A test that stops
    // a playback calls PlayMacro on a thread of its own.
    MacroEnd Play(const std::string& file, Events& events, int passes = 1,
                  const std::string& decimals = "32") {
        MacroStop stop;
        MacroPlayOptions options;
        options.passes = passes;
        options.currentDecimals = decimals;
        return PlayMacro(file, options, stop, events);
    }
};

const std::string kHeader = ":TR-30     \r\nQV:32\r\n";

TEST_F(MacroPlayer, RecordedCouponReplaysOnAPrinterWithOtherDecimals) {
    Connect(3);
    // Recording, as the console starts it: header, decimals line, then the exchange.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string decimals = ReadRegisterText("139", 2);
    ASSERT_EQ(decimals, "32");
    const std::string head = MacroHeader(App().PrinterModel) + MacroDecimalsLine(decimals);
    std::fwrite(head.data(), 1, head.size(), file);
    // From here the exchange writes to the file itself, so the header and decimals line have to be
    // in it already. The file still belongs to the test, which adds the end marker, closes it and
    // then clears the pointer before another command runs.
    App().MacroFile = file;
    App().MacroState = MacroPhase::Recording;

    ASSERT_TRUE(OpenDocument(false, {}));
    ASSERT_TRUE(SellItem(Rice(1000)));  // 1,000 kg x 2,50
    EXPECT_FALSE(SellItem(Rice(0)));    // refused: not recorded
    uint8_t status[kStatusNibbles];
    ASSERT_TRUE(QueryStatus(status));       // GS 6: not recorded
    App().MacroState = MacroPhase::Paused;  // paused: not recorded
    EXPECT_EQ(ReadDocumentKind("056"), '1');
    App().MacroState = MacroPhase::Recording;
    std::string total;
    ASSERT_TRUE(Totalize({}, '1', &total));
    ASSERT_TRUE(AddPayment(1, 1000, "", '1'));
    ASSERT_TRUE(CloseDocument(false, "", 0, '1'));
    std::fwrite(kMacroEndMarker.data(), 1, kMacroEndMarker.size(), file);
    std::fclose(file);
    App().MacroFile = nullptr;
    App().MacroState = MacroPhase::Idle;

    const std::string recorded = ReadFile(path);
    EXPECT_EQ(recorded.substr(0, 20), ":TR-30     \r\nQV:32\r\n");
    // Tax code 17, seven quantity digits 0001000, eight value digits 00000250, then the start of
    // the next field.
    EXPECT_NE(recorded.find("[FS]F[201]170001000000002501"), std::string::npos);
    size_t lines = 0;
    // The increment moves past the match just found; without it the same place would be found
    // forever. An FS inside a field is not counted, since a line end in a frame is written as
    // [CR][LF] and not as raw bytes.
    for (size_t at = 0; (at = recorded.find("\r\n[FS]", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 5u);  // open, item, totalize, payment, close
    EXPECT_EQ(recorded.substr(recorded.size() - 5), ":FIM:");

    // Replayed on a printer with 2 quantity decimals: 1,000 becomes 1,00.
    Connect(2);
    Events events;
    EXPECT_EQ(Play(recorded, events, 2, "22"), MacroEnd::Completed);
    EXPECT_TRUE(events.errors.empty());
    EXPECT_EQ(events.remaining, (std::vector<int>{1, 0}));
    // The 'F' is written as \x46, and the digits stand in a literal of their own, because a hex
    // escape would swallow any hex digits following it. The seven quantity digits are now 0000100,
    // one item for each of the two passes.
    EXPECT_EQ(Count("\x1C\x46\xC9"
                    "170000100"),
              2);
    EXPECT_EQ(Count("\x1C\x46\xC9"
                    "170001000"),
              0);
    auto tape = Tape();
    ASSERT_EQ(tape.size(), 2u);
    // The second printer is new, so the two passes produce documents 1 and 2, and the playback
    // also keeps LastDocumentCoo up to date.
    EXPECT_EQ(tape[0].coo + 1, tape[1].coo);
    EXPECT_NE(tape[1].stream.find("TOTAL R$ 2,50"), std::string::npos);
    EXPECT_EQ(App().LastDocumentCoo, "000002");
}

TEST_F(MacroPlayer, Error140IsSentAgainUntilAccepted) {
    Connect(2);
    printer->Faults([](vprinter::Faults& f) { f.errorFor[200] = "140"; });
    // Play blocks this thread, so another one lifts the fault after two refused openings have been
    // seen. The accepted sending is then at least the third.
    std::thread clear([&] {
        test::WaitUntil([&] { return Count("\x1C\x46\xC8") >= 2; }, 10000);
        printer->Faults([](vprinter::Faults& f) { f.errorFor.clear(); });
    });
    Events events;
    EXPECT_EQ(Play(kHeader + "[FS]F[200][255][255][255]\r\n:FIM:", events), MacroEnd::Completed);
    clear.join();
    EXPECT_TRUE(events.errors.empty());
    EXPECT_GE(Count("\x1C\x46\xC8"), 3);
    // The macro opens a coupon without closing it, so there is an open document but no finished
    // one on the tape.
    EXPECT_EQ(Tape().size(), 0u);
    EXPECT_TRUE(printer->With(
        [](vprinter::Engine& e) { return vprinter::FindFiscalModule(e)->DocumentOpen(); }));
}

TEST_F(MacroPlayer, Error024IsRetriedFourTimesThenReported) {
    Connect(2);
    printer->Faults([](vprinter::Faults& f) { f.errorFor[200] = "024"; });
    Events events;
    events.answer = false;
    EXPECT_EQ(Play(kHeader + "[FS]F[200][255][255][255]\r\n[FS]F[211]\r\n", events),
              MacroEnd::Declined);
    // One first sending and four retries.
    EXPECT_EQ(Count("\x1C\x46\xC8"), 5);
    EXPECT_EQ(Count("\x1C\x46\xD3"), 0);  // "No" ends the playback
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].first, 3u);
    EXPECT_NE(events.errors[0].second.find("ERRO: 024"), std::string::npos);
}

TEST_F(MacroPlayer, StopEndsAPlaybackWaitingOnError140) {
    Connect(2);
    printer->Faults([](vprinter::Faults& f) { f.errorFor[200] = "140"; });
    MacroStop stop;
    Events events;
    // Starts with a value the test does not expect, so Stopped can come from the player alone. The
    // thread writes it and it is read after join.
    MacroEnd end = MacroEnd::Completed;
    std::thread player([&] {
        MacroPlayOptions options;
        options.passes = 500;
        end = PlayMacro(kHeader + "[FS]F[200][255][255][255]\r\n", options, stop, events);
    });
    // The stop is requested once an opening has gone out, so it reaches the player while it keeps
    // repeating the refused command rather than before the start.
    ASSERT_TRUE(test::WaitUntil([&] { return Count("\x1C\x46\xC8") >= 1; }, 10000));
    stop.Request();
    player.join();
    EXPECT_EQ(end, MacroEnd::Stopped);
    EXPECT_TRUE(events.remaining.empty());
}

TEST_F(MacroPlayer, XReadingWaitsUntilThePrinterIsIdle) {
    Connect(2);
    Events events;
    EXPECT_EQ(Play(kHeader + "[FS]F[235]0\r\n[FS]F[200][255][255][255]\r\n", events),
              MacroEnd::Completed);
    EXPECT_TRUE(events.errors.empty()) << events.errors[0].second;
    EXPECT_TRUE(App().ViewerEnabled);
    // The opening went out only after status requests told the reading was done.
    const auto frames = printer->Frames();
    // Positions are kept plus one, so 0 means not found and frames[x] is the frame right after the
    // reading. With open greater than x + 1, at least one frame lies between the two commands.
    size_t x = 0, open = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].compare(0, 3, "\x1C\x46\xEB") == 0) x = i + 1;
        if (frames[i].compare(0, 3, "\x1C\x46\xC8") == 0) open = i + 1;
    }
    ASSERT_GT(x, 0u);
    EXPECT_GT(open, x + 1);
    EXPECT_EQ(frames[x].substr(0, 2), "\x1D\x06");
    EXPECT_EQ(Tape().size(), 1u);  // the reading; the coupon is still open
}

TEST_F(MacroPlayer, BadFilesEndCleanly) {
    Connect(2);
    Events events;
    EXPECT_EQ(Play("", events), MacroEnd::Incompatible);
    std::string noise;
    // A fixed pattern, so a failure can be repeated. The factor is odd, so any 256 bytes in a row
    // hold all the byte values, zero and line ends among them.
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919) & 0xFF);
    EXPECT_EQ(Play(noise, events), MacroEnd::Incompatible);
    EXPECT_TRUE(events.errors.empty());

    // A line too long for the command buffer and an empty line are reported with their line
    // numbers and not sent; a file without decimals line or end marker plays to its end, its
    // truncated last line included.
    const std::string longLine = "[FS]F[213]" + std::string(1100, 'A') + "[255]";
    const std::string file = ":TR-20T    \r\n" + longLine +
                             "\r\n\r\n[FS]F[200][255][255][255]\r\n"
                             "[FS]F[211]";
    EXPECT_EQ(Play(file, events), MacroEnd::Completed);
    // A lower bound, as the commands behind these two lines go to the printer and could be refused
    // there.
    ASSERT_GE(events.errors.size(), 2u);
    EXPECT_EQ(events.errors[0].first, 2u);
    EXPECT_NE(events.errors[0].second.find("Linha 2"), std::string::npos);
    EXPECT_EQ(events.errors[1].first, 3u);
    EXPECT_EQ(events.errors[1].second, MacroLineEmptyText(3));
    EXPECT_EQ(Count("\x1C\x46\xD3"), 1);  // the last line, without its CR LF
    EXPECT_EQ(Count("\x1C\x46\xD5"), 0);  // FS F 213 never went out
    EXPECT_EQ(Count("\x1C\x46\xC8"), 1);
}

}  // namespace
}  // namespace orbidex
