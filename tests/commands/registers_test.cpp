/*
 * Exercises register reads, block reads, status queries and speed changes against a scripted peer
 * at the other end of the link. A link test queues replies, makes the call and checks the decoded
 * result, in several cases also the bytes the peer received; replies are used in the order they
 * were queued. Messages shown to the user are collected in a recorder, which is cleared before a
 * step looks at its first entry again. The gatherer and nibble tests work on plain memory without
 * a link.
 */
#include "commands/registers.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "commands/register_text.h"
#include "shared/printer_model.h"
#include "support/link_fixture.h"
#include "support/wait_until.h"

using namespace orbidex;
using namespace orbidex::test;

namespace {

// A GS 6 answer: lead byte and fourteen digits.
std::string Status(const std::string& digits) {
    return ":" + digits;
}

class RegistersTest : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        Open(57600);
    }
};

}  // namespace

TEST_F(RegistersTest, ReadRegisterFrameAndContent) {
    // A lead byte and four digits precede the content, so the six characters asked for start at
    // the sixth byte.
    peer.QueueReply(":0000010061");
    EXPECT_EQ(ReadRegisterText("082", 6), "010061");
    ASSERT_TRUE(peer.WaitForFrames(1));
    EXPECT_EQ(peer.Frames()[0], (Bytes{0x1C, 0x52, 0xC8, 0x30, 0x38, 0x32, 0xBC}));
}

TEST_F(RegistersTest, ReadRegisterOnASilentLineStartsWithNine) {
    // The lock is held to the end of the test because ReadRegister returns a pointer that is read
    // afterwards.
    auto lock = LockLink();
    const uint8_t* content = ReadRegister("082", WaitShort);
    EXPECT_EQ(content[0], '9');
    EXPECT_EQ(content[1], 0);
}

TEST_F(RegistersTest, BlockReadFrame) {
    peer.QueueReply(
        ":00000  \xC9"
        "data");
    uint8_t reply[kChunkSize];
    EXPECT_EQ(ReadBlock("0010002", 0, reply), 13);
    ASSERT_TRUE(peer.WaitForFrames(1));
    Bytes expected{0x1C, 'R', 0xC9, '0', '0', '1', '0', '0', '0', '2'};
    expected.push_back(CheckByte(expected.data(), expected.size()));
    EXPECT_EQ(peer.Frames()[0], expected);
}

TEST(LongReply, GathersUntilTheLengthAndNeverPastTheCapacity) {
    uint8_t area[32];
    LongReplyGatherer g(area, sizeof area);
    // The lead byte, four zeros and the length 0012 form a nine-byte header, so this piece stores
    // only abcde.
    std::string first = ":00000012abcde", second = "fghij", third = "klmno";
    EXPECT_FALSE(g.Add(reinterpret_cast<const uint8_t*>(first.data()), first.size()));
    EXPECT_EQ(g.TotalLength(), 12);
    EXPECT_FALSE(g.Add(reinterpret_cast<const uint8_t*>(second.data()), second.size()));
    EXPECT_FALSE(g.Complete());  // 10 gathered, 10 - 2 < 12
    // Now 15 - 2 = 13 covers the announced 12, and the whole last piece is kept, so Gathered
    // reports 15.
    EXPECT_TRUE(g.Add(reinterpret_cast<const uint8_t*>(third.data()), third.size()));
    EXPECT_TRUE(g.Complete());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), g.Gathered()), "abcdefghijklmno");

    uint8_t small[8];
    std::memset(small, 0, sizeof small);
    LongReplyGatherer s(small, 6);
    // The first piece fills 5 of 6 bytes and returns false, so the short circuit goes on to the
    // second, which adds f and returns true for full.
    EXPECT_TRUE(s.Add(reinterpret_cast<const uint8_t*>(first.data()), first.size()) ||
                s.Add(reinterpret_cast<const uint8_t*>(second.data()), second.size()));
    EXPECT_TRUE(s.Full());
    EXPECT_FALSE(s.Complete());
    EXPECT_EQ(s.Gathered(), 6u);
    EXPECT_EQ(small[6], 0);  // untouched past the capacity
}

TEST_F(RegistersTest, LongRegisterOverSeveralChunks) {
    // The header announces 9 bytes; 3 + 6 - 2 is still short, so the call must wait for jk and
    // returns 11.
    peer.QueueReply(
        Reply{{ToBytes(":00000009abc"), 0}, {ToBytes("defghi"), 200}, {ToBytes("jk"), 200}});
    uint8_t area[64];
    EXPECT_EQ(ReadLongRegister("135", area, sizeof area), 11);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 11), "abcdefghijk");
}

