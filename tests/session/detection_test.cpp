// Detection and the connection watch against virtual printers and silent lines on ptys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "link/error_report.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/job_queue.h"
#include "platform/settings.h"
#include "session/detection.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "support/device_holder.h"
#include "support/pty_peer.h"
#include "support/virtual_printer.h"
#include "support/wait_until.h"

using namespace orbidex;

namespace {

// Keeps everything the detection reports, for any thread.
class RecordingObserver : public DetectionObserver {
  public:
    void ApplyIndicators(const Indicators& indicators) override {
        std::lock_guard lock(mutex_);
        indicators_.push_back(indicators);
    }
    void SetConnectionLabel(ConnectionLabel label, const std::string& text) override {
        std::lock_guard lock(mutex_);
        labels_[static_cast<int>(label)] = text;
    }
    void SetModelCombo(const std::vector<std::string>& items, int selected, bool enabled) override {
        std::lock_guard lock(mutex_);
        comboItems_ = items;
        comboSelected_ = selected;
        comboEnabled_ = enabled;
    }
    void SetChequeControls(bool enabled) override {
        std::lock_guard lock(mutex_);
        cheques_ = enabled;
    }

    Indicators Last() const {
        std::lock_guard lock(mutex_);
        return indicators_.empty() ? Indicators{} : indicators_.back();
    }
    // The status bar as the window would show it: the last text applied with the flag on.
    std::string StatusBar() const {
        std::lock_guard lock(mutex_);
        std::string text;
        for (const auto& i : indicators_)
            if (i.textFlag) text = i.statusText;
        return text;
    }
    std::string Label(ConnectionLabel label) const {
        std::lock_guard lock(mutex_);
        return labels_[static_cast<int>(label)];
    }
    std::vector<std::string> ComboItems() const {
        std::lock_guard lock(mutex_);
        return comboItems_;
    }
    bool ComboEnabled() const {
        std::lock_guard lock(mutex_);
        return comboEnabled_;
    }
    bool Cheques() const {
        std::lock_guard lock(mutex_);
        return cheques_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Indicators> indicators_;
    std::string labels_[3];
    std::vector<std::string> comboItems_;
    int comboSelected_ = -1;
    bool comboEnabled_ = false;
    bool cheques_ = false;
};

vprinter::PrinterState Printer(int model, int speed) {
    vprinter::PrinterState state;
    state.model = model;
    state.speed = speed;
    return state;
}

class Detection : public ::testing::Test {
  protected:
    void SetUp() override { ResetAppState(); }
    void TearDown() override {
        ClosePort();
        ::unsetenv("ORBIDEX_PORTS");
        ResetAppState();
    }
    static void MapPorts(const std::string& mapping) {
        ::setenv("ORBIDEX_PORTS", mapping.c_str(), 1);
    }

