#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/file_tools.h"
#include "platform/port_map.h"

namespace orbidex::cli {
namespace {

int RunPorts() {
    const std::vector<PortMapEntry> map = PortMap();
    if (map.empty())
        return Fail("nenhuma porta serial encontrada (" + NoPortsHint() + ")");
    // Device paths run from "/dev/ttyS0" to long announcement symlinks: the columns follow the
    // longest.
    size_t nameWidth = 0, deviceWidth = 0;
    for (const auto& entry : map) {
        nameWidth = std::max(nameWidth, TextColumns(entry.name));
        deviceWidth = std::max(deviceWidth, TextColumns(entry.device));
    }
    for (const auto& entry : map) {
        std::string line = PadColumns(entry.name, nameWidth) + "  ";
        if (entry.description.empty())
            line += entry.device;
        else
            line += PadColumns(entry.device, deviceWidth) + "  " + entry.description;
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

CliRegistrar reg({
    .name = "ports",
    .summary = "lista as portas COM e seus dispositivos",
    .about = "Lista os nomes COM que o Orbidex usa, o dispositivo de cada um e uma descrição.\n"
#ifdef _WIN32
             "ORBIDEX_PORTS=\"COM1=\\\\.\\COM12\" define o mapa à mão; sem ele, vêm as portas COM\n"
             "que o Windows lista, com o nome que o Gerenciador de Dispositivos lhes dá.",
#else
             "ORBIDEX_PORTS=\"COM1=/dev/ttyUSB0;COM2=/dev/pts/4\" define o mapa à mão; sem ele,\n"
             "vêm primeiro os dispositivos seriais reais e depois as impressoras virtuais em\n"
             "execução.",
#endif
    .declare = [](CLI::App&) -> CommandRun { return RunPorts; }});

}  // namespace
}  // namespace orbidex::cli
