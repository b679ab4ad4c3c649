/*
 * Prints the version text compiled into the program and returns 0; it needs no printer and takes
 * no options.
 */
#include <cstdio>

#include "cli/cli.h"
#include "orbidex_version.h"

namespace orbidex::cli {
namespace {

int RunVersion() {
    std::printf("%s\n", ORBIDEX_VERSION_TEXT);
    return 0;
}

CliRegistrar reg({.name = "version",
                  .summary = "mostra a versão",
                  .about = "",
                  .declare = [](CLI::App&) -> CommandRun { return RunVersion; }});

}  // namespace
}  // namespace orbidex::cli
