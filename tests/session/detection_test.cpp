// Detection and the connection watch against virtual printers and silent lines on ptys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "session/detection.h"
#include "link/port.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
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
    ASSERT_TRUE(test::WaitUntil(green, 10000));
    const PrinterIdentity id = App().Identity();
    EXPECT_EQ(observer.StatusBar(),
              " Núm. Série: " + id.PrinterSerial + "    SB: V.01.04.00    Núm. ECF: 001");
    App().MacroState = 1;  // recording a macro
    App().ProgrammingCached = true;

    printer.SwitchOff();
    ASSERT_TRUE(test::WaitUntil([&] { return observer.Last().light == LightRed; }, 10000));
    EXPECT_EQ(observer.StatusBar(), " Núm. Série: ????????");
    EXPECT_EQ(App().PrinterSerial(), "????????");
    EXPECT_EQ(App().MacroState, 0);
    EXPECT_EQ(App().MacroStateSaved, 1);
    EXPECT_FALSE(App().ProgrammingCached);

    printer.SwitchOn();
    ASSERT_TRUE(test::WaitUntil(green, 10000));
    EXPECT_EQ(App().MacroState, 1);
    EXPECT_EQ(App().PrinterSerial(), id.PrinterSerial);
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