    RecordingObserver observer;
    std::atomic<bool> stop{false};
};

// Detection that remembers where the printer was, in settings of its own, for one test.
struct RememberedPrinter {
    MemorySettings settings;
    RememberedPrinter() {
        SetSettings(&settings);
        SetRememberLastPrinter(true);
    }
    ~RememberedPrinter() {
        SetRememberLastPrinter(false);
        SetSettings(nullptr);
    }
};

std::vector<int> AllSpeeds() {
    return {kDetectionSpeeds.begin(), kDetectionSpeeds.end()};
}

}  // namespace

TEST_F(Detection, FindsPrinterOnSecondPortAt19200AfterTheListedSpeeds) {
    test::PtyPeer silent;
    test::VirtualPrinter printer(Printer(ModelTR30M, 19200));
    MapPorts("COM1=" + silent.SlavePath() + ";COM2=" + printer.Device());

    ASSERT_EQ(DetectPrinter(observer, stop), 0);

    // The silent port was asked once at each of the six speeds.
    const std::vector<test::Bytes> asked = silent.Frames();
    ASSERT_EQ(asked.size(), 6u);
    for (const auto& frame : asked)
        EXPECT_EQ(frame, (test::Bytes{0x1C, 0x52, 0xC8, 0x30, 0x38, 0x32, 0xBC}));
    EXPECT_EQ(App().PrinterModel, ModelTR30M);
    const PrinterIdentity id = App().Identity();
    EXPECT_EQ(id.portName, "COM2");
    EXPECT_EQ(id.speed, 19200);
    EXPECT_EQ(id.modelIdentifier, "010061");
    EXPECT_EQ(id.firmwareText, "01.04.00");
    EXPECT_EQ(App().FirmwareVersion, 10400);
    EXPECT_EQ(id.printerNumber, "001");
    EXPECT_EQ(id.PrinterSerial.size(), 21u);
    EXPECT_TRUE(App().TransportFeatures);
    EXPECT_TRUE(IsPortOpen());
    EXPECT_EQ(observer.Label(ConnectionLabel::Port), "COM2");
    EXPECT_EQ(observer.Label(ConnectionLabel::Speed), "19200");
    EXPECT_EQ(observer.Label(ConnectionLabel::PortType), "Porta Fisco");
    EXPECT_EQ(observer.ComboItems(), std::vector<std::string>{"TR-30 M"});
    EXPECT_FALSE(observer.ComboEnabled());
}

// Where the last printer was found is tried before the scan; a printer that moved is found by
// the scan that follows, and where it is now is kept instead.
TEST_F(Detection, TriesWhereTheLastPrinterWasFoundFirstAndFallsBackToTheScan) {
    RememberedPrinter memory;
    MemorySettings& settings = memory.settings;
    test::PtyPeer silent;
    test::VirtualPrinter printer(Printer(ModelTR30M, 19200));
    MapPorts("COM1=" + silent.SlavePath() + ";COM2=" + printer.Device());

    ASSERT_EQ(DetectPrinter(observer, stop), 0);
    EXPECT_EQ(silent.Frames().size(), 6u);
    EXPECT_EQ(settings.ReadInt(kLastPortSetting), 2);
    EXPECT_EQ(settings.ReadInt(kLastSpeedSetting), 19200);

    // Found again in one model request: the silent port is not asked.
    ClosePort();
    ASSERT_EQ(DetectPrinter(observer, stop), 0);
    EXPECT_EQ(silent.Frames().size(), 6u);
    EXPECT_EQ(App().Identity().portName, "COM2");

    // Moved: the printer is now on COM1, the remembered COM2 is the silent line. COM2 at
    // 19200 is asked once, then the scan finds the printer on COM1 at 19200 (the fifth speed).
    ClosePort();
    MapPorts("COM1=" + printer.Device() + ";COM2=" + silent.SlavePath());
    ASSERT_EQ(DetectPrinter(observer, stop), 0);
    EXPECT_EQ(silent.Frames().size(), 7u);
    EXPECT_EQ(App().Identity().portName, "COM1");
    EXPECT_EQ(settings.ReadInt(kLastPortSetting), 1);
    EXPECT_EQ(settings.ReadInt(kLastSpeedSetting), 19200);

    // Gone altogether: the remembered port no longer exists; the scan still runs.
    ClosePort();
    MapPorts("COM1=" + printer.Device());
    settings.WriteInt(kLastPortSetting, 5);
    ASSERT_EQ(DetectPrinter(observer, stop), 0);
    EXPECT_EQ(App().Identity().portName, "COM1");
}

// A printer that moved keeps its speed: that speed is asked on every port before the others.
TEST_F(Detection, AMovedPrinterIsLookedForAtItsLastSpeedFirst) {
    RememberedPrinter memory;
    MemorySettings& settings = memory.settings;
    settings.WriteInt(kLastPortSetting, 2);
    settings.WriteInt(kLastSpeedSetting, 19200);
    test::PtyPeer first, remembered;
    test::VirtualPrinter printer(Printer(ModelTR30M, 19200));
    MapPorts("COM1=" + first.SlavePath() + ";COM2=" + remembered.SlavePath() +
             ";COM3=" + printer.Device());

    ASSERT_EQ(DetectPrinter(observer, stop), 0);
    EXPECT_EQ(App().Identity().portName, "COM3");
    // COM2 at 19200, COM1 at 19200, then the printer: each silent line was asked once.
    EXPECT_EQ(remembered.Frames().size(), 1u);
    EXPECT_EQ(first.Frames().size(), 1u);
    EXPECT_EQ(settings.ReadInt(kLastPortSetting), 3);

    // Its speed changed too: the last speed everywhere, then the scan's order for the rest.
    ClosePort();
    settings.WriteInt(kLastSpeedSetting, 9600);
    ASSERT_EQ(DetectPrinter(observer, stop), 0);
    EXPECT_EQ(App().Identity().portName, "COM3");
    EXPECT_EQ(App().Identity().speed, 19200);
    EXPECT_EQ(first.Frames().size(), 1u + 6u);  // 9600, then its five other speeds
    EXPECT_EQ(settings.ReadInt(kLastSpeedSetting), 19200);
}

TEST_F(Detection, UnknownIdentifierIsSkippedAndTheScanGoesOn) {
    test::VirtualPrinter stranger(Printer(ModelTR30M, 9600));
    stranger.SetRegister(82, "010099");
    test::VirtualPrinter printer(Printer(ModelTR20T, 9600));
    MapPorts("COM1=" + stranger.Device() + ";COM2=" + printer.Device());

    ASSERT_EQ(DetectPrinter(observer, stop), 0);
    EXPECT_EQ(App().PrinterModel, ModelTR20T);
    EXPECT_EQ(App().Identity().portName, "COM2");
    EXPECT_TRUE(observer.Cheques());  // TR-20T has the cheque unit
}

TEST_F(Detection, PortThatCannotBeOpenedIsSkipped) {
    test::VirtualPrinter printer(Printer(ModelTR10, 9600));
    MapPorts("COM2=" + printer.Device());
    // COM1 is listed but gone by the time the scan reaches it.
    ASSERT_EQ(DetectPrinterOn(observer, stop, {"COM1", "COM2"}, AllSpeeds()), 0);
    EXPECT_EQ(App().Identity().portName, "COM2");
}

TEST_F(Detection, PortRegisterCodingPerModel) {
    struct Case {
        int model;
        const char* register144;
        int portType;
        const char* label;
    } cases[] = {
        {ModelVEGA1, "2", 2, "Porta Usuário (USB)"},
        {ModelTR10, "1", 0, "Porta Fisco"},
    };
    for (const auto& c : cases) {
        test::VirtualPrinter printer(Printer(c.model, 9600));
        printer.SetRegister(144, c.register144);
        MapPorts("COM1=" + printer.Device());
        ASSERT_EQ(DetectPrinter(observer, stop), 0) << c.model;
        EXPECT_EQ(App().Identity().portType, c.portType) << c.model;
        EXPECT_EQ(App().Identity().portLabel, c.label) << c.model;
        EXPECT_EQ(observer.Label(ConnectionLabel::PortType), c.label) << c.model;
        ClosePort();
    }
}

TEST_F(Detection, OfflineModeWhenNothingAnswers) {
    test::PtyPeer silent;
    MapPorts("COM1=" + silent.SlavePath());
    ThreadTestaImpr thread(observer);
    thread.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return observer.ComboEnabled(); }, 10000));

    EXPECT_EQ(observer.ComboItems(), OfflineModelItems());
    EXPECT_EQ(OfflineModelItems(),
              (std::vector<std::string>{"MODELO...", "TR-10", "TR-20T", "TR-30 L", "TR-30 H",
                                        "TR-30 M", "VEGA 1", "VEGA 2"}));
    ASSERT_TRUE(test::WaitUntil([&] { return observer.StatusBar() == " MODO OFFLINE "; }));
    const Indicators last = observer.Last();
    EXPECT_EQ(last.light, LightRed);
    EXPECT_TRUE(last.searchEnabled);
    EXPECT_EQ(observer.Label(ConnectionLabel::Port), "");
    EXPECT_EQ(App().PrinterModel, ModelNone);
    EXPECT_FALSE(App().connected);
    EXPECT_EQ(thread.FailedScans(), 1);
}

