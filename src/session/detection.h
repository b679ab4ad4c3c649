#pragma once
// Printer detection and the connection watch. The logic runs here, on the detection thread;
// the main window only displays what it is told through DetectionObserver.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orbidex {

// Detection speeds, in the order tried.
constexpr std::array<int, 6> kDetectionSpeeds = {9600, 38400, 57600, 115200, 19200, 230400};

enum LightState : int { LightRed = 0, LightYellow = 1, LightGreen = 2 };

// What the indicator update applies: the light, the status-bar text when textFlag is set,
// and the search button.
struct Indicators {
    int light = LightRed;
    bool textFlag = false;
    std::string statusText;
    bool searchEnabled = false;
    // The printer that was found stopped answering (its port and speed are only where it was).
    bool lost = false;
};

enum class ConnectionLabel { Port, Speed, PortType };  // lbPorta, lbSpeed, lbTipoPorta

// Called on the detection thread (and by the manual model choice on the caller's thread).
// Implementations must not block on the thread that joins the detection thread.
class DetectionObserver {
  public:
    virtual ~DetectionObserver() = default;
    virtual void ApplyIndicators(const Indicators& indicators) = 0;
    virtual void SetConnectionLabel(ConnectionLabel label, const std::string& text) = 0;
    // cbModelo: its items, the selected index and whether the operator may choose.
    virtual void SetModelCombo(const std::vector<std::string>& items, int selected,
                               bool enabled) = 0;
    // The cheque-related controls (btCheques and the other screens' cheque controls).
    virtual void SetChequeControls(bool enabled) = 0;
};

// Status texts of the status bar.
std::string SerialStatusText(const std::string& serial);  // " Núm. Série: " + serial
std::string ConnectedStatusText(const std::string& serial, const std::string& firmwareText,
                                const std::string& printerNumber);
extern const char* const kOfflineStatusText;  // " MODO OFFLINE "
std::string DestroyedStatusText();            // " Núm. Série ECF: ????????"

// The items of cbModelo in off-line mode; the first selects nothing.
const std::vector<std::string>& OfflineModelItems();

// cbModeloChange: sets PrinterModel from the combo text (0 when none matches), and returns the
// status-bar text; `chequeEnabled` gets whether btCheques is enabled (untouched for 0).
std::string ChooseModelOffline(const std::string& comboText, bool* chequeEnabled);

// The identity registers decoded ("083" as text and number).
std::string FirmwareText(const std::string& register083);  // "010400" -> "01.04.00"
int FirmwareNumber(const std::string& register083);        // "010400" -> 10400

// What a scan noticed besides the printer it found.
struct DetectionNotes {
    // Identity reads ("078", "083", "107", "144") that got no answer or an error: the printer
    // counts as found but its identity is incomplete ("registrador 078: sem resposta").
    std::vector<std::string> failures;
    // A port answered the model request with a stream: a printer still sending an earlier
    // reading (it answers nothing else until it has finished).
    bool heardStream = false;
    std::string streamPort;
    // Ports left out of the scan because another program holds them (DetectPrinter only).
    std::vector<std::string> busyPorts;
};

// Scans the ports; 0 when a printer was identified (the port stays open and AppState holds its
// identity), 1 otherwise. A port that cannot be opened is skipped. `stop` ends the scan early.
int DetectPrinter(DetectionObserver& observer, const std::atomic<bool>& stop,
                  DetectionNotes* notes = nullptr);
// The same scan over the given ports and speeds only (orbidexctl's --port and --speed).
int DetectPrinterOn(DetectionObserver& observer, const std::atomic<bool>& stop,
                    const std::vector<std::string>& ports, const std::vector<int>& speeds,
                    DetectionNotes* notes = nullptr);

// Finding the printer in one exchange: with this on, a scan tries the port and speed where the
// last printer was found (settings "UltimaPorta", the COM number, and "UltimaVelocidade") before
// the others, and keeps where it finds one. Off by default (tests); the window and orbidexctl
// turn it on. orbidexctl leaves it off when it is told the port.
void SetRememberLastPrinter(bool on);
constexpr const char* kLastPortSetting = "UltimaPorta";
constexpr const char* kLastSpeedSetting = "UltimaVelocidade";

// The status-bar text when the scan found no printer but heard one busy sending.
extern const char* const kBusySendingStatusText;
// The status-bar text when the scan found no printer and left ports out because another
// program holds them: " PORTA OCUPADA POR OUTRO PROGRAMA: COM2 ".
std::string BusyPortsStatusText(const std::vector<std::string>& ports);

// An observer that shows nothing (command line).
class SilentDetectionObserver : public DetectionObserver {
  public:
    void ApplyIndicators(const Indicators&) override {}
    void SetConnectionLabel(ConnectionLabel, const std::string&) override {}
    void SetModelCombo(const std::vector<std::string>&, int, bool) override {}
    void SetChequeControls(bool) override {}
};

// Added to " Núm. Série: ????????" while a printer that answered has stopped answering.
extern const char* const kLostStatusNote;

// The detection thread: scans, then watches the connection until asked to stop. Without a
// printer (off-line, or one that stopped answering) it keeps looking, cheaply: one quiet pass
// every `lookEveryMs` over the ports no other program holds, stopping at the first printer,
// and none while printer work runs or the watch is suspended.
class ThreadTestaImpr {
  public:
    static constexpr int kLookEveryMs = 5000;
    explicit ThreadTestaImpr(DetectionObserver& observer, int lookEveryMs = kLookEveryMs);
    // Asks the thread to stop, waits for it and puts the "unknown serial" text on the bar.
    ~ThreadTestaImpr();
    ThreadTestaImpr(const ThreadTestaImpr&) = delete;
    ThreadTestaImpr& operator=(const ThreadTestaImpr&) = delete;

    void Start();
    void Terminate() { stop_ = true; }
    void WaitFor();
    bool Terminated() const { return stop_.load(); }

    // While suspended the watch neither polls CTS nor sends a status request.
    void Suspend(bool suspended) { suspended_ = suspended; }
    bool Suspended() const { return suspended_.load(); }

    // Scans that found nothing, since the last success.
    int FailedScans() const { return failedScans_.load(); }

    // Asks for a look now (a screen is about to talk to the printer and none answers); returns
    // the number of the look that answers it: wait until LooksDone() reaches it.
    uint64_t LookNow();
    uint64_t LooksDone() const { return looksDone_.load(); }

  private:
    void Execute();
    void WatchConnection();
    void ScanOnce(bool* leaveLoop);
    void Found();
    void ShowOffline(const DetectionNotes& notes);
    void LookWhileOffline();
    bool LookWhileLost();
    // Waits for the next look: `lookEveryMs_` passed, or LookNow(). False when stopped.
    bool WaitForLook();
    void LookDone();
    bool RequestStatus();  // QueryStatus WaitMedium under the link lock; keeps the nibbles
    bool SleepUnlessStopped(int milliseconds);
    void Apply();

    DetectionObserver& observer_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> suspended_{false};
    std::atomic<int> failedScans_{0};
    const int lookEveryMs_;
    std::atomic<bool> lookNow_{false};
    std::atomic<uint64_t> looksStarted_{0};
    std::atomic<uint64_t> looksDone_{0};
    std::atomic<bool> looking_{false};
    int64_t lastLookMs_ = 0;
    bool offline_ = false;
    bool lost_ = false;
    bool ctsNoted_ = false;
    uint8_t lastStatus_[14] = {};
    Indicators indicators_;
};

}  // namespace orbidex
