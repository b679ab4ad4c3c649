#include <memory>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "cli/reading_text.h"
#include "cli/transfer_progress.h"
#include "commands/downloads.h"
#include "platform/regular_file.h"

namespace orbidex::cli {
namespace {

struct ReadMfOptions {
    std::string crzText, dateText, outputText;
    CLI::Option *crzGiven = nullptr, *dateGiven = nullptr, *outputGiven = nullptr;
    bool summary = false;
    TextOptions text;
    PrinterChoice printer;
};

int RunReadMf(const ReadMfOptions& o) {
    auto given = [](CLI::Option* option, const std::string& value) {
        return option->count() ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto crz = given(o.crzGiven, o.crzText);
    const auto date = given(o.dateGiven, o.dateText);
    const auto output = given(o.outputGiven, o.outputText);
    const bool summary = o.summary;
    const TextOptions& textOptions = o.text;
    if (int status = CheckTextOptions(textOptions)) return status;
    PrinterSession session(o.printer);
    if (crz.has_value() == date.has_value()) return UsageError("informe --crz ou --date");
    if (!output || output->empty()) return UsageError("informe o arquivo de saída com -o ARQUIVO");
    std::string first, last;
    if (crz && !ParseNumberRange(*crz, 4, first, last))
        return UsageError("--crz pede INICIAL-FINAL, contadores de até quatro dígitos (1-2029)");
    // A CRZ bound is "00" and four digits, so it never reads as a date.
    if (crz) {
        first = "00" + first.substr(2);
        last = "00" + last.substr(2);
    }
    if (date && !ParseDateRange(*date, first, last)) return UsageError("--date pede DDMMAA-DDMMAA");
    // The files first: a FIFO, a folder or an unwritable place is refused before the printer
    // is asked anything. With --text the stream goes to its own file (the --raw one, or one
    // beside the output) and only the text to -o.
    const std::string downloaded = DownloadTarget(textOptions, *output);
    if (std::string error; textOptions.text && !CheckRegularTarget(*output, &error))
        return Fail("não foi possível criar " + error);
    auto file = CreateOutput(downloaded);
    if (!file) return kExitFailed;
    if (int status = session.Connect()) return status;

    DownloadControl control;
    ShowProgressOnStderr(control);
    {
        CancelOnInterrupt interrupt(control);
        ReadFiscalMemory(summary ? '0' : '1', first, last, &*file, &control);
    }
    if (!file->Finish())
        return Fail("não foi possível gravar " + downloaded + ": " + file->error());
    // The failure itself (printer error, time-out, line dropped) has been printed; what
    // arrived replaced the file, and nothing arrived (a refusal) left it as it was.
    if (int status = DownloadExitStatus(control)) {
        if (file->placed()) TellPartialKept(textOptions, *output, downloaded, file->written());
        return status;
    }
    if (!file->placed()) return NothingInRange(textOptions.text ? *output : downloaded);
    return textOptions.text ? ConvertReading(textOptions, downloaded, *output) : 0;
}

CliRegistrar reg({
    .name = "read-mf",
    .summary = "grava a leitura da memória fiscal num arquivo",
    .about = "Grava em ARQUIVO a leitura da memória fiscal recebida pela linha, como a impressora a\n"
             "envia (sem o cabeçalho e o marcador de fim; em texto somente com --text). Mostra os\n"
             "bytes recebidos e a taxa durante a transferência. O arquivo só é substituído quando\n"
             "chegam dados: numa falha guarda o que chegou; uma recusa da impressora ou um\n"
             "intervalo sem dados deixa o arquivo anterior como estava.",
    .synopsis = "(--crz INICIAL-FINAL | --date DDMMAA-DDMMAA) [--summary] -o ARQUIVO "
                "[--text [--raw ARQUIVO]] [--port COMn] [--speed N]",
    .declare = [](CLI::App& app) -> CommandRun {
        auto o = std::make_shared<ReadMfOptions>();
        o->crzGiven = app.add_option("--crz", o->crzText,
                                     "faixa de contadores de redução Z, por exemplo 1-2029")
                          ->type_name("I-F");
        o->dateGiven = app.add_option("--date", o->dateText,
                                      "faixa de datas, por exemplo 010311-310311")
                           ->type_name("D1-D2");
        app.add_flag("--summary", o->summary, "Leitura Resumida em vez da completa");
        o->outputGiven =
            app.add_option("-o", o->outputText,
                           "o arquivo a gravar (substituído só quando chegam dados)")
                ->type_name("ARQUIVO");
        AddTextOptions(app, o->text);
        AddPrinterOptions(app, o->printer);
        return [o] { return RunReadMf(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