// A port another program holds (its lock on the device, TIOCEXCL, which root would pass, or
// a plain open) is named in the status bar after " MODO OFFLINE ", and "Não existe
// impressora!" says why and, where it can be known, which program holds it.
TEST_F(Detection, APortHeldByAnotherProgramIsNamedAsBusy) {
    using Hold = test::DeviceHolder::Hold;
    struct Case {
        const char* name;
        std::optional<Hold> other;  // held by another process; none: by this one, with flock
    } cases[] = {{"flock", std::nullopt}, {"plain", Hold::Plain}, {"TIOCEXCL", Hold::Exclusive}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::VirtualPrinter printer;
        int holder = -1;
        std::unique_ptr<test::DeviceHolder> other;
        if (c.other) {
            other = std::make_unique<test::DeviceHolder>(printer.Device(), *c.other);
            ASSERT_TRUE(other->Holding());
        } else {
            holder = ::open(printer.Device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        MapPorts("COM1=" + printer.Device());
        RecordingObserver seen;
        ThreadTestaImpr thread(seen);
        thread.Start();
        const std::string busy = " MODO OFFLINE - PORTA OCUPADA POR OUTRO PROGRAMA: COM1 ";
        const bool named =
            test::WaitUntil([&] { return seen.StatusBar() == busy; }, 10000);
        thread.Terminate();
        thread.WaitFor();
        const std::string noPrinter = NoPrinterText();
        if (holder >= 0) ::close(holder);
        EXPECT_TRUE(named) << seen.StatusBar();
        EXPECT_FALSE(App().connected);
        EXPECT_NE(noPrinter.find("ocupada por outro programa: COM1 (" + printer.Device()),
                  std::string::npos)
            << noPrinter;
        if (other)
            EXPECT_NE(noPrinter.find("pid " + std::to_string(other->Pid()) + ")"),
                      std::string::npos)
                << noPrinter;
    }
}

TEST(ManualModelChoice, SetsModelStatusTextAndChequeButton) {
    struct Case {
        const char* text;
        int model;
        const char* status;
        bool cheques;
    } cases[] = {
        {"TR-20T", ModelTR20T, "  TR-20T  (MODO OFFLINE)", true},
        {"VEGA 1", ModelVEGA1, "  VEGA 1  (MODO OFFLINE)", false},
        {"MODELO...", ModelNone, " MODO OFFLINE", true},  // 0 leaves the button alone
    };
    for (const auto& c : cases) {
        bool cheques = true;
        EXPECT_EQ(ChooseModelOffline(c.text, &cheques), c.status);
        EXPECT_EQ(App().PrinterModel, c.model) << c.text;
        EXPECT_EQ(cheques, c.cheques) << c.text;
        EXPECT_FALSE(App().connected);
    }
    ResetAppState();
}

TEST_F(Detection, LostWhenSwitchedOffAndFoundAgainWhenSwitchedOn) {
    const std::string link =
        std::filesystem::temp_directory_path() / ("orbidex-detect-" + std::to_string(::getpid()));
    vprinter::PtyOptions options = test::VirtualPrinter::NoPacing();
    options.linkPath = link;
    test::VirtualPrinter printer(Printer(ModelTR30M, 9600), options);
    MapPorts("COM1=" + link);

    ThreadTestaImpr thread(observer);
    thread.Start();
    auto green = [&] { return observer.Last().light == LightGreen && App().connected; };
    ASSERT_TRUE(test::WaitUntil(green, 30000));
    const PrinterIdentity id = App().Identity();
    EXPECT_EQ(observer.StatusBar(),
              " Núm. Série: " + id.PrinterSerial + "    SB: V.01.04.00    Núm. ECF: 001");
    App().MacroState = MacroPhase::Recording;  // recording a macro
    App().ProgrammingCached = true;

    printer.SwitchOff();
    ASSERT_TRUE(test::WaitUntil([&] { return observer.Last().light == LightRed; }, 10000));
    EXPECT_EQ(observer.StatusBar(),
              std::string(" Núm. Série: ????????") + "   IMPRESSORA NÃO RESPONDE: procurando... ");
    EXPECT_TRUE(observer.Last().lost);
    // Still "connected" to the port it was on, but no action may take it for an answer.
    EXPECT_TRUE(App().connected);
    EXPECT_FALSE(PrinterAnswering());
    EXPECT_NE(NoPrinterText().find("parou de responder"), std::string::npos);
    EXPECT_EQ(App().PrinterSerial(), "????????");
    EXPECT_EQ(App().MacroState, MacroPhase::Idle);
    EXPECT_EQ(App().MacroStateSaved, MacroPhase::Recording);
    EXPECT_FALSE(App().ProgrammingCached);

    printer.SwitchOn();
    ASSERT_TRUE(test::WaitUntil(green, 10000));
    EXPECT_FALSE(observer.Last().lost);
    EXPECT_TRUE(PrinterAnswering());
    EXPECT_EQ(App().MacroState, MacroPhase::Recording);
    EXPECT_EQ(App().PrinterSerial(), id.PrinterSerial);
    thread.Terminate();
    thread.WaitFor();
    std::filesystem::remove(link);
}

// Off-line, the thread goes on looking, quietly (the off-line bar and the model choice stay as
// they are), never while printer work runs, and finds a printer switched on by itself.
TEST_F(Detection, OffLineKeepsLookingQuietlyAndFindsAPrinterSwitchedOn) {
    const std::string link = std::filesystem::temp_directory_path() /
                             ("orbidex-offline-" + std::to_string(::getpid()));
    vprinter::PtyOptions options = test::VirtualPrinter::NoPacing();
    options.linkPath = link;
    test::VirtualPrinter printer(Printer(ModelTR30M, 57600), options);
    printer.SwitchOff();
    MapPorts("COM1=" + link);

    ThreadTestaImpr thread(observer, 200);
    thread.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return observer.StatusBar() == " MODO OFFLINE "; }, 30000));
    const uint64_t quiet = thread.LookNow();
    ASSERT_TRUE(test::WaitUntil([&] { return thread.LooksDone() >= quiet; }, 10000));
    EXPECT_EQ(observer.StatusBar(), " MODO OFFLINE ");
    EXPECT_EQ(observer.ComboItems(), OfflineModelItems());
    EXPECT_TRUE(observer.ComboEnabled());

    // A job holds the line: the printer switched on meanwhile is not looked for.
    std::atomic<bool> release{false};
    PrinterJobs().Post([&] {
        while (!release) SleepMs(5);
    });
    printer.SwitchOn();
    const uint64_t during = thread.LookNow();
    ASSERT_TRUE(test::WaitUntil([&] { return thread.LooksDone() >= during; }, 10000));
    EXPECT_FALSE(App().connected);
    EXPECT_EQ(observer.StatusBar(), " MODO OFFLINE ");
    release = true;
    ASSERT_TRUE(PrinterJobs().WaitIdle(5000));

    auto found = [&] { return observer.Last().light == LightGreen && App().connected; };
    ASSERT_TRUE(test::WaitUntil(found, 10000));
    EXPECT_EQ(observer.Label(ConnectionLabel::Port), "COM1");
    EXPECT_EQ(observer.Label(ConnectionLabel::Speed), "57600");
    EXPECT_EQ(observer.ComboItems(), std::vector<std::string>{"TR-30 M"});
    EXPECT_NE(observer.StatusBar().find(" Núm. Série: VP"), std::string::npos) << observer.StatusBar();
    EXPECT_EQ(thread.FailedScans(), 0);
    thread.Terminate();
    thread.WaitFor();
    std::filesystem::remove(link);
}

