// The window-free logic of the main window and the status screen: clock display, speed menu,
// status lights and start-up settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "session/clock_display.h"
#include "session/speed_menu.h"
#include "session/startup.h"
#include "session/status_screen.h"
#include "commands/registers.h"
#include "link/port.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "support/virtual_printer.h"

using namespace orbidex;

namespace {
// 15/06/2012 10:00:00 in the wall-clock reckoning.
constexpr int64_t kTen = 1339754400;
}  // namespace

// The printer clock is fixed at kTen + 5 and only the PC time moves. The difference is printer
// minus PC, cut toward zero: PC at kTen + 7 gives -2, shown as "(-) 2", while kTen + 5.5 gives
// -0.5, which becomes a plain "0".
TEST(ClockDifference, PrinterMinusPcTruncated) {
    struct Case {
        double pc;
        const char* shown;
    } cases[] = {
        {kTen + 0.0, "5"},      // printer ahead by 5 s
        {kTen + 7.0, "(-) 2"},  // printer behind by 2 s
        {kTen + 5.5, "0"},      // half a second behind: truncates to 0, no sign
        {kTen + 4.5, "0"},      // half a second ahead
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockDifferenceText(true, kTen + 5, c.pc), c.shown) << c.pc;
    // Dashes come from either of two causes: a false first argument, or a printer clock of zero
    // even when that argument is true.
    EXPECT_EQ(ClockDifferenceText(false, kTen + 5, kTen), "----");
    EXPECT_EQ(ClockDifferenceText(true, 0, kTen), "----");
}

// The clock is passed by reference and the tick changes it: one second is added first, and the
// texts are made from the new value. Here 4 becomes 5, and 5 minus 0.25 leaves 4.75.
TEST(ClockDifference, TickAdvancesTheReadClockAndResetsAnUnreadOne) {
    int64_t clock = kTen + 4;
    ClockTexts t = TimerHoraPCTick(kTen + 0.25, true, true, clock, true);
    EXPECT_EQ(clock, kTen + 5);
    EXPECT_EQ(t.pc, "15/06/2012 10:00:00V");
    EXPECT_EQ(t.printer, "15/06/2012 10:00:05V");
    EXPECT_EQ(t.difference, "4");  // 4.75 s truncated

    // Zero stands for a clock not read yet and must not be advanced; a value of 1 would pass for a
    // real reading and be shown as a date.
    int64_t unread = 0;
    t = TimerHoraPCTick(kTen, false, true, unread, false);
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(t.printer, "----");
    EXPECT_EQ(t.difference, "----");
    EXPECT_EQ(t.pc, "15/06/2012 10:00:00");

    // With the third argument false the tick throws away even a valid clock, so the next tick
    // starts from the unread state.
    int64_t offline = kTen;
    t = TimerHoraPCTick(kTen, false, false, offline, false);
    EXPECT_EQ(offline, 0);
    EXPECT_EQ(t.printer, "----");
}

