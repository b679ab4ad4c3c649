#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "cli/reading_text.h"
#include "cli/transfer_progress.h"
#include "commands/downloads.h"
#include "shared/app_state.h"

namespace orbidex::cli {
namespace {

std::string FilterNames() {
    std::string names;
    for (size_t i = 0; i < DocumentFilter::kNames.size(); ++i) {
        if (!*DocumentFilter::kNames[i]) continue;
        char line[96];
        std::snprintf(line, sizeof line, "                     %-12s %s\n",
                      DocumentFilter::kNames[i], DocumentFilter::kCaptions[i]);
        names += line;
    }
    return names;
}

int RunReadMfd(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    bool missing = false;
    auto coo = TakeValue(rest, "--coo", &missing);
    auto date = TakeValue(rest, "--date", &missing);
    auto filterText = TakeValue(rest, "--filter", &missing);
    auto output = TakeValue(rest, "-o", &missing);
    TextOptions textOptions;
    if (int status = TakeTextOptions(rest, textOptions)) return status;
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (missing) return Fail("an option lacks its value (see orbidexctl read-mfd --help)");
    if (!rest.empty()) return Fail("unexpected argument \"" + rest[0] + "\"");
    if (coo.has_value() == date.has_value()) return Fail("give either --coo or --date");
    if (!output || output->empty()) return Fail("give the output file with -o FILE");
    std::string first, last;
    if (coo && !ParseNumberRange(*coo, 6, first, last))
        return Fail("--coo takes FIRST-LAST, counters of up to six digits");
    if (date && !ParseDateRange(*date, first, last)) return Fail("--date takes DDMMYY-DDMMYY");
    // Without --filter the filter dialog's initial choices apply.
    DocumentFilter filter = DocumentFilter::Initial();
    if (filterText) {
        std::string bad;
        auto parsed = DocumentFilter::FromNames(*filterText, &bad);
        if (!parsed) return Fail("unknown document type \"" + bad + "\" in --filter");
        filter = *parsed;
    }
    if (int status = session.Connect()) return status;
    DetailTapeVariant variant =
        ChooseDetailTapeVariant(App().PrinterModel.load(), App().FirmwareVersion.load());
    if (variant != DetailTapeVariant::Filtered && date)
        return Fail("this printer's firmware downloads by COO only; use --coo");
    if (variant != DetailTapeVariant::Filtered && filterText)
        std::fprintf(stderr, "orbidexctl: this firmware takes no filter; every document comes\n");

    // With --raw the stream goes to its own file and the text to -o.
    const std::string downloaded = textOptions.raw.empty() ? *output : textOptions.raw;
    auto file = CreateOutput(downloaded);
    if (!file) return 1;
    DownloadControl control;
    ShowProgressOnStderr(control);
    {
        CancelOnInterrupt interrupt(control);
        DownloadDetailTape(date ? '1' : '2', first, last, filter, *file, &control);
    }
    if (!file->Finish()) return Fail("não foi possível gravar " + downloaded + ": " + file->error());
    // The download has said why it failed; what arrived stays in the file.
    if (int status = DownloadExitStatus(control)) return status;
    return textOptions.text ? ConvertReading(downloaded, *output) : 0;
}

const std::string kUsage =
    std::string(
        "Usage: orbidexctl read-mfd (--coo FIRST-LAST | --date DDMMYY-DDMMYY)\n"
        "                           [--filter NAME,...] -o FILE\n"
        "                           [--text [--raw FILE]] [--port COMn] [--speed N]\n\n"
        "Downloads a stretch of the detail tape (MFD) into FILE as the printer's print stream\n"
        "(converted to text only with --text). The request is the one the printer's model\n"
        "and firmware take:\n"
        "TR-10 and TR-20T with firmware 01.00.00 one COO at a time, with 01.01.00 and\n"
        "01.02.00 a COO range, every other printer a COO or date range with a document\n"
        "filter. Shows the bytes received and the rate while it runs; on a failure the file\n"
        "keeps what arrived.\n\nOptions:\n"
        "  --coo FIRST-LAST   range of document counters, e.g. 1-250\n"
        "  --date D1-D2       range of dates, e.g. 010311-310311\n"
        "  --filter NAMES     document types, comma separated (default: the filter dialog's\n"
        "                     initial choice: cf, cfbp, cf-canc, ccd, cnf, cnf-canc, sangria,\n"
        "                     suprimento, estorno-pag, rg):\n") +
    FilterNames() + "  -o FILE            the file to write (created or truncated)\n" +
    kTextOptionsHelp +
    kPrinterOptionsHelp;

CliRegistrar reg({"read-mfd", "downloads the detail tape into a file", kUsage.c_str(), RunReadMfd});

}  // namespace
}  // namespace orbidex::cli
