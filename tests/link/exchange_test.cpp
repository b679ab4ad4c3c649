#include <cstdio>
#include <cstring>

#include "support/link_fixture.h"
#include "support/wait_until.h"

using namespace orbidex;
using namespace orbidex::test;

namespace {

std::string ReadAll(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
}

}  // namespace

TEST(CheckByte, XorOfTheFrame) {
    uint8_t frame[8] = {0x1C, 0x52, 0xC8, '0', '8', '2'};
    EXPECT_EQ(CheckByte(frame, 6), 0xBC);
    EXPECT_EQ(FinishFsFrame(frame, 6), 7u);
    EXPECT_EQ(frame[6], 0xBC);
    EXPECT_EQ(CheckByte(frame, 7), 0);
}

TEST_F(LinkTest, NoPortMeansNothingSentAndNothingTaken) {
    std::memset(area, 'z', sizeof area);
    Send("x");
    EXPECT_EQ(Receive(WaitNormal), 0);
    EXPECT_EQ(area[0], 'z');  // left as it was
}

TEST_F(LinkTest, WaitShortTimesOutOrTakesAChunkAlreadyWaiting) {
    Open();
    Send("x");
    EXPECT_EQ(Receive(WaitShort), 0);
    peer.Send(ToBytes("early"));
    ASSERT_TRUE(WaitUntil([] { return QueuedBytes() == 5; }));
    std::string reply;
    EXPECT_EQ(Receive(WaitShort, &reply), 5);
    EXPECT_EQ(reply, "early");
}

TEST_F(LinkTest, WaitNormalTimeOutLeavesTheFiller) {
    Open();
    std::memset(area, 0xAA, sizeof area);
    Send("x");
    EXPECT_EQ(Receive(WaitNormal), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 6), "999999");
    for (size_t i = 6; i < 1000; ++i) ASSERT_EQ(area[i], 0) << i;
    EXPECT_EQ(area[1000], 0xAA);
}

TEST_F(LinkTest, ALateReplyIsNotTakenAsTheNextOne) {
    Open();
    peer.QueueReply(Reply{{ToBytes("late"), 300}});
    peer.QueueReply("second");
    Send("first");
    EXPECT_EQ(Receive(WaitShort), 0);
    ASSERT_TRUE(WaitUntil([] { return QueuedBytes() == 4; }));
    Send("next");
    std::string reply;
    EXPECT_EQ(Receive(WaitNormal, &reply), 6);
    EXPECT_EQ(reply, "second");
}

TEST_F(LinkTest, PurgeDropsWaitingChunks) {
    Open();
    peer.Send(ToBytes("stale"));
    ASSERT_TRUE(WaitUntil([] { return QueuedBytes() == 5; }));
    EXPECT_TRUE(PurgePort());
    EXPECT_EQ(QueuedBytes(), 0u);
}

TEST_F(LinkTest, TrafficHookSeesBothDirectionsWhileTheViewerIsOn) {
    Open();
    std::vector<std::pair<TrafficDirection, std::string>> seen;
    SetTrafficHook([&](TrafficDirection d, const uint8_t* data, size_t n) {
        seen.emplace_back(d, std::string(reinterpret_cast<const char*>(data), n));
    });
    peer.QueueReply("ok");
    peer.QueueReply("quiet");
    Send("cmd");
    Receive(WaitNormal);
    App().ViewerEnabled = false;
    Send("more");
    Receive(WaitNormal);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, TrafficDirection::Sent);
    EXPECT_EQ(seen[0].second, "cmd");
    EXPECT_EQ(seen[1].first, TrafficDirection::Received);
    EXPECT_EQ(seen[1].second, "ok");
    EXPECT_EQ(LastFrame(), "more");
}

