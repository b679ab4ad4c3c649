#include <string>

#include "cli/cli.h"
#include "readings/print_stream.h"
#include "shared/printer_model.h"

namespace orbidex::cli {
namespace {

int RunConvertStream(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    int model = ModelNone;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--model") {
            if (i + 1 >= args.size()) return Fail("--model needs a model name");
            model = ModelFromText(args[++i]);
            if (model == ModelNone) return Fail("unknown model \"" + args[i] + "\"");
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return Fail("usage: orbidexctl convert-stream IN OUT [--model NAME]");
    std::string error;
    if (!ConvertPrintStreamFile(files[0], files[1], model, &error)) return Fail(error);
    return 0;
}

CliRegistrar reg(
    {"convert-stream", "turns a downloaded print stream into text",
     "Usage: orbidexctl convert-stream IN OUT [--model NAME]\n\n"
     "Converts a fiscal-memory or detail-tape print stream (IN) into a text file (OUT;\n"
     "may be IN itself, which is then replaced only once the text is complete).\n"
     "--model NAME: the printer model (\"TR-10\", \"TR-30 M\", ...); ESC E takes a\n"
     "parameter on TR-10, TR-20T and TR-10 USB.",
     RunConvertStream});

}  // namespace
}  // namespace orbidex::cli
