/*
 * Tests the engine without a line or real time. A test feeds frame bytes in, moves a manual clock
 * by hand and reads the reply with TakeOutput, which gives what is due by then, or with Drain,
 * which gives the whole answer without the clock being moved. Replies are compared byte for byte:
 * a ':' and digits, then a register's content or, for errors and speed changes, the command's
 * code. The state, faults and modules behind a reply are set on the engine itself.
 */
#include <gtest/gtest.h>

#include "shared/printer_model.h"
#include "support/frames.h"
#include "vprinter/engine.h"

using namespace orbidex;
using namespace orbidex::vprinter;
using orbidex::test::FsFrame;

namespace {

std::string Gs6() {
    return std::string{static_cast<char>(kGS), 6};
}

// The clock stands before the engine, which is built with it and so must be destroyed first.
struct EngineFixture : ::testing::Test {
    ManualClock clock;
    Engine engine{clock};

    std::string Send(const std::string& frame) {
        engine.Feed(frame);
        return engine.Drain();
    }
};

}  // namespace

TEST_F(EngineFixture, ReadsModelIdentifierWithTheDocumentedFrame) {
    const std::string frame = FsFrame('R', 200, "082");
    // The check byte worked out in hex: 1C ^ 52 = 4E, ^ C8 = 86, ^ 30 = B6, ^ 38 = 8E, ^ 32 = BC.
    EXPECT_EQ(frame, std::string("\x1C\x52\xC8\x30\x38\x32\xBC", 7));
    for (const ModelInfo& m : Models()) {
        engine.State().model = m.code;
        EXPECT_EQ(Send(frame), std::string(":0000") + m.identifier) << m.text;
    }
}

TEST_F(EngineFixture, FixedLengthFramesAnswerAtOnce) {
    engine.Feed(FsFrame('R', 200, "083"));
    std::string out;
    // Output with the clock unmoved shows that the frame counted as complete at its last byte,
    // with no wait for a quiet line.
    engine.TakeOutput(out, 4096);
    EXPECT_EQ(out, ":0000010400");
}

TEST_F(EngineFixture, BadFramesGetErrorReplies) {
    std::string badCheck = FsFrame('R', 200, "082");
    badCheck.back() ^= 0x01;
    const std::string readCode(1, static_cast<char>(200));
    // The replies end in the frame's code byte, or in a zero byte for the lone FS, whose literal
    // needs its length of 9 because of that zero.
    struct Case {
        const char* what;
        std::string frame;
        std::string reply;
    } cases[] = {
        {"wrong check byte", badCheck, ":0002400" + readCode},
        {"unknown letter", FsFrame('Z', 200, "1"), ":0001400" + readCode},
        {"unknown code", FsFrame('C', 239, "1"), std::string(":0001400\xEF")},
        {"unknown register", FsFrame('R', 200, "999"), ":0001400" + readCode},
        {"register not digits", FsFrame('R', 200, "0A2"), ":0001400" + readCode},
        {"truncated fixed frame", FsFrame('R', 200, "082").substr(0, 5), ":0001400" + readCode},
        {"lone FS", std::string(1, '\x1C'), std::string(":00014\x30\x30\0", 9)},
        {"over 1024 bytes", FsFrame('F', 201, std::string(1100, '1')), std::string(":0001400\xC9")},
        {"unknown ESC", std::string("\x1B\x05xyz"), std::string(":0001400\x05")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send(c.frame), c.reply) << c.what;
        // The engine is ready for the next frame afterwards.
        EXPECT_EQ(Send(FsFrame('R', 200, "107")), ":0000001") << c.what;
    }
}

TEST_F(EngineFixture, FramesWithoutFixedLengthEndOnAQuietLine) {
    // Code 239 has no known length, so the engine cannot tell that the frame is over until the
    // line has been quiet.
    engine.Feed(FsFrame('C', 239, "12"));
    std::string out;
    EXPECT_EQ(engine.TakeOutput(out, 100), 0u);
    ASSERT_TRUE(engine.NextWakeMs().has_value());
    // NextWakeMs is a point on the clock, so the step is its difference from now.
    clock.Advance(*engine.NextWakeMs() - clock.TickMs());
    engine.Service();
    engine.TakeOutput(out, 100);
    EXPECT_EQ(out, std::string(":0001400\xEF"));
}

TEST_F(EngineFixture, NoiseBetweenFramesIsIgnored) {
    EXPECT_EQ(Send("\n\n\n\n\nabc" + FsFrame('R', 200, "107")), ":0000001");
}