TEST_F(LinkTest, RecordingAddsALineOnlyForAcceptedCommands) {
    Open();
    std::FILE* macro = std::tmpfile();
    ASSERT_NE(macro, nullptr);
    App().MacroFile = macro;
    const std::string ok = ":00000\x00\x00\xD7";
    peer.SetResponder([&](const Bytes&) { return Reply{{ToBytes(std::string(ok.data(), 9)), 0}}; });
    struct Step {
        MacroPhase state;
        std::string frame;
        std::string reply;  // empty: the responder's "00000"
    } steps[] = {
        {MacroPhase::Recording, std::string("\x1C\x43\xD7\x31\xB9", 5), ""},
        {MacroPhase::Recording, std::string("\x1C\x43\xD7\x32\xBA", 5),
         ":00014"},                                               // error: no line
        {MacroPhase::Recording, std::string("\x1D\x06", 2), ""},  // status request: no line
        {MacroPhase::Paused, std::string("\x1C\x43\xD7\x33\xBB", 5), ""},  // paused: no line
        {MacroPhase::Recording, std::string("\x1B\xBE\x31\x30", 4), ""},
    };
    for (const auto& s : steps) {
        App().MacroState = s.state;
        if (!s.reply.empty()) peer.QueueReply(s.reply);
        Send(s.frame);
        ASSERT_GT(Receive(WaitNormal), 0);
    }
    EXPECT_EQ(ReadAll(macro), "[FS]C[215]1\r\n[ESC][190]10\r\n");
    App().MacroFile = nullptr;
    std::fclose(macro);
}

// A slow line: the reply starts within the short wait but is still arriving when it runs
// out. It is waited for until its chunk is complete, not taken for silence.
TEST_F(LinkTest, AReplyStartedWithinTheShortWaitIsTakenWhole) {
    Open(115200);  // pieces 20 ms apart stay one chunk (read interval 120 ms)
    Reply slow;
    std::string whole;
    for (int i = 0; i < 20; ++i) {
        const std::string piece = "p" + std::to_string(i % 10);
        slow.push_back({ToBytes(piece), i == 0 ? 0 : 20});
        whole += piece;
    }
    peer.QueueReply(slow);
    Send("x");
    std::string reply;
    EXPECT_EQ(Receive(WaitShort, &reply), whole.size());
    EXPECT_EQ(reply, whole);
}

// A reply of known length that arrives as several chunks is joined; an error reply ends it
// at its own length, and what is not a reply is not joined. A register shorter than an error
// reply (one content byte: "144", "108") is not complete while it may still become one.
TEST_F(LinkTest, AReplyOfKnownLengthIsJoinedAcrossChunks) {
    Open(115200);
    struct Case {
        Reply reply;
        size_t length;
        std::string joined;
    } cases[] = {
        {{{ToBytes(":000"), 0}, {ToBytes("0010"), 300}, {ToBytes("061"), 300}}, 11, ":0000010061"},
        {{{ToBytes(":00014"), 0}, {ToBytes("00\xC8"), 300}}, 11, ":0001400\xC8"},
        // Error replies cut after their sixth byte, to a one-byte register read.
        {{{ToBytes(":00014"), 0}, {ToBytes("00\xC8"), 300}}, 6, ":0001400\xC8"},
        {{{ToBytes(":00001"), 0}, {ToBytes("00\xC8"), 300}}, 6, ":0000100\xC8"},
        {{{ToBytes(":00"), 0}, {ToBytes("088"), 300}, {ToBytes("00\xC8"), 300}}, 6,
         ":0008800\xC8"},
        // The register's own content, whole: "0" cannot begin an error code, "1" can but
        // nothing follows.
        {{{ToBytes(":00000"), 0}}, 6, ":00000"},
        {{{ToBytes(":00001"), 0}}, 6, ":00001"},
        // Noise (a line at another speed) is no reply to wait on (last: its tail is looked for
        // below).
        {{{ToBytes("\x8F\x12"), 0}, {ToBytes("\x33"), 300}}, 11, "\x8F\x12"},
    };
    for (const auto& c : cases) {
        peer.QueueReply(c.reply);
        Send("082");
        const uint16_t n = ReceiveReplyOfLength(area, WaitShort, c.length, 0xC8);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(area), n), c.joined) << c.length;
    }
    // The noise's tail comes on its own; silence is still silence, with the filler.
    ASSERT_TRUE(WaitUntil([] { return QueuedBytes() == 1; }));
    Send("082");
    EXPECT_EQ(ReceiveReplyOfLength(area, WaitShort, 11, 0xC8), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 6), "999999");
}
