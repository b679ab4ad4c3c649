#include <cstdio>

#include "cli/cli.h"
#include "platform/port_map.h"

namespace orbidex::cli {
namespace {

int RunPorts(const std::vector<std::string>& args) {
    if (!args.empty()) return Fail("ports takes no arguments");
    const std::vector<PortMapEntry> map = PortMap();
    if (map.empty())
        return Fail(
            "no serial ports found (start orbidex-vprinter, plug the printer in, or set "
            "ORBIDEX_PORTS)");
    for (const auto& entry : map)
        std::printf("%-6s %-24s %s\n", entry.name.c_str(), entry.device.c_str(),
                    entry.description.c_str());
    return 0;
}

CliRegistrar reg({"ports", "lists the COM ports with their devices",
                  "Usage: orbidexctl ports\n\n"
                  "Lists the COM names Orbidex uses, the device behind each and a description.\n"
                  "ORBIDEX_PORTS=\"COM1=/dev/ttyUSB0;COM2=/dev/pts/4\" sets the map by hand;\n"
                  "otherwise real serial devices come first, then running virtual printers.",
                  RunPorts});

}  // namespace
}  // namespace orbidex::cli
