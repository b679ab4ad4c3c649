#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "link/port.h"
#include "platform/port_map.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex::cli {
namespace {

// "COM1 (/dev/ttyUSB0), COM2 (...)".
std::string PortsWithDevices(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name + " (" + PortDevice(name).value_or("?") + ")";
    return text;
}

int RunDetect(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    const bool portGiven = std::find(args.begin(), args.end(), "--port") != args.end();
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (!rest.empty()) return Fail("unexpected argument \"" + rest[0] + "\"");
    // Detection skips ports that another program holds; name them rather than report no port
    // or no printer.
    std::vector<std::string> busy;
    if (!portGiven && ListPorts(&busy) == 0 && !busy.empty())
        return Fail("porta ocupada por outro programa: " + PortsWithDevices(busy) +
                    "; nenhuma outra porta para procurar");
    if (int status = session.Connect()) {
        if (!busy.empty())
            std::fprintf(stderr, "orbidexctl: não testada, ocupada por outro programa: %s\n",
                         PortsWithDevices(busy).c_str());
        return status;
    }
    const PrinterIdentity id = App().Identity();
    std::printf("port:        %s\n", id.portName.c_str());
    std::printf("speed:       %d\n", id.speed);
    std::printf("model:       %s\n", std::string(ModelText(App().PrinterModel)).c_str());
    std::printf("serial:      %s\n", id.PrinterSerial.c_str());
    std::printf("firmware:    %s\n", id.firmwareText.c_str());
    std::printf("ECF number:  %s\n", id.printerNumber.c_str());
    std::printf("port label:  %s\n", id.portLabel.c_str());
    return 0;
}

const std::string kUsage = std::string(
                               "Usage: orbidexctl detect [--port COMn] [--speed N]\n\n"
                               "Finds the printer as the desktop window does and prints its port, "
                               "speed, model,\nserial number, firmware, ECF number and port "
                               "label.\n\nOptions:\n") +
                           kPrinterOptionsHelp;

CliRegistrar reg({"detect", "finds the printer and prints its identity", kUsage.c_str(),
                  RunDetect});

}  // namespace
}  // namespace orbidex::cli
