#include <string>

#include "cli/cli.h"
#include "platform/atomic_file.h"
#include "programming/logo.h"

namespace orbidex::cli {
namespace {

int RunLogo2Bmp(const std::vector<std::string>& args) {
    if (args.size() != 2) return Fail("usage: orbidexctl logo2bmp IN OUT");
    std::string readBack, error;
    if (!ReadWholeFile(args[0], readBack, &error)) return Fail(error);
    std::string bmp;
    if (!LogoReadBackToBitmap(readBack, bmp))
        return Fail(args[0] + ": not a logo read-back (shorter than the size in its head)");
    if (!WriteFileAtomically(args[1], bmp, &error)) return Fail(error);
    return 0;
}

CliRegistrar reg(
    {"logo2bmp", "writes a logo read back from a printer as a .bmp",
     "Usage: orbidexctl logo2bmp IN OUT\n\n"
     "IN holds the logo as the printer returns it (width and height, two bytes each,\n"
     "high byte first, one more head byte, then the rows from the top); OUT becomes a\n"
     "monochrome bitmap.",
     RunLogo2Bmp});

}  // namespace
}  // namespace orbidex::cli
