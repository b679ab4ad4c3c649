// Programs started beside this one (run on Linux and, cross-built, under Wine). The child is
// this test program itself, run on one of the peers below with ORBIDEX_CHILD_PEER naming it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "platform/process.h"
#include "platform/serial_port.h"

#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
#endif

namespace orbidex {
namespace {

bool Playing(const char* peer) {
    const char* playing = std::getenv("ORBIDEX_CHILD_PEER");
    return playing && std::string(playing) == peer;
}

// Starts this program on one peer; the variable is set only while the child starts.
bool StartPeer(ChildProcess& child, const std::string& peer, std::string* error = nullptr) {
#ifdef _WIN32
    _putenv_s("ORBIDEX_CHILD_PEER", peer.c_str());
#else
    ::setenv("ORBIDEX_CHILD_PEER", peer.c_str(), 1);
#endif
    const bool started =
        child.Start(RunningExecutablePath(), {"--gtest_filter=ChildPeer." + peer}, error);
#ifdef _WIN32
    _putenv_s("ORBIDEX_CHILD_PEER", "");
#else
    ::unsetenv("ORBIDEX_CHILD_PEER");
#endif
    return started;
}

TEST(ChildPeer, Speaks) {
    if (!Playing("Speaks")) GTEST_SKIP() << "a peer of ChildProcess tests";
    std::fputs("saída çã\n", stdout);
    std::fputs("aviso\n", stderr);
    std::fflush(nullptr);
    std::_Exit(7);
}

TEST(ChildPeer, Waits) {
    if (!Playing("Waits")) GTEST_SKIP() << "a peer of ChildProcess tests";
    std::fputs("pronto\n", stdout);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::_Exit(0);
}

#ifdef _WIN32
// Holds COM42 until ended, having said so through the parent's event.
const wchar_t kPortHeldEvent[] = L"Local\\OrbidexTest.PortHeld";

TEST(ChildPeer, HoldsThePort) {
    if (!Playing("HoldsThePort")) GTEST_SKIP() << "a peer of ChildProcess tests";
    PortLock lock = PortLock::Take("COM42");
    HANDLE held = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, kPortHeldEvent);
    if (!lock.Held() || !held) std::_Exit(2);
    ::SetEvent(held);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::_Exit(0);
}
#endif

// Waits for the child's end with a deadline; -1 when it never came.
int WaitEnd(ChildProcess& child, int seconds) {
    const std::optional<int> status = child.Wait(seconds * 1000);
    return status ? *status : -1;
}

TEST(ChildProcessTest, CollectsOutputErrorsAndTheExitStatus) {
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(StartPeer(child, "Speaks", &error)) << error;
    EXPECT_TRUE(child.Running());
    EXPECT_EQ(WaitEnd(child, 60), 7);
    EXPECT_FALSE(child.Running());
    EXPECT_NE(child.Output().find("saída çã"), std::string::npos) << child.Output();
    EXPECT_NE(child.Errors().find("aviso"), std::string::npos) << child.Errors();
    EXPECT_EQ(child.Output().find("aviso"), std::string::npos);
}

TEST(ChildProcessTest, InterruptEndsARunningChild) {
    ChildProcess child;
    ASSERT_TRUE(StartPeer(child, "Waits"));
    EXPECT_FALSE(child.Wait(200).has_value());  // still waiting for its minute
    child.Interrupt();
    const int status = WaitEnd(child, 30);
    EXPECT_NE(status, -1) << "the child did not end";
    EXPECT_NE(status, 0);
}

TEST(ChildProcessTest, AMissingProgramIsNamedWithTheReason) {
    ChildProcess child;
    std::string error;
    const std::string missing = RunningExecutableFolder() + "não-existe.exe";
    EXPECT_FALSE(child.Start(missing, {}, &error));
    EXPECT_EQ(error.rfind(missing + ": ", 0), 0u) << error;
    EXPECT_FALSE(child.Running());
    EXPECT_FALSE(child.Wait(0).has_value());
}

#ifdef _WIN32
// A port is one program's at a time, whatever the driver allows (Wine's lets a second program
// open it): the second is told "porta ocupada" at once, and the port is free again when the
// first lets go of it, however it ended.
TEST(PortLockTest, APortIsOneProgramsAtATime) {
    {
        PortLock first = PortLock::Take("COM42");
        ASSERT_TRUE(first.Held());
        EXPECT_FALSE(PortLock::Take("\\\\.\\com42").Held());  // the same port by another name
        EXPECT_TRUE(PortLock::Take("COM43").Held());
    }
    EXPECT_TRUE(PortLock::Take("COM42").Held());

    HANDLE held = ::CreateEventW(nullptr, TRUE, FALSE, kPortHeldEvent);
    ASSERT_NE(held, nullptr);
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(StartPeer(child, "HoldsThePort", &error)) << error;
    ASSERT_EQ(::WaitForSingleObject(held, 60000), WAIT_OBJECT_0)
        << "the other program did not take the port: " << WaitEnd(child, 0);
    EXPECT_FALSE(PortLock::Take("COM42").Held());
    int err = 0;
    EXPECT_FALSE(SerialPort::Probe("\\\\.\\COM42", &error, &err));
    EXPECT_EQ(err, EBUSY);
    // The holder is another Orbidex program: it is named, by its program and process.
    const std::string self = RunningExecutablePath();
    const std::string named = "porta ocupada por outro programa (" +
                              self.substr(self.find_last_of("\\/") + 1) + ", pid ";
    EXPECT_EQ(error.rfind("\\\\.\\COM42: " + named, 0), 0u) << error;
    EXPECT_EQ(SerialPort::Open("COM42", 9600, &error), nullptr);
    EXPECT_EQ(error.rfind("COM42: " + named, 0), 0u) << error;
    EXPECT_EQ(error.back(), ')') << error;

    child.Interrupt();
    EXPECT_NE(WaitEnd(child, 30), -1) << "the other program did not end";
    EXPECT_TRUE(PortLock::Take("COM42").Held());
    ::CloseHandle(held);
}
#endif

}  // namespace
}  // namespace orbidex
