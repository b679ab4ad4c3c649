#include <string>

#include "cli/cli.h"
#include "platform/atomic_file.h"
#include "platform/encoding.h"
#include "programming/logo.h"

namespace orbidex::cli {
namespace {

int RunBmp2Logo(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    bool promotional = false;
    int number = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--promo") {
            if (i + 1 >= args.size()) return Fail("--promo needs a bitmap number (1 to 5)");
            const std::string& n = args[++i];
            if (n.size() != 1 || n[0] < '1' || n[0] > '5')
                return Fail("bitmap number must be 1 to 5");
            promotional = true;
            number = n[0] - '0';
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return Fail("usage: orbidexctl bmp2logo IN OUT [--promo N]");
    std::string bmp, error;
    if (!ReadWholeFile(files[0], bmp, &error)) return Fail(error);
    std::string stream;
    BitmapCheck check = ConvertBitmapBytes(bmp, promotional, number, stream);
    if (check.error) {
        std::string text;
        for (char c : BitmapErrorText(check, promotional))
            if (c != '\r') text += c == '\n' ? ' ' : c;
        return Fail(files[0] + ": " + text);
    }
    if (!WriteFileAtomically(files[1], stream, &error)) return Fail(error);
    return 0;
}

CliRegistrar reg(
    {"bmp2logo", "converts a monochrome .bmp into a logo stream (.bin)",
     "Usage: orbidexctl bmp2logo IN OUT [--promo N]\n\n"
     "Checks a 1-bit uncompressed bitmap and writes the printer's logo command stream:\n"
     "576 pixels wide and up to 100 high for a top logo, up to 200 x 168 for a side logo.\n"
     "--promo N: promotional bitmap number N (1 to 5), at most 576 x 58.",
     RunBmp2Logo});

}  // namespace
}  // namespace orbidex::cli
