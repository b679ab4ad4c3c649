#include "session/detection.h"

#include <algorithm>
#include <cstring>

#include "commands/register_text.h"
#include "commands/registers.h"
#include "link/error_report.h"
#include "link/exchange.h"
#include "link/link_channel.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/job_queue.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {

const char* const kOfflineStatusText = " MODO OFFLINE ";
const char* const kLostStatusNote = "   IMPRESSORA NÃO RESPONDE: procurando... ";
const char* const kBusySendingStatusText =
    " IMPRESSORA OCUPADA ENVIANDO DADOS (aguarde o fim do envio e procure de novo) ";

std::string BusyPortsStatusText(const std::vector<std::string>& ports) {
    std::string names;
    for (const auto& p : ports) names += (names.empty() ? "" : ", ") + p;
    return std::string(ports.size() == 1 ? " PORTA OCUPADA" : " PORTAS OCUPADAS") +
           " POR OUTRO PROGRAMA: " + names + " ";
}

namespace {
// Off-line mode's " MODO OFFLINE ", followed by what the scan heard that explains it.
std::string OfflineStatusText(const DetectionNotes& notes) {
    if (notes.heardStream) return std::string(kOfflineStatusText) + "-" + kBusySendingStatusText;
    if (!notes.busyPorts.empty())
        return std::string(kOfflineStatusText) + "-" + BusyPortsStatusText(notes.busyPorts);
    return kOfflineStatusText;
}
}  // namespace

std::string SerialStatusText(const std::string& serial) {
    return " Núm. Série: " + serial;
}

std::string ConnectedStatusText(const std::string& serial, const std::string& firmwareText,
                                const std::string& printerNumber) {
    return " Núm. Série: " + serial + "    SB: V." + firmwareText +
           "    Núm. ECF: " + printerNumber;
}

std::string DestroyedStatusText() {
    return std::string(" Núm. Série ECF: ") + kUnknownSerial;
}

const std::vector<std::string>& OfflineModelItems() {
    static const std::vector<std::string> items = [] {
        std::vector<std::string> list = {"MODELO..."};
        for (const ModelInfo& m : Models())
            if (m.offeredOffline) list.emplace_back(m.text);
        return list;
    }();
    return items;
}

std::string ChooseModelOffline(const std::string& comboText, bool* chequeEnabled) {
    int model = ModelFromText(comboText);
    App().PrinterModel = model;
    if (model == ModelNone) return " MODO OFFLINE";
    if (chequeEnabled) *chequeEnabled = HasChequeUnit(model);
    return "  " + comboText + "  (MODO OFFLINE)";
}

std::string FirmwareText(const std::string& register083) {
    std::string digits = register083.substr(0, 6);
    digits.resize(6, '0');
    return digits.substr(0, 2) + "." + digits.substr(2, 2) + "." + digits.substr(4, 2);
}

