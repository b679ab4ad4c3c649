#include <cstdio>

#include "cli/cli.h"
#include "orbidex_version.h"

namespace orbidex::cli {
namespace {

int RunVersion(const std::vector<std::string>& args) {
    if (!args.empty()) return UsageError("version não leva argumentos");
    std::printf("%s\n", ORBIDEX_VERSION_TEXT);
    return 0;
}

CliRegistrar reg({"version", "mostra a versão", "Uso: orbidexctl version", RunVersion});

}  // namespace
}  // namespace orbidex::cli
