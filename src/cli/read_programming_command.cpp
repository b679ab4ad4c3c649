#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "commands/programming_report.h"
#include "shared/app_state.h"

namespace orbidex::cli {
namespace {

int RunReadProgramming(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    const auto noLogo = std::find(rest.begin(), rest.end(), "--no-logo");
    const bool withLogo = noLogo == rest.end();
    if (!withLogo) rest.erase(noLogo);
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (!rest.empty()) return Fail("unexpected argument \"" + rest[0] + "\"");
    if (int status = session.Connect()) return status;

    const ProgrammingSnapshot snapshot = ReadProgramming(App().PrinterModel, withLogo);
    const std::string report = DescribeProgramming(snapshot);
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    for (const auto& [reg, failure] : snapshot.failures)
        Fail("leitura incompleta: registrador " + reg + ": " + failure);
    return snapshot.failures.empty() ? 0 : 1;
}

const std::string kUsage =
    std::string(
        "Usage: orbidexctl read-programming [--no-logo] [--port COMn] [--speed N]\n\n"
        "Reads the printer's programming back and prints it: ECF number, clock, tax\n"
        "rates, payment methods (bound or not), management reports, non-fiscal\n"
        "vouchers, application name, currency, store, operator, decimals, options,\n"
        "transport mode, emulation, code page, header text and the logo's size.\n\n"
        "Options:\n"
        "  --no-logo     skip the logo (its read-back is the longest)\n") +
    kPrinterOptionsHelp;

CliRegistrar reg({"read-programming", "prints the printer's programming", kUsage.c_str(),
                  RunReadProgramming});

}  // namespace
}  // namespace orbidex::cli
