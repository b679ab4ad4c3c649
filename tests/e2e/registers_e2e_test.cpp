// The register and status commands against the virtual printer over a pty.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "commands/registers.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "platform/port_map.h"
#include "platform/shutdown.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "support/virtual_printer.h"
#include "support/wait_until.h"

using namespace orbidex;
using namespace orbidex::vprinter;

namespace {

// Start must come before Open, which takes the device from the printer that Start creates. The
// printer is built by each test and not in SetUp because the tests need different models, firmware
// and speeds.
class RegistersE2e : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAppState();
        SetDialogs(&dialogs);
    }
    // The port is closed while the printer still exists, since members are destroyed after
    // TearDown. The recorder is detached before it goes as well.
    void TearDown() override {
        ClosePort();
        SetDialogs(nullptr);
        ResetShutdown();
    }
    void Open(int speed) {
        std::string error;
        ASSERT_EQ(OpenPort(printer->Device(), speed, false, &error), 0) << error;
    }
    // The app state gets the same model and firmware as the virtual printer, so that commands
    // which depend on them fit the device.
    void Start(PrinterState state = {}) {
        printer = std::make_unique<test::VirtualPrinter>(state);
        App().PrinterModel = state.model;
        App().FirmwareVersion = state.firmware;
    }
    // Counts over all frames since the printer was created, not since the last call. The bytes are
    // cast because char may be signed and would then not equal a control value above 0x7F.
    size_t FramesStartingWith(uint8_t control, uint8_t letter) {
        size_t n = 0;
        for (const std::string& f : printer->Frames())
            if (f.size() >= 2 && static_cast<uint8_t>(f[0]) == control &&
                static_cast<uint8_t>(f[1]) == letter)
                ++n;
        return n;
    }

    RecordingDialogs dialogs;
    std::unique_ptr<test::VirtualPrinter> printer;
};

}  // namespace

TEST_F(RegistersE2e, ReadsIdentityRegisters) {
    PrinterState state;
    state.model = ModelTR30M;
    state.serial = "TR30M0000000000012345";
    state.ecfNumber = 12;
    Start(state);
    Open(9600);
    EXPECT_EQ(ReadRegisterText("082", 6), "010061");
    EXPECT_EQ(ReadRegisterText("078", 21), "TR30M0000000000012345");
    EXPECT_EQ(ReadRegisterText("083", 6), "010400");
    EXPECT_EQ(ReadRegisterText("107", 3), "012");
    auto decoded = DecodePortRegister(ModelTR30M, ReadRegisterText("144", 1)[0]);
    ASSERT_TRUE(decoded);
    EXPECT_STREQ(decoded->label, "Porta Fisco");
    // The length is given explicitly so that the comparison covers raw bytes. The last byte is the
    // XOR of the six before it: 1C, 52, C8 and the digits "082" give BC.
    const std::string expected("\x1C\x52\xC8\x30\x38\x32\xBC", 7);
    EXPECT_EQ(printer->Frames().front(), expected);

    // Changing the register behind an open link shows that the second read goes to the printer
    // again and does not reuse the earlier answer.
    printer->SetRegister(82, "010054");
    EXPECT_EQ(ReadRegisterText("082", 6), "010054");
}

TEST_F(RegistersE2e, ReadRegisterOnASilentLineBeginsWithNine) {
    Start();
    printer->Faults([](Faults& f) { f.silent = true; });
    Open(9600);
    // ReadRegister hands back a pointer instead of a string, so the link stays locked until the
    // content has been checked.
    auto lock = LockLink();
    const uint8_t* content = ReadRegister("082", WaitShort);
    EXPECT_EQ(content[0], '9');
    EXPECT_EQ(content[1], 0);
}

TEST_F(RegistersE2e, StatusNibblesIncludingLetters) {
    Start();
    printer->State([](PrinterState& s) {
        s.mit = true;
        s.conditions.mfAbsent = true;  // nibble 0: 8 + 2 = 'A'
        s.zDoneToday = s.zPending = true;
        s.conditions.paperNearEnd = s.conditions.paperEnd = true;  // nibble 3: 'F'
        s.ownerCnpj = "11.111.111/1111-11";
    });
    Open(9600);
    uint8_t nibbles[kStatusNibbles] = {};
    ASSERT_TRUE(QueryStatus(nibbles));
    EXPECT_EQ(nibbles[0], 10);
    EXPECT_EQ(nibbles[3], 15);
    EXPECT_EQ(nibbles[2], 0);
    EXPECT_TRUE(InMit());
    EXPECT_TRUE(UserProgrammed());
    // The state changes with no new connection, and both answers flip: InMit and UserProgrammed
    // ask the printer on each call instead of remembering.
    printer->State([](PrinterState& s) {
        s.mit = false;
        s.ownerCnpj.clear();
    });
    EXPECT_FALSE(InMit());
    EXPECT_FALSE(UserProgrammed());
}