TEST_F(EngineFixture, StatusNibblesFollowTheState) {
    PrinterState& s = engine.State();
    // With an owner, a cheque and a slip the reply is all zeros, a base on which a case shows just
    // its own digit.
    s.ownerCnpj = "11.111.111/1111-11";
    s.conditions.chequeInserted = true;
    s.conditions.slipInserted = true;
    EXPECT_EQ(Send(Gs6()), ":00000000000000");

    struct Case {
        const char* what;
        void (*apply)(PrinterState&);
        // Counted from 0 after the ':', so nibble 2 is the character at index 3 of the reply.
        int nibble;
        // A hexadecimal digit with one bit for each condition in the case: three make B (1011),
        // two make C (1100) or 5 (0101).
        char digit;
    } cases[] = {
        {"MIT, MF and MFD absent",
         [](PrinterState& p) { p.mit = p.conditions.mfAbsent = p.conditions.mfdAbsent = true; }, 0,
         'B'},
        {"MF and MFD failed",
         [](PrinterState& p) { p.conditions.mfFailed = p.conditions.mfdFailed = true; }, 1, 'C'},
        {"no user, after Z, day open",
         [](PrinterState& p) {
             p.ownerCnpj.clear();
             p.documentAfterZ = p.fiscalDayOpen = true;
         },
         2, 'B'},
        {"Z done and pending, paper end",
         [](PrinterState& p) { p.zDoneToday = p.zPending = p.conditions.paperEnd = true; }, 3, 'D'},
        {"drawer open, no cheque, no slip",
         [](PrinterState& p) {
             p.conditions.drawerOpen = true;
             p.conditions.chequeInserted = p.conditions.slipInserted = false;
         },
         4, 'B'},
        {"document open", [](PrinterState& p) { p.documentOpen = true; }, 6, '2'},
        {"blocked, clock waiting, thermal cover",
         [](PrinterState& p) {
             p.conditions.blocked = p.conditions.clockAdjustWaiting = true;
             p.conditions.thermalCoverOpen = true;
         },
         8, 'B'},
        {"impact cover, battery",
         [](PrinterState& p) {
             p.conditions.impactCoverOpen = p.conditions.batteryExhausted = true;
         },
         9, '5'},
        {"cabinet",
         [](PrinterState& p) { p.conditions.cabinetOpen = p.conditions.cabinetViolated = true; },
         10, '3'},
        {"memories",
         [](PrinterState& p) {
             p.conditions.mfdDisconnected = p.conditions.mfDisconnected = true;
             p.conditions.mtInconsistent = true;
         },
         12, '7'},
        {"clock error, header",
         [](PrinterState& p) { p.conditions.clockError = p.conditions.headerDamaged = true; }, 13,
         '3'},
    };
    for (const Case& c : cases) {
        PrinterState saved = s;
        c.apply(s);
        std::string reply = Send(Gs6());
        ASSERT_EQ(reply.size(), 15u) << c.what;
        std::string expected = ":00000000000000";
        expected[1 + c.nibble] = c.digit;
        EXPECT_EQ(reply, expected) << c.what;
        s = saved;
    }
}

TEST_F(EngineFixture, BusyForAWhile) {
    engine.MarkBusy(500);
    EXPECT_EQ(engine.Status()[5] & 1, 1);
    // Busy still holds at 499 ms and ends at exactly 500.
    clock.Advance(499);
    EXPECT_EQ(engine.Status()[5] & 1, 1);
    clock.Advance(1);
    EXPECT_EQ(engine.Status()[5] & 1, 0);
}

TEST_F(EngineFixture, SpeedChangeAnswersAtTheOldSpeedFirst) {
    const std::string frame = FsFrame('C', 213, "80000");
    EXPECT_EQ(frame, std::string("\x1C\x43\xD5\x38\x30\x30\x30\x30\xB2", 9));
    engine.Feed(frame);
    EXPECT_EQ(engine.LineSpeed(), 9600);
    std::string out;
    // Takes three of the reply's nine bytes. The speed changes when the last one has been taken,
    // so the host can read the whole reply at the speed it asked at.
    engine.TakeOutput(out, 3);
    EXPECT_EQ(engine.LineSpeed(), 9600);  // reply still going out
    engine.TakeOutput(out, 100);
    EXPECT_EQ(out, std::string(":00000\x30\x30\xD5"));
    EXPECT_EQ(engine.LineSpeed(), 115200);

    // The first of the five digits picks the speed; the other four stay 0.
    struct Case {
        char code;
        int speed;
    } codes[] = {{'9', 9600}, {'6', 19200}, {'7', 38400}, {'5', 57600}, {'3', 230400}};
    for (const Case& c : codes) {
        Send(FsFrame('C', 213, std::string(1, c.code) + "0000"));
        EXPECT_EQ(engine.LineSpeed(), c.speed) << c.code;
    }
    EXPECT_EQ(Send(FsFrame('C', 213, "40000")), std::string(":0018600\xD5"));
    EXPECT_EQ(engine.LineSpeed(), 230400);
}