int FirmwareNumber(const std::string& register083) {
    int value = 0;
    for (char c : register083.substr(0, 6)) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

namespace {
std::atomic<bool> gRememberLast{false};

// "COM7" -> 7; 0 for any other name (a device path is not kept).
int ComNumber(const std::string& port) {
    if (port.size() < 4 || port.compare(0, 3, "COM") != 0) return 0;
    int n = 0;
    for (size_t i = 3; i < port.size(); ++i) {
        if (port[i] < '0' || port[i] > '9' || n > 9999) return 0;
        n = n * 10 + (port[i] - '0');
    }
    return n;
}
}  // namespace

void SetRememberLastPrinter(bool on) {
    gRememberLast = on;
}

int DetectPrinter(DetectionObserver& observer, const std::atomic<bool>& stop,
                  DetectionNotes* notes) {
    App().PrinterModel = ModelNone;
    std::vector<std::string> busy;
    ListPorts(&busy);
    const std::vector<std::string> ports = App().PortList;
    const int result =
        DetectPrinterOn(observer, stop, ports,
                        std::vector<int>(kDetectionSpeeds.begin(), kDetectionSpeeds.end()), notes);
    if (notes) notes->busyPorts = std::move(busy);
    return result;
}

namespace {

// Bytes received on the open port that nobody has taken: in the driver, being read, or queued.
bool BytesWaiting() {
    auto channel = CurrentChannel();
    if (!channel) return false;
    auto busy = [&] {
        std::lock_guard lock(channel->mutex);
        return channel->receiving || !channel->chunks.empty();
    };
    return busy() || channel->port->InputWaiting() > 0 || busy();
}

// The model request (register "082"); `stream` tells a reply that is no register answer and
// is followed by more bytes nobody asked for: a printer busy sending a reading. A scan asks
// with the short wait, a patient ask (a printer known to answer late) with the medium one.
std::string ModelRequest(ReplyWait wait, bool* stream) {
    auto lock = LockLink();
    uint16_t n = 0;
    // Six digits: a reply that comes in pieces (a slow line, a buffering adapter) is joined.
    const uint8_t* content = ReadRegister("082", wait, &n, 6);
    std::string id(reinterpret_cast<const char*>(content), n > 5 ? std::min<size_t>(6, n - 5u) : 0);
    *stream = false;
    if (n > 0 && ModelFromIdentifier(id) == ModelNone) {
        uint8_t more[kResponseBufferSize];
        *stream = ReceiveReply(more, WaitShort) > 0;
    }
    return id;
}

// One quiet look over the ports that no other program holds: every speed of each port, the
// last printer's speed first, until a known model answers. Nothing is shown and nothing is
// left open; printer work that starts meanwhile ends the look.
bool ProbePorts(const std::atomic<bool>& stop, std::string* foundPort, int* foundSpeed) {
    ListPorts(nullptr);
    const std::vector<std::string> ports = App().PortList;
    std::vector<int> speeds(kDetectionSpeeds.begin(), kDetectionSpeeds.end());
    if (gRememberLast) {
        if (const auto last = Settings().ReadInt(kLastSpeedSetting)) {
            auto at = std::find(speeds.begin(), speeds.end(), *last);
            if (at != speeds.end()) std::rotate(speeds.begin(), at, at + 1);
        }
    }
    for (const std::string& port : ports) {
        for (int speed : speeds) {
            if (stop || PrinterJobs().Busy()) return false;
            if (OpenPort(port, speed, false) != 0) break;
            PurgePort();
            bool stream = false;
            const int model = ModelFromIdentifier(ModelRequest(WaitShort, &stream));
            ClosePort();
            if (model != ModelNone) {
                *foundPort = port;
                *foundSpeed = speed;
                return true;
            }
            SleepMs(50);
        }
    }
    return false;
}

}  // namespace

int DetectPrinterOn(DetectionObserver& observer, const std::atomic<bool>& stop,
                    const std::vector<std::string>& ports, const std::vector<int>& speeds,
                    DetectionNotes* notes) {
    DetectionNotes localNotes;
    if (!notes) notes = &localNotes;
    *notes = DetectionNotes{};
    AppState& app = App();
    app.PrinterModel = ModelNone;
    observer.SetConnectionLabel(ConnectionLabel::Port, "");
    observer.SetConnectionLabel(ConnectionLabel::Speed, "");
    observer.SetConnectionLabel(ConnectionLabel::PortType, "");
    observer.SetModelCombo({"Detectando..."}, 0, false);
    PrinterIdentity identity = app.Identity();
    identity.modelIdentifier.clear();
    identity.portLabel.clear();
    app.SetIdentity(identity);

    // Every port at every speed, in order; where the last printer was found first, then its
    // speed on the other ports.
    struct Try {
        const std::string* port;
        int speed;
    };
    std::vector<Try> tries;
    for (const std::string& port : ports)
        for (int speed : speeds) tries.push_back({&port, speed});
    if (gRememberLast) {
        const auto lastPort = Settings().ReadInt(kLastPortSetting);
        const auto lastSpeed = Settings().ReadInt(kLastSpeedSetting);
        auto last = std::find_if(tries.begin(), tries.end(), [&](const Try& t) {
            return lastPort && lastSpeed && ComNumber(*t.port) == *lastPort &&
                   t.speed == *lastSpeed;
        });
        if (last != tries.end()) std::rotate(tries.begin(), last, last + 1);
        // A printer that is not where it was has most likely moved to another port (a cable
        // moved, an adapter renamed) at the same speed: that speed is tried on every port
        // before the others.
        if (lastSpeed)
            std::stable_partition(tries.begin() + (last != tries.end() ? 1 : 0), tries.end(),
                                  [&](const Try& t) { return t.speed == *lastSpeed; });
    }

    // A model reply is only the speed's once the printer answers the next read (the serial
    // number) at that speed too: a reply held back past the short wait (a buffering adapter,
    // a slow line) arrives after the scan has moved on and belongs to no one. Such a late
    // answer shows a printer on that port, which is then asked with the medium wait, first at
    // the speeds tried just before the reply came. One port at one speed is asked so at once.
    std::string foundPort;
    int foundSpeed = 0;
    std::vector<std::string>& failures = notes->failures;
    RegisterSequence registers(&failures);
    RegisterOutcome serial;
    const std::string* unopenable = nullptr;
    std::vector<Try> patient;
    bool lateHeard = false;
    auto attempt = [&](const Try& t, ReplyWait wait) {
        const std::string& port = *t.port;
        const int speed = t.speed;
        // A port that cannot be opened (taken, vanished, no rights) is skipped rather than
        // ending the whole scan.
        if (t.port == unopenable) return false;
        if (OpenPort(port, speed, false) != 0) {
            unopenable = t.port;
            return false;
        }
        // Bytes already there on a port just opened at this speed came before it was asked
        // anything: no answer here, but a printer on the port that answered late.
        const bool waiting = BytesWaiting();
        PurgePort();
        bool stream = false;
        std::string id = ModelRequest(wait, &stream);
        if (stream && !notes->heardStream) {
            notes->heardStream = true;
            notes->streamPort = port;
        }
        const int model = ModelFromIdentifier(id);
        bool late = waiting;
        if (model != ModelNone) {
            PurgePort();
            failures.clear();
            registers = RegisterSequence(&failures);
            // The serial number is that next read; any reply, an error too, is the printer's.
            serial = registers.Read("078", 21, WaitMedium);
            if (serial.status != RegisterOutcome::Status::Silent) {
                identity = app.Identity();
                identity.modelIdentifier = id;
                app.SetIdentity(identity);
                app.PrinterModel = model;
                observer.SetModelCombo({std::string(ModelText(model))}, 0, false);
                foundPort = port;
                foundSpeed = speed;
                return true;
            }
            failures.clear();
            late = true;
        }
        // Late: the speeds tried on this port before this one, the latest first, then the
        // others, each asked patiently once the quick scan is over (the first port that
        // answered late only).
        if (late) {
            if (!lateHeard) {
                lateHeard = true;
                std::vector<Try> after;
                bool passed = false;
                for (const Try& other : tries) {
                    if (other.port != t.port) continue;
                    if (other.speed == speed) passed = true;
                    (passed ? after : patient).push_back(other);
                }
                std::reverse(patient.begin(), patient.end());
                patient.insert(patient.end(), after.begin(), after.end());
            }
        }
        ClosePort();
        SleepMs(50);
        return false;
    };
    // Told one port and one speed, the printer is asked patiently at once.
    const ReplyWait scanWait = tries.size() == 1 ? WaitMedium : WaitShort;
    bool found = false;
    for (const Try& t : tries) {
        if (stop) return 1;
        if ((found = attempt(t, scanWait))) break;
    }
    // A printer busy sending a reading answers no one, however patiently asked.
    for (const Try& t : patient) {
        if (found || stop || notes->heardStream) break;
        found = attempt(t, WaitMedium);
    }
    if (!found) return 1;
    if (gRememberLast && ComNumber(foundPort) != 0) {
        // Written only when it changed: a settings file rewritten at every start is noise.
        if (Settings().ReadInt(kLastPortSetting) != ComNumber(foundPort))
            Settings().WriteInt(kLastPortSetting, ComNumber(foundPort));
        if (Settings().ReadInt(kLastSpeedSetting) != foundSpeed)
            Settings().WriteInt(kLastSpeedSetting, foundSpeed);
    }

    const int model = app.PrinterModel;
    observer.SetConnectionLabel(ConnectionLabel::Port, foundPort);
    observer.SetConnectionLabel(ConnectionLabel::Speed, std::to_string(foundSpeed));
    if (!stop) observer.SetChequeControls(HasChequeUnit(model));

    // A read that failed leaves its field empty: neither the time-out filler nor an error
    // reply is an identity.
    auto read = [&](const char* number, size_t length) {
        return registers.Read(number, length).Text();
    };
    identity = app.Identity();
    identity.PrinterSerial = serial.Text();
    if (identity.PrinterSerial.empty()) identity.PrinterSerial = kUnknownSerial;
    std::string version = read("083", 6);
    identity.firmwareText = version.empty() ? std::string() : FirmwareText(version);
    app.FirmwareVersion = FirmwareNumber(version);
    identity.printerNumber = read("107", 3);
    identity.portName = foundPort;
    identity.speed = foundSpeed;
    app.SetIdentity(identity);
    app.TransportFeatures = true;

    // A read that failed is no port value: the label stays empty, the port type as it was.
    std::string port = read("144", 1);
    if (port.empty()) return 0;
    auto coding = DecodePortRegister(model, port[0]);
    if (!coding) return 0;
    identity = app.Identity();
    identity.portType = coding->portType;
    identity.portLabel = coding->label;
    app.SetIdentity(identity);
    observer.SetConnectionLabel(ConnectionLabel::PortType, coding->label);
    return 0;
}

ThreadTestaImpr::ThreadTestaImpr(DetectionObserver& observer, int lookEveryMs)
    : observer_(observer), lookEveryMs_(lookEveryMs) {}

uint64_t ThreadTestaImpr::LookNow() {
    lookNow_ = true;
    return looksStarted_.load() + 1;
}

void ThreadTestaImpr::LookDone() {
    lastLookMs_ = static_cast<int64_t>(TickMs());
    looksDone_ = looksStarted_.load();
}

bool ThreadTestaImpr::WaitForLook() {
    while (!stop_) {
        if (lookNow_ || static_cast<int64_t>(TickMs()) - lastLookMs_ >= lookEveryMs_) return true;
        SleepMs(20);
    }
    return false;
}

ThreadTestaImpr::~ThreadTestaImpr() {
    Terminate();
    WaitFor();
    SetPrinterLost(false);  // no watch, no word on the printer
    PrinterIdentity identity = App().Identity();
    identity.PrinterSerial = kUnknownSerial;
    App().SetIdentity(identity);
    Indicators bar = indicators_;
    bar.textFlag = true;
    bar.statusText = DestroyedStatusText();
    observer_.ApplyIndicators(bar);
}

void ThreadTestaImpr::Start() {
    stop_ = false;
    thread_ = std::thread([this] { Execute(); });
}

void ThreadTestaImpr::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

bool ThreadTestaImpr::SleepUnlessStopped(int milliseconds) {
    for (int waited = 0; waited < milliseconds && !stop_; waited += 10) SleepMs(10);
    return !stop_;
}

void ThreadTestaImpr::Apply() {
    observer_.ApplyIndicators(indicators_);
}

bool ThreadTestaImpr::RequestStatus() {
    auto lock = LockLink();
    uint8_t nibbles[14];
    if (!QueryStatus(nibbles, WaitMedium)) return false;
    std::memcpy(lastStatus_, nibbles, sizeof lastStatus_);
    return true;
}

namespace {

void SetUnknownSerial() {
    PrinterIdentity identity = App().Identity();
    identity.PrinterSerial = kUnknownSerial;
    App().SetIdentity(identity);
}

}  // namespace

void ThreadTestaImpr::WatchConnection() {
    AppState& app = App();
    // The CTS state is noted when the printer is found and after each change, so that a
    // change between two rounds is not missed.
    bool cameBack = false;
    while (!stop_) {
        if (!suspended_) {
            const bool cts = IsCtsOn();
            if (cts != ctsNoted_) {
                ctsNoted_ = cts;
                break;
            }
            // A line without modem lines cannot raise CTS again: its device coming back is
            // the sign, and the answer can only come on a port opened anew.
            cameBack = PortCameBack();
            if (cameBack) break;
        }
        // Nor does a cable without CTS: a lost printer is asked now and then as well.
        if (lost_ && LookWhileLost()) return;
        SleepMs(100);
    }
    if (stop_) return;

    if (cameBack) {
        if (!lost_) app.MacroStateSaved = app.MacroState.load();
        lost_ = false;
        app.connected = false;
        ClosePort();
        return;
    }
    if (RequestStatus()) {
        if (lost_) {
            lost_ = false;
            app.connected = false;
            ClosePort();
            return;
        }
        indicators_.light = (lastStatus_[5] & 2) ? LightYellow : LightGreen;
        indicators_.searchEnabled = true;
        indicators_.textFlag = false;
        return;
    }
    indicators_.light = LightRed;
    SetUnknownSerial();
    indicators_.statusText = SerialStatusText(kUnknownSerial) + kLostStatusNote;
    indicators_.textFlag = true;
    indicators_.lost = true;
    SetPrinterLost(true);
    lastLookMs_ = static_cast<int64_t>(TickMs());
    app.ProgrammingCached = false;
    app.SuspendMacro();
    lost_ = true;
}

// A due look at a printer that stopped answering: one status request on its own port. True
// when it answered (the port is closed and the next round scans again).
bool ThreadTestaImpr::LookWhileLost() {
    if (!lookNow_ && static_cast<int64_t>(TickMs()) - lastLookMs_ < lookEveryMs_) return false;
    ++looksStarted_;
    lookNow_ = false;
    // Printer work under way has the line and says itself whether the printer answers; a
    // suspended watch leaves the line to the screen that suspended it.
    if (suspended_ || PrinterJobs().Busy() || !RequestStatus()) {
        LookDone();
        return false;
    }
    lost_ = false;
    App().connected = false;
    ClosePort();
    return true;  // the scan that follows ends this look
}

void ThreadTestaImpr::LookWhileOffline() {
    if (!WaitForLook()) return;
    ++looksStarted_;
    lookNow_ = false;
    if (suspended_) {
        LookDone();
        return;
    }
    std::string port;
    int speed = 0;
    if (!ProbePorts(stop_, &port, &speed)) {
        LookDone();
        return;
    }
    // A printer answered: the full detection there, shown as the first one is.
    DetectionNotes notes;
    if (DetectPrinterOn(observer_, stop_, {port}, {speed}, &notes) != 0) {
        if (!stop_) ShowOffline(notes);
    } else {
        Found();
    }
    LookDone();
}

void ThreadTestaImpr::ShowOffline(const DetectionNotes& notes) {
    SetPrinterLost(false);
    indicators_.lost = false;
    observer_.SetConnectionLabel(ConnectionLabel::Port, "");
    observer_.SetConnectionLabel(ConnectionLabel::Speed, "");
    observer_.SetModelCombo(OfflineModelItems(), 0, true);
    indicators_.statusText = OfflineStatusText(notes);
    indicators_.textFlag = true;
    indicators_.searchEnabled = true;
    indicators_.light = LightRed;
    Apply();
}

void ThreadTestaImpr::ScanOnce(bool* leaveLoop) {
    DetectionNotes notes;
    ++looksStarted_;
    if (DetectPrinter(observer_, stop_, &notes) != 0) {
        if (stop_) {
            *leaveLoop = true;
            return;
        }
        SetUnknownSerial();
        indicators_.statusText = SerialStatusText(kUnknownSerial);
        indicators_.textFlag = true;
        Apply();
        ++failedScans_;
        // Off-line mode from the first failed scan on; the looking goes on quietly.
        ShowOffline(notes);
        offline_ = true;
        LookDone();
        return;
    }
    Found();
    LookDone();
}

void ThreadTestaImpr::Found() {
    AppState& app = App();
    offline_ = false;
    lost_ = false;
    SetPrinterLost(false);
    indicators_.lost = false;
    app.connected = true;
    ctsNoted_ = IsCtsOn();
    failedScans_ = 0;
    PrinterIdentity identity = app.Identity();
    indicators_.statusText =
        ConnectedStatusText(identity.PrinterSerial, identity.firmwareText, identity.printerNumber);
    RequestStatus();
    indicators_.light = (lastStatus_[5] & 2) ? LightYellow : LightGreen;
    indicators_.textFlag = true;
    indicators_.searchEnabled = true;
    Apply();
    app.ResumeMacro();
}

void ThreadTestaImpr::Execute() {
    LowerThreadPriority();  // background work, below the window
    AppState& app = App();
    app.connected = false;
    SetPrinterLost(false);
    indicators_ = Indicators{};
    Apply();
    SleepUnlessStopped(200);

    while (!stop_) {
        bool leaveLoop = false;
        if (app.connected) {
            WatchConnection();
        } else if (offline_) {
            LookWhileOffline();
        } else {
            ScanOnce(&leaveLoop);
        }
        if (leaveLoop) break;
        Apply();
        SleepUnlessStopped(100);
    }
}

}  // namespace orbidex
