#include "cli/printer_session.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "session/detection.h"
#include "cli/cli.h"
#include "link/exchange.h"
#include "link/port.h"
#include "platform/port_map.h"
#include "shared/app_state.h"

namespace orbidex::cli {

std::string PrinterOptionsHelp(size_t column) {
    // Never narrower than the longest option plus two blanks.
    const size_t width = std::max<size_t>(column, 15);
    auto line = [width](const std::string& option, const char* text) {
        std::string head = option.empty() ? std::string() : "  " + option;
        head.resize(width, ' ');
        return head + text;
    };
    return line("--port COMn", "usa somente esta porta (padrão: todas, como a janela principal)") +
           "\n" + line("--speed N", "usa somente esta velocidade: 9600, 19200, 38400, 57600,") +
           "\n" + line("", "115200 ou 230400 (padrão: cada uma, na ordem da detecção)");
}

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

int PrinterSession::TakeOptions(std::vector<std::string>& args) {
    std::string& port = port_;
    int& speed = speed_;
    for (size_t i = 0; i < args.size();) {
        const std::string& a = args[i];
        if (a != "--port" && a != "--speed") {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) return UsageError(a + " pede um valor");
        const std::string value = args[i + 1];
        if (a == "--port") {
            port = value;
        } else {
            speed = std::atoi(value.c_str());
            if (std::find(kDetectionSpeeds.begin(), kDetectionSpeeds.end(), speed) ==
                kDetectionSpeeds.end())
                return UsageError("velocidade desconhecida \"" + value +
                                  "\" (use 9600, 19200, 38400, 57600, 115200 ou 230400)");
        }
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    }
    return 0;
}

int PrinterSession::Connect(bool incompleteIdentityOk) {
    const std::string& port = port_;
    const int speed = speed_;

    std::vector<std::string> ports;
    if (!port.empty()) {
        if (!PortDevice(port))
            return UsageError("porta inexistente: " + port + " (orbidexctl ports lista as portas)");
        std::string error;
        if (OpenPort(port, speed ? speed : kDetectionSpeeds[0], true, &error) != 0)
            return Fail("não foi possível abrir " + port + ": " + error);
        ports.push_back(port);
    } else {
        ListPorts();
        ports = App().PortList;
        if (ports.empty())
            return Fail(
                "nenhuma porta serial encontrada (inicie o orbidex-vprinter, ligue a "
                "impressora ou defina ORBIDEX_PORTS)");
    }
    std::vector<int> speeds(kDetectionSpeeds.begin(), kDetectionSpeeds.end());
    if (speed) speeds = {speed};

    SilentDetectionObserver observer;
    std::atomic<bool> stop{false};
    if (DetectPrinterOn(observer, stop, ports, speeds, &notes_) != 0) {
        if (notes_.heardStream)
            return Fail("a impressora em " + notes_.streamPort +
                        " está ocupada enviando dados (uma leitura anterior não terminou); "
                        "aguarde o fim do envio e tente de novo");
        return Fail("nenhuma impressora encontrada em " + PortNames(ports) + " a " +
                    SpeedList(speeds) + " bit/s");
    }
    App().connected = true;
    if (!incompleteIdentityOk && !notes_.failures.empty()) {
        for (const std::string& failure : notes_.failures)
            Fail("identificação incompleta: " + failure);
        return kExitFailed;
    }
    return 0;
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