TEST_F(EngineFixture, OlderPairBelow10400ChangesSpeedAtThePowerCycle) {
    engine.State().model = ModelTR20T;
    // 10300 is below the 10400 of the test's name, so the command gets its normal reply but the
    // speed waits for the next power-on.
    engine.State().firmware = 10300;
    EXPECT_EQ(Send(FsFrame('C', 213, "80000")), std::string(":00000\x30\x30\xD5"));
    EXPECT_EQ(engine.LineSpeed(), 9600);
    engine.PowerOff();
    EXPECT_EQ(engine.Drain(), "");
    engine.PowerOn();
    EXPECT_EQ(engine.LineSpeed(), 115200);
}

TEST_F(EngineFixture, RegistersHaveTheirForms) {
    PrinterState& s = engine.State();
    // Numbers are padded with zeros to the register's width: 1234 becomes 001234 and 7 below
    // becomes 007.
    s.coo = 1234;
    s.ecfNumber = 7;
    s.ownerCnpj = "11.111.111/1111-11";
    // A quarter of the memory is used: 0x40000 of 0x100000 leaves 75.00 percent, which register
    // 103 gives as 07500. Registers 104 and 106 give the two sizes as eight hexadecimal digits.
    s.mfdCapacity = 0x00100000;
    s.mfdUsed = 0x00040000;
    s.quantityDecimals = 3;
    s.valueDecimals = 2;
    s.transportMode = true;
    s.model = ModelVEGA1;
    s.portType = 2;
    struct Case {
        const char* reg;
        std::string content;
    } cases[] = {
        {"026", "001234"},
        {"078", "VP0100630000000000001"},
        {"083", "010400"},
        {"090", "11.111.111/1111-11"},
        {"091", std::string(20, ' ')},
        {"103", "07500"},
        {"104", "00100000"},
        {"106", "00040000"},
        {"107", "007"},
        {"139", "32"},
        {"142", "1"},
        {"144", "2"},
        {"179", "0"},
        {"075", "00000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Send(FsFrame('R', 200, c.reg)), ":0000" + c.content) << c.reg;
    EXPECT_EQ(Send(FsFrame('R', 200, "998")).size(), 5u + 19u);
    EXPECT_EQ(Send(FsFrame('R', 200, "066")), ":0000" + FormatPrinterTime(clock.WallSeconds()));

    // An override replaces the computed content until it is cleared; afterwards the model's
    // identifier, 010063, is back.
    engine.SetRegisterOverride(82, "123456");
    EXPECT_EQ(Send(FsFrame('R', 200, "082")), ":0000123456");
    engine.ClearRegisterOverride(82);
    EXPECT_EQ(Send(FsFrame('R', 200, "082")), ":0000010063");
}

TEST(PrinterTime, FormatsAndParses) {
    int64_t t = 0;
    ASSERT_TRUE(ParsePrinterTime("31122010235959", t));
    EXPECT_EQ(FormatPrinterTime(t), "31122010235959");
    // 31 February is refused, not carried over into March. The next two fail for having 13 digits
    // and for a letter.
    EXPECT_FALSE(ParsePrinterTime("31022010235959", t));
    EXPECT_FALSE(ParsePrinterTime("3112201023595", t));
    EXPECT_FALSE(ParsePrinterTime("3112201023595x", t));
}

namespace {

// A long answer that counts how many pieces were asked for.
class CountingStream final : public ReplyStream {
  public:
    CountingStream(int pieces, int* produced) : left_(pieces), produced_(produced) {}
    // Returning false ends the answer. The pause comes before the piece it is returned with, as
    // the test below shows.
    bool NextPiece(std::string& piece, uint32_t& pause) override {
        if (left_ == 0) return false;
        --left_;
        ++*produced_;
        piece.assign(1000, 'x');
        pause = 50;
        return true;
    }

  private:
    int left_;
    int* produced_;
};

class StreamModule final : public Module {
  public:
    explicit StreamModule(int* produced) : produced_(produced) {}
    const char* Name() const override { return "stream"; }
    std::optional<FramingRule> Claims(const CommandKey& key) const override {
        // The empty rule gives this command no fixed length, so the test must let kQuietGapMs pass
        // before the frame is handled.
        if (key.control == kFS && key.letter == 'R' && key.code == 201) return FramingRule{};
        return std::nullopt;
    }
    bool Handle(const Frame& frame, Engine& engine) override {
        engine.ReplyStream(std::make_unique<CountingStream>(1000, produced_));
        return true;
    }

  private:
    int* produced_;
};

}  // namespace

TEST_F(EngineFixture, LongAnswersAreProducedPieceByPieceWithPauses) {
    int produced = 0;
    engine.AddModule(std::make_unique<StreamModule>(&produced));
    engine.Feed(FsFrame('R', 201, "0220000001"));
    clock.Advance(kQuietGapMs);
    engine.Service();
    std::string out;
    EXPECT_EQ(engine.TakeOutput(out, 1 << 20), 0u);  // the first piece's pause
    // At most one piece is made ahead of what was taken, so a long answer is not built up whole in
    // memory.
    EXPECT_LE(produced, 1);
    clock.Advance(50);
    EXPECT_EQ(engine.TakeOutput(out, 1 << 20), 1000u);  // one piece, then the next pause
    EXPECT_LE(produced, 2);
    clock.Advance(49);
    EXPECT_EQ(engine.TakeOutput(out, 1 << 20), 0u);
    clock.Advance(1);
    EXPECT_EQ(engine.TakeOutput(out, 1 << 20), 1000u);
    // Two of the 1000 pieces are out, and Drain returns the other 998 without the clock moving.
    EXPECT_EQ(engine.Drain().size(), 998u * 1000u);
    EXPECT_EQ(produced, 1000);
}

TEST_F(EngineFixture, FaultsShapeTheReplies) {
    const std::string frame = FsFrame('R', 200, "107");
    Faults& f = engine.GetFaults();

    f.silent = true;
    EXPECT_EQ(Send(frame), "");
    f.silent = false;

    f.errorFor[200] = "088";
    EXPECT_EQ(Send(frame), std::string(":0008800\xC8"));
    f.errorFor.clear();

    f.garbage = true;
    std::string noise = Send(frame);
    EXPECT_EQ(noise.size(), 8u);
    EXPECT_NE(noise, ":0000001");
    f.garbage = false;

    f.delayMs = 300;
    // The eight bytes come as 2, 3 and 3: the first piece after 300 ms, the others 40 ms apart.
    f.splitPieces = 3;
    f.splitPauseMs = 40;
    engine.Feed(frame);
    std::string out;
    clock.Advance(299);
    EXPECT_EQ(engine.TakeOutput(out, 100), 0u);
    clock.Advance(1);
    EXPECT_EQ(engine.TakeOutput(out, 100), 2u);
    clock.Advance(40);
    EXPECT_EQ(engine.TakeOutput(out, 100), 3u);
    clock.Advance(40);
    EXPECT_EQ(engine.TakeOutput(out, 100), 3u);
    EXPECT_EQ(out, ":0000001");
}

TEST_F(EngineFixture, StateSurvivesSaveAndLoad) {
    PrinterState& s = engine.State();
    s.model = ModelTR10USB;
    s.firmware = 10100;
    // The serial holds a non-ASCII byte, '=', '%' and a line feed, so the round trip fails if the
    // text form confuses any of them with its own marks.
    s.serial = "AB\xFF=%\n12";
    s.coo = 42;
    s.mit = true;
    s.conditions.paperNearEnd = true;
    s.options.guillotine = '2';
    std::string text = engine.SaveState().Format();

    ManualClock otherClock;
    Engine other(otherClock);
    other.LoadState(StateFile::Parse(text));
    // Equal texts cover the saved fields together, but would also match if a field were left out
    // of both; the checks below look at loaded values directly.
    EXPECT_EQ(other.SaveState().Format(), text);
    EXPECT_EQ(other.State().serial, s.serial);
    EXPECT_EQ(other.State().model, ModelTR10USB);
    EXPECT_TRUE(other.State().conditions.paperNearEnd);
}

TEST(StateFile, WritesAtomicallyAndReadsBack) {
    std::string path = ::testing::TempDir() + "vprinter_state_test.txt";
    StateFile file;
    file.Section("printer").SetInt("coo", 7);
    // The length is given because the text starts with a zero byte, which would end a plain
    // literal.
    file.Section("fiscal").Set("tape", std::string("\x00\x01\r\n", 4));
    std::string error;
    ASSERT_TRUE(file.Write(path, &error)) << error;
    StateFile back;
    ASSERT_TRUE(StateFile::Read(path, back, &error)) << error;
    EXPECT_EQ(back.Section("printer").GetInt("coo", 0), 7);
    EXPECT_EQ(back.Section("fiscal").Get("tape"), std::string("\x00\x01\r\n", 4));
    // A missing file is a failure whose message names the path, not an empty state.
    EXPECT_FALSE(StateFile::Read(path + ".missing", back, &error));
    EXPECT_NE(error.find(".missing"), std::string::npos);
    EXPECT_FALSE(file.Write("/nonexistent-dir/x", &error));
}