TEST_F(Detection, PrinterStillSendingAReadingIsBusyNotAbsent) {
    // Whatever is asked, the line carries the rest of an abandoned download.
    test::PtyPeer streaming;
    streaming.SetResponder([](const test::Bytes&) {
        test::Reply reply;
        for (int i = 0; i < 6; ++i) reply.push_back({test::Bytes(200, 'x'), i == 0 ? 0 : 60});
        return reply;
    });
    MapPorts("COM1=" + streaming.SlavePath());
    DetectionNotes notes;
    EXPECT_EQ(DetectPrinterOn(observer, stop, {"COM1"}, {9600}, &notes), 1);
    EXPECT_TRUE(notes.heardStream);
    EXPECT_EQ(notes.streamPort, "COM1");

    // A silent line is not a busy one.
    test::PtyPeer silent;
    MapPorts("COM1=" + silent.SlavePath());
    EXPECT_EQ(DetectPrinterOn(observer, stop, {"COM1"}, {9600}, &notes), 1);
    EXPECT_FALSE(notes.heardStream);
}

// A reply to the model request that comes in pieces (a slow line) or late through a
// buffering USB adapter is still the printer's: found, with its whole identity.
TEST_F(Detection, FindsThePrinterBehindASlowLineOrABufferingAdapter) {
    struct Case {
        const char* name;
        std::function<void(vprinter::Faults&)> fault;
    } cases[] = {
        {"split 4:50",
         [](vprinter::Faults& f) {
             f.splitPieces = 4;
             f.splitPauseMs = 50;
         }},
        {"adapter 150", [](vprinter::Faults& f) { f.adapterHoldMs = 150; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::VirtualPrinter printer(Printer(ModelTR30M, 9600));
        printer.Faults(c.fault);
        MapPorts("COM1=" + printer.Device());
        DetectionNotes notes;
        ASSERT_EQ(DetectPrinterOn(observer, stop, {"COM1"}, {9600}, &notes), 0);
        EXPECT_TRUE(notes.failures.empty()) << notes.failures.front();
        const PrinterIdentity id = App().Identity();
        EXPECT_EQ(id.modelIdentifier, "010061");
        EXPECT_EQ(id.PrinterSerial, "VP0100610000000000001");
        EXPECT_EQ(id.firmwareText, "01.04.00");
        EXPECT_EQ(id.portLabel, "Porta Fisco");
        ClosePort();
    }
}

// A model reply held back past the scan's short wait (a USB adapter that holds replies)
// arrives after the scan has moved to the next speed: it is no answer at that speed. The
// printer is found at its own speed, with its whole identity, by the window's scan.
TEST_F(Detection, AReplyHeldBackIsNotTakenForTheNextSpeed) {
    struct Case {
        int speed;
        uint32_t holdMs;
    } cases[] = {{115200, 400}, {9600, 400}, {57600, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + " adapter " + std::to_string(c.holdMs));
        test::VirtualPrinter printer(Printer(ModelTR30M, c.speed));
        printer.Adapter(c.holdMs);
        MapPorts("COM1=" + printer.Device());
        DetectionNotes notes;
        ASSERT_EQ(DetectPrinter(observer, stop, &notes), 0);
        EXPECT_TRUE(notes.failures.empty()) << notes.failures.front();
        const PrinterIdentity id = App().Identity();
        EXPECT_EQ(id.speed, c.speed);
        EXPECT_EQ(observer.Label(ConnectionLabel::Speed), std::to_string(c.speed));
        EXPECT_EQ(id.PrinterSerial, "VP0100610000000000001");
        EXPECT_EQ(id.printerNumber, "001");
        EXPECT_EQ(id.portLabel, "Porta Fisco");
        ClosePort();
    }
}

// An identity read that failed is no value: no port label nor port type from a failed "144",
// the unknown serial for a failed "078".
TEST_F(Detection, AFailedIdentityReadLeavesItsFieldUnknown) {
    using Kind = vprinter::Faults::FailKind;
    struct Case {
        uint64_t k;  // 1 "082", 2 "078", 3 "083", 4 "107", 5 "144"
        Kind kind;
    } cases[] = {{5, Kind::Error}, {5, Kind::Silence}, {2, Kind::Error}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + (c.kind == Kind::Error ? " error" : " silent"));
        test::VirtualPrinter printer(Printer(ModelTR30L, 9600));
        MapPorts("COM1=" + printer.Device());
        PrinterIdentity before = App().Identity();
        before.portType = 2;
        before.portLabel = "Porta Usuário (USB)";
        App().SetIdentity(before);
        printer.FailAt(c.k, c.kind);
        ASSERT_EQ(DetectPrinterOn(observer, stop, {"COM1"}, {9600}), 0);
        const PrinterIdentity id = App().Identity();
        if (c.k == 5) {
            EXPECT_EQ(id.portType, 2);
            EXPECT_EQ(id.portLabel, "");
            EXPECT_EQ(observer.Label(ConnectionLabel::PortType), "");
            EXPECT_EQ(id.PrinterSerial, "VP0100590000000000001");
        } else {
            EXPECT_EQ(id.PrinterSerial, "????????");
            EXPECT_EQ(id.portLabel, "Porta Fisco");
        }
        ClosePort();
    }
}