TEST(Nibbles, HexadecimalDigits) {
    const std::string digits = "0123456789ABCDEF";
    for (size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(NibbleValue(static_cast<uint8_t>(digits[i])), i) << digits[i];
}

TEST_F(RegistersTest, StatusBitsFromTheNibbles) {
    peer.QueueReply(Status("C08F0A00000000"));
    uint8_t nibbles[kStatusNibbles];
    ASSERT_TRUE(QueryStatus(nibbles));
    const uint8_t expected[kStatusNibbles] = {12, 0, 8, 15, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(nibbles, nibbles + kStatusNibbles, expected));
    ASSERT_TRUE(peer.WaitForFrames(1));
    EXPECT_EQ(peer.Frames()[0], (Bytes{0x1D, 0x06}));

    // Each call below sends its own status query and uses up one queued reply.
    peer.QueueReply(Status("80800000000000"));
    EXPECT_TRUE(InMit());
    peer.QueueReply(Status("70800000000000"));
    EXPECT_FALSE(UserProgrammed());
    peer.QueueReply(Status("F0700000000000"));
    EXPECT_TRUE(UserProgrammed());
}

TEST_F(RegistersTest, WaitIdlePollsWhileBusy) {
    // The sixth digit decides: B and 3 have the lowest bit set and count as busy, A has it clear
    // and ends the polling after three queries.
    peer.QueueReply(Status("00000B00000000"));
    peer.QueueReply(Status("00000300000000"));
    peer.QueueReply(Status("00000A00000000"));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(peer.Frames().size(), 3u);
}

TEST_F(RegistersTest, UserProgrammedIsFalseOnATimeOut) {
    peer.HangUp();
    EXPECT_FALSE(UserProgrammed());
}

TEST_F(RegistersTest, ChangeSpeedFrameAndMessages) {
    EXPECT_EQ(SpeedCode(14400), 0);
    peer.QueueReply(":00000  \xD5");
    App().PrinterModel = ModelTR20T;
    // With 10400 ChangeSpeed returns without waiting; with 10300 on the same model it waits for a
    // power cycle.
    App().FirmwareVersion = 10400;
    EXPECT_TRUE(ChangeSpeed(115200));
    ASSERT_TRUE(peer.WaitForFrames(1));
    // 115200 is sent as 8 followed by four zeros; 0xD5 is command 213, the number named in the
    // error text below.
    EXPECT_EQ(peer.Frames()[0], (Bytes{0x1C, 0x43, 0xD5, 0x38, 0x30, 0x30, 0x30, 0x30, 0xB2}));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].title, "Aviso");
    EXPECT_EQ(dialogs.Messages()[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialogs.Messages()[0].text, "Mudança de velocidade efetuada com sucesso!\r\n");

    dialogs.Clear();
    peer.QueueReply(":00186  \xD5");
    EXPECT_FALSE(ChangeSpeed(230400));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Erro ao executar comando <213>\r\n\nERRO: 186\r\n\nBaud rate não permitido");
}

TEST_F(RegistersTest, OlderFirmwareWaitsForThePowerCycle) {
    App().PrinterModel = ModelTR20T;
    App().FirmwareVersion = 10300;
    // Shutdown comes first because hanging up ends the peer's side, which the other pass still
    // needs for its reply.
    for (bool byShutdown : {true, false}) {
        SCOPED_TRACE(byShutdown ? "shutdown" : "printer switched off");
        dialogs.Clear();
        peer.QueueReply(":00000  \xD5");
        std::atomic<bool> done{false};
        // ChangeSpeed blocks until CTS drops or shutdown is requested, so it runs on its own
        // thread while the test watches the message and the flag.
        std::thread worker([&] {
            EXPECT_TRUE(ChangeSpeed(9600));
            done = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return !dialogs.Messages().empty(); }));
        EXPECT_EQ(dialogs.Messages()[0].text,
                  "Mudança de velocidade efetuada com sucesso!\r\nÉ necessário desligar e ligar "
                  "a impressora.");
        EXPECT_FALSE(done.load());  // CTS is still on
        if (byShutdown)
            RequestShutdown();
        else
            peer.HangUp();
        worker.join();
        EXPECT_TRUE(done.load());
        // Clears the request so that the next wait does not end at once.
        ResetShutdown();
    }
}

// One sequence, read in order: an error reply is told from a value, a reply in two pieces is
// joined, and after the first silent register the rest are not asked at all.
TEST_F(RegistersTest, SequenceOutcomesAndSilenceStopsTheRest) {
    using Status = RegisterOutcome::Status;
    struct Case {
        const char* reg;
        Reply reply;  // empty: the peer stays silent (queued replies go in order)
        size_t length;
        ReplyWait wait;
        Status status;
        std::string content;
        std::string failure;
    };
    const std::string error088 = ErrorReplyText("088");
    // An error reply carries its code in the third to fifth digits and may be shorter than the
    // length asked for; it does not stop the sequence. Content is cut to that length, which drops
    // xyz.
    const std::vector<Case> cases = {
        {"082", {{ToBytes(":0000010061"), 0}}, 6, WaitNormal, Status::Value, "010061", ""},
        {"091", {{ToBytes(":0008800\xC8"), 0}}, 20, WaitNormal, Status::PrinterError, "", error088},
        {"078",
         {{ToBytes(":0000TR30M"), 0}, {ToBytes("00001"), 400}},
         10,
         WaitNormal,
         Status::Value,
         "TR30M00001",
         ""},
        {"083", {{ToBytes(":0000010400xyz"), 0}}, 6, WaitNormal, Status::Value, "010400", ""},
        {"092", {}, 0, WaitShort, Status::Silent, "", "sem resposta"},
        {"026", {}, 6, WaitNormal, Status::NotAsked, "", "sem resposta"},
    };
    // Silent registers queue nothing, so they must come after the answered ones or they would take
    // a later reply.
    for (const Case& c : cases)
        if (!c.reply.empty()) peer.QueueReply(c.reply);
    std::vector<std::string> notes;
    RegisterSequence registers(&notes);
    size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        EXPECT_EQ(registers.Silent(), c.status == Status::NotAsked);
        const RegisterOutcome r = registers.Read(c.reg, c.length, c.wait);
        // Counts the silent register too, because its request did go out; five of the six are
        // asked.
        if (c.status != Status::NotAsked) ++asked;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.ok(), c.status == Status::Value);
        EXPECT_EQ(r.content, c.content);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.Shown(), c.status == Status::Value ? c.content : c.failure);
    }
    ASSERT_TRUE(peer.WaitForFrames(asked));
    EXPECT_EQ(peer.Frames().size(), asked);  // "026" never went out
    EXPECT_EQ(notes, (std::vector<std::string>{"registrador 091: " + error088,
                                               "registrador 092: sem resposta",
                                               "registrador 026: sem resposta"}));
}
