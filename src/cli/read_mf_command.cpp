#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "cli/transfer_progress.h"
#include "commands/downloads.h"

namespace orbidex::cli {
namespace {

int RunReadMf(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    bool missing = false;
    auto crz = TakeValue(rest, "--crz", &missing);
    auto date = TakeValue(rest, "--date", &missing);
    auto output = TakeValue(rest, "-o", &missing);
    bool summary = TakeFlag(rest, "--summary");
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (missing) return Fail("an option lacks its value (see orbidexctl read-mf --help)");
    if (!rest.empty()) return Fail("unexpected argument \"" + rest[0] + "\"");
    if (crz.has_value() == date.has_value()) return Fail("give either --crz or --date");
    if (!output || output->empty()) return Fail("give the output file with -o FILE");
    std::string first, last;
    if (crz && !ParseNumberRange(*crz, 4, first, last))
        return Fail("--crz takes FIRST-LAST, counters of up to four digits (1-2029)");
    // A CRZ bound is "00" and four digits, so it never reads as a date.
    if (crz) {
        first = "00" + first.substr(2);
        last = "00" + last.substr(2);
    }
    if (date && !ParseDateRange(*date, first, last)) return Fail("--date takes DDMMYY-DDMMYY");
    if (int status = session.Connect()) return status;

    auto file = CreateOutput(*output);
    if (!file) return 1;
    DownloadControl control;
    ShowProgressOnStderr(control);
    {
        CancelOnInterrupt interrupt(control);
        ReadFiscalMemory(summary ? '0' : '1', first, last, &*file, &control);
    }
    if (!file->Finish()) return Fail("não foi possível gravar " + *output + ": " + file->error());
    // The failure itself (printer error, time-out, line dropped) has been printed; what
    // arrived stays.
    return DownloadExitStatus(control);
}

const std::string kUsage =
    std::string(
        "Usage: orbidexctl read-mf (--crz FIRST-LAST | --date DDMMYY-DDMMYY) [--summary]\n"
        "                          -o FILE [--port COMn] [--speed N]\n\n"
        "Streams the fiscal memory reading over the line into FILE, as the printer sends it\n"
        "(its header and end marker removed; no text conversion). Shows the bytes received\n"
        "and the rate while it runs. On a failure the file keeps what arrived.\n\nOptions:\n"
        "  --crz FIRST-LAST   range of Z-reduction counters, e.g. 1-2029\n"
        "  --date D1-D2       range of dates, e.g. 010311-310311\n"
        "  --summary          summary reading (Leitura Resumida) instead of the complete one\n"
        "  -o FILE            the file to write (created or truncated)\n") +
    kPrinterOptionsHelp;

CliRegistrar reg({"read-mf", "reads the fiscal memory into a file", kUsage.c_str(), RunReadMf});

}  // namespace
}  // namespace orbidex::cli
