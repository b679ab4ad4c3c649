/*
 * Downloads a stretch of the detail tape, chosen by document counter or by date, into a file and,
 * on request, turns it into text. The registrar declares the options, and the callback it returns
 * runs RunReadMfd once they are parsed. That function checks the arguments, opens the output,
 * connects, downloads, finishes the file and only then judges the result. DownloadControl is
 * shared by the progress display, the interrupt handler and the transfer, and it yields the exit
 * status at the end.
 */
#include <memory>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "cli/reading_text.h"
#include "cli/transfer_progress.h"
#include "commands/downloads.h"
#include "platform/regular_file.h"
#include "shared/app_state.h"

namespace orbidex::cli {
namespace {

// The document types --filter takes, one per line, for the help.
std::string FilterNames() {
    std::string names = "Tipos de documento de --filter:\n";
    // Entries with an empty name are skipped, so they do not show up in the help.
    for (size_t i = 0; i < DocumentFilter::kNames.size(); ++i) {
        if (!*DocumentFilter::kNames[i]) continue;
        // The name is padded to 12 columns, so "cf" is followed by ten blanks before the
        // separating one. With the indent and line break that leaves 79 bytes for a caption before
        // snprintf cuts the row.
        char line[96];
        std::snprintf(line, sizeof line, "  %-12s %s\n", DocumentFilter::kNames[i],
                      DocumentFilter::kCaptions[i]);
        names += line;
    }
    // Drops the final line break. There is one to drop even if no name was listed, since the title
    // line ends with one.
    names.pop_back();
    return names;
}

// The option pointers tell an option that was left out from one given with an empty value; the
// strings alone cannot.
struct ReadMfdOptions {
    std::string cooText, dateText, filterText, outputText;
    CLI::Option *cooGiven = nullptr, *dateGiven = nullptr, *filterGiven = nullptr,
                *outputGiven = nullptr;
    TextOptions text;
    PrinterChoice printer;
};

int RunReadMfd(const ReadMfdOptions& o) {
    // Turns "was it on the command line" into an optional, so the checks below need not ask the
    // parser again.
    auto given = [](CLI::Option* option, const std::string& value) {
        return option->count() ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto coo = given(o.cooGiven, o.cooText);
    const auto date = given(o.dateGiven, o.dateText);
    const auto filterText = given(o.filterGiven, o.filterText);
    const auto output = given(o.outputGiven, o.outputText);
    const TextOptions& textOptions = o.text;
    if (int status = CheckTextOptions(textOptions)) return status;
    PrinterSession session(o.printer);
    // Equal means both or neither were given; exactly one range is accepted.
    if (coo.has_value() == date.has_value()) return UsageError("informe --coo ou --date");
    if (!output || output->empty()) return UsageError("informe o arquivo de saída com -o ARQUIVO");
    std::string first, last;
    if (coo && !ParseNumberRange(*coo, 6, first, last))
        return UsageError("--coo pede INICIAL-FINAL, contadores de até seis dígitos");
    if (date && !ParseDateRange(*date, first, last)) return UsageError("--date pede DDMMAA-DDMMAA");
    // Without --filter the filter dialog's initial choices apply.
    DocumentFilter filter = DocumentFilter::Initial();
    // One unknown name refuses the whole list, and `bad` carries that name into the message.
    if (filterText) {
        std::string bad;
        auto parsed = DocumentFilter::FromNames(*filterText, &bad);
        if (!parsed)
            return UsageError("tipo de documento desconhecido \"" + bad + "\" em --filter");
        filter = *parsed;
    }
    // The files first: a FIFO, a folder or an unwritable place is refused before the printer
    // is asked anything. With --text the stream goes to its own file (the --raw one, or one
    // beside the output) and only the text to -o.
    const std::string downloaded = DownloadTarget(textOptions, *output);
    // Needed only with --text, where the output is not the file being downloaded to. Otherwise
    // CreateOutput below opens the output itself.
    if (std::string error; textOptions.text && !CheckRegularTarget(*output, &error))
        return Fail("não foi possível criar " + error);
    auto file = CreateOutput(downloaded);
    if (!file) return kExitFailed;
    if (int status = session.Connect()) return status;
    // Chosen after connecting, from the model and firmware held in the shared application state.
    DetailTapeVariant variant =
        ChooseDetailTapeVariant(App().PrinterModel.load(), App().FirmwareVersion.load());
    // A date range cannot be replaced by a counter range, so it is an error. An unsupported filter
    // only brings more documents than asked for, so it gets a warning and the download goes on.
    if (variant != DetailTapeVariant::Filtered && date)
        return Fail("o firmware desta impressora só baixa por COO; use --coo");
    if (variant != DetailTapeVariant::Filtered && filterText)
        std::fprintf(stderr,
                     "orbidexctl: este firmware não aceita filtro; vêm todos os documentos\n");

    DownloadControl control;
    ShowProgressOnStderr(control);
    {
        // The block ends this object's life with the transfer, so it no longer acts while the file
        // is finished and converted.
        CancelOnInterrupt interrupt(control);
        // '1' asks by date and '2' by document counter. Exactly one of the two was given, so
        // testing `date` is enough.
        DownloadDetailTape(date ? '1' : '2', first, last, filter, *file, &control);
    }
    // Finished before the download status is looked at, so that the bytes of a broken transfer are
    // kept too. A write error is reported ahead of a download error.
    if (!file->Finish())
        return Fail("não foi possível gravar " + downloaded + ": " + file->error());
    // The download has said why it failed; what arrived replaced the file, and nothing
    // arrived (a refusal) left it as it was.
    if (int status = DownloadExitStatus(control)) {
        if (file->placed()) TellPartialKept(textOptions, *output, downloaded, file->written());
        return status;
    }
    // The transfer succeeded but brought no data. The message names the -o file in both cases,
    // because without --text the download target is that file.
    if (!file->placed()) return NothingInRange(textOptions.text ? *output : downloaded);
    // Reached only after a complete download, so a partial stream is never converted to text here.
    return textOptions.text ? ConvertReading(textOptions, downloaded, *output) : 0;
}

CliRegistrar reg({
    .name = "read-mfd",
    .summary = "baixa a fita-detalhe para um arquivo",
    .about = "Baixa um trecho da fita-detalhe (MFD) para ARQUIVO, como o fluxo de impressão da\n"
             "impressora (convertido em texto somente com --text). O pedido é o que o modelo e o\n"
             "firmware da impressora aceitam:\n"
             "TR-10 e TR-20T com firmware 01.00.00 um COO por vez, com 01.01.00 e 01.02.00 uma\n"
             "faixa de COO, todas as outras uma faixa de COO ou de datas com filtro de documentos.\n"
             "Mostra os bytes recebidos e a taxa durante a transferência. O arquivo só é\n"
             "substituído quando chegam dados: numa falha guarda o que chegou; uma recusa da\n"
             "impressora deixa o arquivo anterior como estava.",
    .synopsis = "(--coo INICIAL-FINAL | --date DDMMAA-DDMMAA) [--filter NOME,...] -o ARQUIVO "
                "[--text [--raw ARQUIVO]] [--port COMn] [--speed N]",
    .footer = [] {
        // The footer is a bare character pointer, so the text is held in a static string that
        // outlives this lambda, which is called on the spot.
        static const std::string names = FilterNames();
        return names.c_str();
    }(),
    .declare = [](CLI::App& app) -> CommandRun {
        // Shared ownership keeps the options alive after this function returns: the parser writes
        // into them later, and the returned callback reads them after that.
        auto o = std::make_shared<ReadMfdOptions>();
        o->cooGiven = app.add_option("--coo", o->cooText,
                                     "faixa de contadores de documento, por exemplo 1-250")
                          ->type_name("I-F");
        o->dateGiven = app.add_option("--date", o->dateText,
                                      "faixa de datas, por exemplo 010311-310311")
                           ->type_name("D1-D2");
        o->filterGiven =
            app.add_option("--filter", o->filterText,
                           "tipos de documento separados por vírgula (padrão: a escolha inicial "
                           "do diálogo de filtro: cf, cfbp, cf-canc, ccd, cnf, cnf-canc, sangria, "
                           "suprimento, estorno-pag, rg)")
                ->type_name("NOMES");
        o->outputGiven =
            app.add_option("-o", o->outputText,
                           "o arquivo a gravar (substituído só quando chegam dados)")
                ->type_name("ARQUIVO");
        AddTextOptions(app, o->text);
        AddPrinterOptions(app, o->printer);
        return [o] { return RunReadMfd(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
