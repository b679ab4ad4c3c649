/*
 * Drives the port layer through a pseudo-terminal whose far end the fixture's peer holds: opening,
 * probing and listing ports, cutting the incoming stream into chunks, hang-up, close and overflow.
 * A reply queued at the peer goes out when a command is sent; a reader in the background puts the
 * bytes into a queue, and each receive takes one chunk from it. The open port, the list in App()
 * and the ORBIDEX_PORTS variable belong to the whole process, so a test that sets the variable
 * unsets it again, and an open port has to be closed before another can be opened.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "link/error_report.h"
#include "link/port.h"
#include "shared/app_state.h"
#include "support/link_fixture.h"
#include "support/wait_until.h"

using namespace orbidex;
using namespace orbidex::test;

TEST(ReadInterval, PerSpeed) {
    // The interval does not simply shrink as the speed grows: 57600 gets 25 ms but 115200 gets
    // 120. 14400 shows that a speed still gets an interval, the same 120, though OpenPort refuses
    // it for the line.
    struct Case {
        int speed, ms;
    } cases[] = {{1200, 50},  {9600, 50},    {19200, 50},  {38400, 25},
                 {57600, 25}, {115200, 120}, {230400, 80}, {14400, 120}};
    for (const auto& c : cases) EXPECT_EQ(ReadIntervalMs(c.speed), c.ms) << c.speed;
}

TEST_F(LinkTest, OpenSetsTheLineSpeed) {
    Open(57600);
    EXPECT_TRUE(IsPortOpen());
    EXPECT_EQ(peer.LineSpeed(), 57600);
}

TEST_F(LinkTest, PausedReplyArrivesAsTwoChunks) {
    Open(57600);
    // The 400 ms pause is far longer than the 25 ms read interval at 57600, so the reader closes
    // the first chunk after "ABC". The second receive follows without another Send, because
    // sending drops whatever is still waiting.
    peer.QueueReply(Reply{{ToBytes("ABC"), 0}, {ToBytes("DEFG"), 400}});
    Send("x");
    std::string first, second;
    EXPECT_EQ(Receive(WaitNormal, &first), 3);
    EXPECT_EQ(Receive(WaitNormal, &second), 4);
    EXPECT_EQ(first, "ABC");
    EXPECT_EQ(second, "DEFG");
}

TEST_F(LinkTest, LongReplyIsCutAt2048) {
    Open(115200);
    Bytes big(3000);
    // 251 does not divide 2048, so the pattern does not start over at the cut: byte 2048 has the
    // value 2048 % 251 = 40, and a second chunk that repeated or skipped bytes would fail the
    // comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i % 251);
    peer.QueueReply(Reply{{big, 0}});
    Send("x");
    ASSERT_EQ(Receive(WaitNormal), 2048);
    EXPECT_TRUE(std::equal(area, area + 2048, big.begin()));
    // The rest, 3000 - 2048 = 952 bytes, stays queued for the next receive; a long reply is split,
    // not truncated.
    ASSERT_EQ(Receive(WaitNormal), 952);
    EXPECT_TRUE(std::equal(area, area + 952, big.begin() + 2048));
}

TEST_F(LinkTest, ProbeLeavesNothingOpenAndFailuresNameTheDevice) {
    // With the third argument true the port is opened and closed again, so success (0) leaves no
    // port open. Failure is 1, with the reason in the optional error text.
    EXPECT_EQ(OpenPort(peer.SlavePath(), 9600, true), 0);
    EXPECT_FALSE(IsPortOpen());

    std::string error;
    EXPECT_EQ(OpenPort("/dev/orbidex-none", 9600, false, &error), 1);
    EXPECT_EQ(error, "/dev/orbidex-none: arquivo ou pasta inexistente");
    EXPECT_FALSE(IsPortOpen());

    // Taken (by us here, by another program in the field): the probe says so, so that a scan
    // can skip the port and go on.
    Open();
    error.clear();
    EXPECT_EQ(OpenPort(peer.SlavePath(), 9600, true, &error), 1);
    EXPECT_EQ(error, peer.SlavePath() + ": porta ocupada por outro programa");
}

// Another program's lock on the device (flock, which root cannot bypass as it does TIOCEXCL):
// the port is busy, left out of the scan and named, and "Não existe impressora!" says why.
TEST_F(LinkTest, APortLockedByAnotherProgramIsBusyAndNamed) {
    PtyPeer other;
    // flock belongs to the open file description, so this second open in the same process
    // conflicts with the port layer's own open just as another program's would. O_NOCTTY keeps the
    // pty from becoming the test's controlling terminal.
    const int holder = ::open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const std::string mapping = "COM1=" + peer.SlavePath() + ";COM2=" + other.SlavePath();
    ::setenv("ORBIDEX_PORTS", mapping.c_str(), 1);
    std::vector<std::string> busy;
    const int found = ListPorts(&busy);
    // Both lists are copied here because the second ListPorts below fills them anew; the checks
    // wait until the lock and the variable are gone.
    const std::vector<std::string> listed = App().PortList, held = busy;
    std::string error;
    const int opened = OpenPort("COM1", 9600, false, &error);
    // Taken while COM1 is still locked: the text depends on the last scan, and after the scan that
    // finds both ports free it shrinks to its first line.
    const std::string text = NoPrinterText();
    ::close(holder);
    const int freed = ListPorts(&busy);
    ::unsetenv("ORBIDEX_PORTS");
    EXPECT_EQ(found, 1);
    EXPECT_EQ(listed, (std::vector<std::string>{"COM2"}));
    EXPECT_EQ(held, (std::vector<std::string>{"COM1"}));
    EXPECT_EQ(App().PortList, (std::vector<std::string>{"COM1", "COM2"}));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(error, peer.SlavePath() + ": porta ocupada por outro programa");
    EXPECT_EQ(text, "Não existe impressora!\r\nPorta ocupada por outro programa: COM1 (" +
                        peer.SlavePath() + ").");
    EXPECT_EQ(freed, 2);
    EXPECT_TRUE(busy.empty());
    EXPECT_TRUE(LastBusyPorts().empty());
    EXPECT_EQ(NoPrinterText(), "Não existe impressora!");
}

// What reaches the operator when a port cannot be opened or reopened is in Portuguese and names
// the port.
TEST_F(LinkTest, OpenFailuresSayWhyInPortuguese) {
    ::setenv("ORBIDEX_PORTS", ("COM1=" + peer.SlavePath()).c_str(), 1);
    struct Case {
        const char* what;
        bool portOpen;  // COM1 open before the attempt
        // True means success for each attempt, which brings OpenPort (0 on success) and ReopenPort
        // (a bool) to one form.
        std::function<bool(std::string*)> attempt;
        std::string error;
    };
    const Case cases[] = {
        {"a port outside the map", false,
         [](std::string* e) { return OpenPort("COM7", 9600, false, e) == 0; },
         "COM7: porta inexistente"},
        {"reopening with no port open", false, [](std::string* e) { return ReopenPort(e); },
         "nenhuma porta aberta"},
        {"a speed the line does not have", false,
         [this](std::string* e) { return OpenPort(peer.SlavePath(), 14400, false, e) == 0; },
         peer.SlavePath() + ": velocidade de 14400 bit/s não suportada"},
        {"a second port while one is open", true,
         [](std::string* e) { return OpenPort("/dev/orbidex-none", 9600, false, e) == 0; },
         "/dev/orbidex-none: outra porta já está aberta (" + peer.SlavePath() + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.portOpen) Open();
        std::string error;
        EXPECT_FALSE(c.attempt(&error));
        EXPECT_EQ(error, c.error);
        // Runs for the cases without an open port too, so that each case starts from a closed one.
        ClosePort();
    }
    ::unsetenv("ORBIDEX_PORTS");
}

TEST_F(LinkTest, ListPortsProbesTheMapInNumberOrder) {
    PtyPeer other;
    // The map is out of order on purpose. COM2 has no device behind it and COM40 repeats the path
    // of COM1; neither may appear in the list or in the count.
    std::string mapping = "COM3=" + other.SlavePath() + ";COM1=" + peer.SlavePath() +
                          ";COM2=/dev/orbidex-none;COM40=" + peer.SlavePath();
    ::setenv("ORBIDEX_PORTS", mapping.c_str(), 1);
    int found = ListPorts();
    ::unsetenv("ORBIDEX_PORTS");
    EXPECT_EQ(found, 2);
    EXPECT_EQ(App().PortList, (std::vector<std::string>{"COM1", "COM3"}));
}

TEST_F(LinkTest, HangUpEndsTheReaderAndThePortCanBeReopened) {
    Open();
    EXPECT_TRUE(IsCtsOn());  // a pty has no CTS: on while the other side is there
    EXPECT_TRUE(IsReaderRunning());
    peer.HangUp();
    EXPECT_TRUE(WaitUntil([] { return !IsReaderRunning(); }));
    EXPECT_FALSE(IsCtsOn());
    // Sending to a line that has hung up must return, and the receive after it ends like any
    // silence: 0 bytes and the filler in the area.
    Send("x");
    EXPECT_EQ(Receive(WaitShort), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 6), "999999");
    // The end of the reader does not stand in for closing: a second port is refused while one is
    // open, so the dead one is closed before the new pty, which has a path of its own, is opened.
    ClosePort();

    PtyPeer again;
    again.QueueReply("back");
    std::string error;
    ASSERT_EQ(OpenPort(again.SlavePath(), 115200, false, &error), 0) << error;
    Send("x");
    std::string reply;
    EXPECT_EQ(Receive(WaitNormal, &reply), 4);
    EXPECT_EQ(reply, "back");
}

TEST_F(LinkTest, ClosePortWakesTheReaderAndAWaitingReceiver) {
    Open();
    // Starts at 1 so that the 0 checked below must have come from the receiver. The wait has no
    // time limit, so if ClosePort failed to wake it, the join would hang.
    uint16_t got = 1;
    std::thread waiter([&] { got = ReceiveReply(area, WaitUnlimited); });
    ASSERT_TRUE(WaitUntil([] { return IsReaderRunning(); }));
    ClosePort();  // the reader is blocked in its read; this must not wait for a byte
    waiter.join();
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(IsPortOpen());
    EXPECT_FALSE(IsCtsOn());
}

TEST_F(LinkTest, QueueKeepsEverythingUntilFullThenReportsTheOverflow) {
    Open(57600);
    Bytes burst(kChunkQueueBytes + 64 * 1024);
    for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<uint8_t>(i % 253);
    peer.Send(burst);
    // Each byte sent ends up either queued or counted as dropped, so the two sums reach the
    // burst's size once the reader has taken everything in. Nothing is received before that, which
    // forces the overflow.
    ASSERT_TRUE(
        WaitUntil([&] { return QueuedBytes() + DroppedChunkBytes() == burst.size(); }, 20000));
    EXPECT_GT(DroppedChunkBytes(), 0u);

    // Whatever was queued comes out in order and whole, from the first byte on.
    size_t taken = 0;
    // The pattern index runs on across chunks, so a gap would show: 2048 % 253 = 24, and bytes
    // after a missing full chunk would be 24 off. This also requires that the newest bytes are
    // dropped, not the oldest.
    bool inOrder = true;
    // A return of 0 after the short wait means that the queue is empty, which ends the loop.
    while (uint16_t n = ReceiveReply(area, WaitShort)) {
        for (uint16_t i = 0; i < n; ++i)
            inOrder = inOrder && area[i] == static_cast<uint8_t>((taken + i) % 253);
        taken += n;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_GE(taken + 2048, kChunkQueueBytes);  // at most one chunk short of the bound
    EXPECT_LE(taken, kChunkQueueBytes);
    EXPECT_EQ(taken + DroppedChunkBytes(), burst.size());
}