TEST_F(RegistersE2e, WaitIdleWhileBusy) {
    Start();
    Open(9600);
    // Makes the printer busy before WaitIdle starts, so that a single status request cannot be
    // enough.
    printer->With([](Engine& e) { e.MarkBusy(1200); });
    EXPECT_TRUE(WaitIdle());
    EXPECT_GE(FramesStartingWith(0x1D, 6), 2u);  // asked again while busy
    uint8_t nibbles[kStatusNibbles] = {};
    ASSERT_TRUE(QueryStatus(nibbles));
    // Once WaitIdle has returned, bit 0 of nibble 5 has to be clear.
    EXPECT_EQ(nibbles[5] & 1, 0);
}

TEST_F(RegistersE2e, ChangeSpeedMovesThePrinter) {
    PrinterState state;
    state.model = ModelTR20T;
    state.firmware = 10400;  // no power cycle needed from this version on
    Start(state);
    Open(9600);
    EXPECT_TRUE(ChangeSpeed(115200));
    // The last byte is again the XOR of those before it. The four "0" digits cancel out, leaving
    // 1C, 43, D5 and 38, which give B2.
    const std::string expected("\x1C\x43\xD5\x38\x30\x30\x30\x30\xB2", 9);
    EXPECT_EQ(printer->Frames().back(), expected);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].title, "Aviso");
    EXPECT_EQ(dialogs.Messages()[0].text, "Mudança de velocidade efetuada com sucesso!\r\n");
    // The printer may take up the new speed a moment after its reply, so its state is polled
    // rather than read once.
    ASSERT_TRUE(test::WaitUntil([&] { return printer->StateCopy().speed == 115200; }));

    // The old speed gets no answer any more; the new one does.
    const CheckedRegister old = ReadRegisterChecked("082", WaitShort);
    EXPECT_FALSE(old.ok);
    EXPECT_EQ(old.failure, kNoReplyText);
    EXPECT_EQ(ReadRegisterText("082", 1, WaitShort), "");  // no filler taken for content
    // ChangeSpeed leaves the open port at the old speed, so talking to the printer again takes a
    // close and a new open at 115200.
    ClosePort();
    Open(115200);
    EXPECT_EQ(ReadRegisterText("082", 6), "010054");
}

TEST_F(RegistersE2e, OlderFirmwareWaitsForThePowerCycle) {
    PrinterState state;
    state.model = ModelTR20T;
    state.firmware = 10300;
    Start(state);
    Open(9600);
    // ChangeSpeed blocks until the printer is switched off, so it runs on its own thread while
    // this one plays the operator.
    auto change = std::async(std::launch::async, [] { return ChangeSpeed(115200); });
    ASSERT_TRUE(test::WaitUntil([&] { return !dialogs.Messages().empty(); }));
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Mudança de velocidade efetuada com sucesso!\r\n"
              "É necessário desligar e ligar a impressora.");
    // Still waiting for the operator to switch the printer off.
    EXPECT_EQ(change.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    printer->SwitchOff();
    EXPECT_TRUE(change.get());

    ClosePort();
    printer->SwitchOn();
    // On this firmware the new speed is in force once the printer is back on.
    EXPECT_EQ(printer->StateCopy().speed, 115200);
    Open(115200);
    EXPECT_EQ(ReadRegisterText("082", 6), "010054");
}

TEST_F(RegistersE2e, AnnouncedPrinterIsFoundThroughThePortMap) {
    namespace fs = std::filesystem;
    // The process id keeps runs that happen side by side out of each other's directory.
    const fs::path runtime =
        fs::path(::testing::TempDir()) / ("vp-e2e-runtime-" + std::to_string(getpid()));
    fs::create_directories(runtime);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied to a string at once, because the pointer from getenv may no longer be valid after
    // setenv.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const char* savedPorts = std::getenv("ORBIDEX_PORTS");
    const std::string savedPortsValue = savedPorts ? savedPorts : "";
    ::unsetenv("ORBIDEX_PORTS");
    {
        // The inner block destroys the announced printer before the environment is restored and
        // the directory removed.
        PtyOptions options = test::VirtualPrinter::NoPacing();
        options.announce = true;
        PrinterState state;
        state.model = ModelVEGA1;
        test::VirtualPrinter announced(state, options);
        std::string com;
        // The port name is found by matching the announced path, then used for OpenPort, so
        // listing, mapping and opening are tested together.
        for (const PortMapEntry& e : PortMap())
            if (e.device == announced.Pty().AnnouncedPath()) com = e.name;
        ASSERT_FALSE(com.empty());
        ListPorts();
        EXPECT_NE(std::find(App().PortList.begin(), App().PortList.end(), com),
                  App().PortList.end());
        std::string error;
        ASSERT_EQ(OpenPort(com, 9600, false, &error), 0) << error;
        EXPECT_EQ(ReadRegisterText("082", 6), "010063");
        ClosePort();
    }
    // A variable that was not set is removed again, not left as an empty string.
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    if (savedPorts) ::setenv("ORBIDEX_PORTS", savedPortsValue.c_str(), 1);
    fs::remove_all(runtime);
}
