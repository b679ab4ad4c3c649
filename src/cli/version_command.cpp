#include <cstdio>

#include "cli/cli.h"
#include "orbidex_version.h"

namespace orbidex::cli {
namespace {

int RunVersion(const std::vector<std::string>& args) {
    if (!args.empty()) return Fail("version takes no arguments");
    std::printf("%s\n", ORBIDEX_VERSION_TEXT);
    return 0;
}

CliRegistrar reg({"version", "prints the version", "Usage: orbidexctl version", RunVersion});

}  // namespace
}  // namespace orbidex::cli
