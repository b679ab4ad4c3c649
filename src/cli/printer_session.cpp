#include "cli/printer_session.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "commands/registers.h"
#include "link/exchange.h"
#include "link/port.h"
#include "platform/port_map.h"
#include "platform/serial_port.h"
#include "session/detection.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex::cli {

namespace {

std::string SpeedList(const std::vector<int>& speeds) {
    std::string text;
    for (int s : speeds) text += (text.empty() ? "" : ", ") + std::to_string(s);
    return text;
}

std::string PortNames(const std::vector<std::string>& ports) {
    std::string text;
    for (const auto& p : ports) text += (text.empty() ? "" : ", ") + p;
    return text;
}

}  // namespace

PrinterSession::~PrinterSession() {
    ClosePort();
}

void AddPrinterOptions(CLI::App& app, PrinterChoice& choice) {
    app.add_option("--port", choice.port,
                   "usa somente esta porta (padrão: todas, como a janela principal)")
        ->type_name("COMn");
    app.add_option("--speed", choice.speed,
                   "usa somente esta velocidade: 9600, 19200, 38400, 57600, 115200 ou 230400 "
                   "(padrão: cada uma, na ordem da detecção)")
        ->type_name("N")
        ->check(Check([](const std::string& value) -> std::string {
            const int speed = std::atoi(value.c_str());
            if (std::to_string(speed) == value &&
                std::find(kDetectionSpeeds.begin(), kDetectionSpeeds.end(), speed) !=
                    kDetectionSpeeds.end())
                return {};
            return "velocidade desconhecida \"" + value +
                   "\" (use 9600, 19200, 38400, 57600, 115200 ou 230400)";
        }));
}

std::function<std::function<int()>(CLI::App&)> PrinterOnly(int (*run)(const PrinterChoice&)) {
    return [run](CLI::App& app) -> std::function<int()> {
        auto printer = std::make_shared<PrinterChoice>();
        AddPrinterOptions(app, *printer);
        return [run, printer] { return run(*printer); };
    };
}

std::string PrinterSession::BusyText() const {
    return std::string(busy_.size() == 1 ? "porta ocupada" : "portas ocupadas") +
           " por outro programa: " + PortsWithDevices(busy_);
}

int PrinterSession::Connect(bool incompleteIdentityOk) {
    const std::string& port = port_;
    const int speed = speed_;

    std::vector<std::string> ports;
    if (!port.empty()) {
        if (!PortDevice(port))
            return UsageError("porta inexistente: " + port + " (orbidexctl ports lista as portas)");
        std::string error;
        if (OpenPort(port, speed ? speed : kDetectionSpeeds[0], true, &error) != 0) {
            int err = 0;
            if (!SerialPort::Probe(*PortDevice(port), nullptr, &err) && err == EBUSY)
                busy_ = {port};
            return Fail("não foi possível abrir " + port + ": " + error);
        }
        ports.push_back(port);
    } else {
        ListPorts(&busy_);
        ports = App().PortList;
        // Held by another program (a download, the window): said at once, never taken for
        // "no printer".
        if (ports.empty() && !busy_.empty())
            return Fail(BusyText() + "; nenhuma outra porta para procurar");
        if (ports.empty())
            return Fail("nenhuma porta serial encontrada (" + NoPortsHint() + ")");
    }
    std::vector<int> speeds(kDetectionSpeeds.begin(), kDetectionSpeeds.end());
    if (speed) speeds = {speed};

    // Told the port, nothing to remember: several orbidexctl at once (--all) each have theirs.
    SetRememberLastPrinter(port.empty());
    SilentDetectionObserver observer;
    std::atomic<bool> stop{false};
    // Told both port and speed (as each process of --all is), the scan itself waits longer
    // for a late answer.
    int found = DetectPrinterOn(observer, stop, ports, speeds, &notes_);
    if (found != 0) {
        if (notes_.heardStream)
            return Fail("a impressora em " + notes_.streamPort +
                        " está ocupada enviando dados (uma leitura anterior não terminou); "
                        "aguarde o fim do envio e tente de novo");
        const std::string none =
            "nenhuma impressora encontrada em " + PortNames(ports) + " a " + SpeedList(speeds) +
            " bit/s";
        return Fail(busy_.empty() ? none : BusyText() + "; " + none);
    }
    App().connected = true;
    if (JsonMode()) JsonDocument()["printer"] = PrinterJson(notes_);
    if (!incompleteIdentityOk && !notes_.failures.empty()) {
        for (const std::string& failure : notes_.failures)
            Fail("identificação incompleta: " + failure);
        return kExitFailed;
    }
    return 0;
}

int FailWith(const std::string& what, const std::string& failure) {
    if (failure == kNoReplyText) return Fail(what + ": a impressora não respondeu (sem resposta)");
    return Fail(what + ": a impressora respondeu " + failure);
}

nlohmann::json PrinterJson(const DetectionNotes& notes) {
    const PrinterIdentity id = App().Identity();
    auto field = [&](const char* reg, nlohmann::json value) -> nlohmann::json {
        const std::string prefix = std::string("registrador ") + reg + ":";
        for (const std::string& failure : notes.failures)
            if (failure.rfind(prefix, 0) == 0) return nullptr;
        return value;
    };
    const int model = App().PrinterModel;
    return {{"port", id.portName},
            {"device", PortDevice(id.portName).value_or(id.portName)},
            {"speed", id.speed},
            {"model", std::string(ModelText(model))},
            {"model_code", model},
            {"model_identifier", id.modelIdentifier},
            {"serial", field("078", id.PrinterSerial)},
            {"firmware", field("083", id.firmwareText)},
            {"firmware_number", field("083", App().FirmwareVersion.load())},
            {"ecf_number", field("107", id.printerNumber)},
            {"port_type", field("144", id.portType)},
            {"port_label", field("144", id.portLabel)}};
}

std::string HexText(const unsigned char* bytes, size_t count) {
    std::string text;
    char item[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(item, sizeof item, "%02X", bytes[i]);
        if (i) text += ' ';
        text += item;
    }
    return text;
}

std::vector<unsigned char> Exchange(const std::vector<unsigned char>& frame) {
    auto lock = LockLink();
    AppState& app = App();
    SendFrame(frame.data(), frame.size());
    uint16_t length = ReceiveReply(app.ResponseBuffer, WaitNormal);
    std::vector<unsigned char> reply(app.ResponseBuffer, app.ResponseBuffer + length);
    while (length != 0) {
        length = ReceiveReply(app.ResponseBuffer, WaitShort);
        reply.insert(reply.end(), app.ResponseBuffer, app.ResponseBuffer + length);
    }
    return reply;
}

}  // namespace orbidex::cli