// Port type 0 shows 38400 alone for both models tried. On port type 1 the model decides:
// ModelTR30M gets the five lower speeds, ModelTR10USB the two highest.
TEST(SpeedMenu, VisibleItemsByPortTypeAndModel) {
    using V = std::array<bool, 6>;  // 9600 19200 38400 57600 115200 230400
    struct Case {
        int portType;
        int model;
        V visible;
    } cases[] = {
        {1, ModelTR30M, {true, true, true, true, true, false}},
        {1, ModelTR10USB, {false, false, false, false, true, true}},
        {2, ModelVEGA1, {false, false, false, false, true, true}},
        {0, ModelTR10, {false, false, true, false, false, false}},
        {0, ModelTR10USB, {false, false, true, false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeedMenuVisibility(c.portType, c.model), c.visible)
            << c.portType << "/" << c.model;
    // The visibility flags carry no speed of their own; they match the speeds by position, so the
    // order of this table is part of the contract.
    EXPECT_EQ(kSpeedMenuItems, (std::array<int, 6>{9600, 19200, 38400, 57600, 115200, 230400}));
}

// Only the pair of 38400 and port type 0 is held back; changing either value makes the click send.
TEST(SpeedMenu, On38400TheFiscalPortDoesNothing) {
    EXPECT_FALSE(SpeedClickSends(38400, 0));
    EXPECT_TRUE(SpeedClickSends(38400, 1));
    EXPECT_TRUE(SpeedClickSends(115200, 0));
}

TEST(StatusScreen, LightsFromStatusDigitsAndRegisters) {
    uint8_t nibbles[14] = {};
    nibbles[0] = NibbleValue('B');  // 1011: MIT, MF absent, MFD absent
    auto lit = StatusLights(nibbles, '0', '0');
    for (size_t i = 0; i < kStatusLightCount; ++i)
        EXPECT_EQ(lit[i], i < 3) << kStatusLights[i].label;

    // With every nibble zero, the two character arguments light exactly two lamps, number 12 and
    // the pre-sale one.
    uint8_t zeros[14] = {};
    lit = StatusLights(zeros, '1', '1');
    for (size_t i = 0; i < kStatusLightCount; ++i)
        EXPECT_EQ(lit[i], i == 12 || i == kPreSaleLight) << kStatusLights[i].label;

    // The reverse check: all bits set light every lamp except those two, so neither of them is
    // taken from the nibbles.
    uint8_t all[14];
    std::fill(std::begin(all), std::end(all), 15);
    lit = StatusLights(all, '0', '0');
    for (size_t i = 0; i < kStatusLightCount; ++i)
        EXPECT_EQ(lit[i], i != 12 && i != kPreSaleLight) << kStatusLights[i].label;
}

// The switch alone does not show the pre-sale light: ModelTR10 and ModelTR30M have it on and still
// hide the light, and only ModelVEGA3 shows it here.
TEST(StatusScreen, VisibilityByModelAndPreSaleSwitch) {
    struct Case {
        int model;
        bool mb;
        bool cabinet, battery, preSale;
    } cases[] = {
        {ModelTR20T, false, false, false, false}, {ModelTR10, true, false, false, false},
        {ModelTR30M, true, true, false, false},   {ModelVEGA1, false, true, true, false},
        {ModelVEGA3, true, true, true, true},
    };
    for (const auto& c : cases) {
        const StatusVisibility v = StatusScreenVisibility(c.model, c.mb);
        EXPECT_EQ(v.cabinet, c.cabinet) << c.model;
        EXPECT_EQ(v.battery, c.battery) << c.model;
        EXPECT_EQ(v.preSale, c.preSale) << c.model;
    }
}

TEST(StatusScreen, ReadFromThePrinter) {
    vprinter::PrinterState state;
    state.speed = 9600;
    state.mit = true;
    state.conditions.mfAbsent = true;
    state.conditions.mfdAbsent = true;
    state.transportMode = true;
    state.ownerCnpj = "12.345.678/0001-95";
    test::VirtualPrinter printer(state);
    // Fourteen digits, day first: 31 12 2010 23 59 59 must come out below as "31/12/2010
    // 23:59:59".
    printer.SetRegister(75, "31122010235959");
    printer.SetRegister(26, "000123");
    ResetAppState();
    // The speed must equal state.speed, since the virtual printer answers only at its own line
    // speed.
    ASSERT_EQ(OpenPort(printer.Device(), 9600, false), 0);

    const StatusReading r = ReadStatusScreen();
    // Closed before the assertions, because a failed ASSERT leaves the test at once and would keep
    // the port open for the next one.
    ClosePort();
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.lights[0] && r.lights[1] && r.lights[2]);
    EXPECT_TRUE(r.lights[12]);  // transport mode
    EXPECT_FALSE(r.lights[kPreSaleLight]);
    EXPECT_EQ(r.lastRecordDate, "31/12/2010 23:59:59");
    EXPECT_EQ(r.cnpj, "12.345.678/0001-95");
    EXPECT_EQ(r.lastCoo, "000123");
}

TEST(StatusScreen, NothingReadWithoutAnAnswer) {
    ResetAppState();
    EXPECT_FALSE(ReadStatusScreen().ok);  // no port open
}

TEST(Startup, SettingsDefaultsWrittenWhenMissing) {
    MemorySettings store;
    StartupSettings s = ReadStartupSettings(store);
    EXPECT_FALSE(s.daylightSaving);
    EXPECT_EQ(s.state, -1);
    EXPECT_EQ(store.ReadInt("HorarioVerao"), 0);
    EXPECT_EQ(store.ReadInt("Estado"), -1);

    // Values already stored must win over the defaults that the first read wrote.
    store.WriteInt("HorarioVerao", 1);
    store.WriteInt("Estado", 24);
    s = ReadStartupSettings(store);
    EXPECT_TRUE(s.daylightSaving);
    EXPECT_EQ(s.state, 24);
}

TEST(Startup, ApplicationFolderFallsBackToUserDataFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time out of each other's folders.
    const fs::path base = fs::temp_directory_path() / ("orbidex-app-" + std::to_string(::getpid()));
    fs::create_directories(base / "bin");
    EXPECT_EQ(ResolveApplicationFolder((base / "bin").string()), (base / "bin").string() + "/");

    ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    const std::string folder = ResolveApplicationFolder((base / "missing").string());
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(folder, (base / "data" / "orbidex").string() + "/");
    CreateWorkingFolders(folder);
    // The name is appended directly, which works because the resolved folder ends with a slash.
    for (const char* name : kWorkingFolders) EXPECT_TRUE(fs::is_directory(folder + name)) << name;
    fs::remove_all(base);
}

// Installed (desktop entry in ../share/applications), a writable bin/ is still not the place
// for the user's files.
TEST(Startup, InstalledCopyUsesUserDataFolder) {
    namespace fs = std::filesystem;
    const fs::path base =
        fs::temp_directory_path() / ("orbidex-installed-" + std::to_string(::getpid()));
    fs::create_directories(base / "usr" / "bin");
    fs::create_directories(base / "usr" / "share" / "applications");
    // Both folders exist by now, so it is the desktop entry alone that turns the answer to true
    // below.
    EXPECT_FALSE(IsInstalledCopy((base / "usr" / "bin").string()));
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // next check.
    std::ofstream(base / "usr" / "share" / "applications" / "orbidex.desktop") << "[Desktop Entry]\n";
    EXPECT_TRUE(IsInstalledCopy((base / "usr" / "bin").string()));

    ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    const std::string folder = ResolveApplicationFolder((base / "usr" / "bin").string());
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(folder, (base / "data" / "orbidex").string() + "/");
    // Nothing else in this test creates the folder, so resolving it must do so.
    EXPECT_TRUE(fs::is_directory(folder));
    fs::remove_all(base);
}
