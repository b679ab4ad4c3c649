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

int RunReadMf(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    bool missing = false;
    auto crz = TakeValue(rest, "--crz", &missing);
    auto date = TakeValue(rest, "--date", &missing);
    auto output = TakeValue(rest, "-o", &missing);
    bool summary = TakeFlag(rest, "--summary");
    TextOptions textOptions;
    if (int status = TakeTextOptions(rest, textOptions)) return status;
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (missing) return UsageError("falta o valor de uma opção");
    if (!rest.empty()) return UsageError("argumento inesperado \"" + rest[0] + "\"");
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

const std::string kUsage =
    std::string(
        "Uso: orbidexctl read-mf (--crz INICIAL-FINAL | --date DDMMAA-DDMMAA) [--summary]\n"
        "                        -o ARQUIVO [--text [--raw ARQUIVO]] [--port COMn] [--speed N]\n\n"
        "Grava em ARQUIVO a leitura da memória fiscal recebida pela linha, como a impressora a\n"
        "envia (sem o cabeçalho e o marcador de fim; em texto somente com --text). Mostra os\n"
        "bytes recebidos e a taxa durante a transferência. O arquivo só é substituído quando\n"
        "chegam dados: numa falha guarda o que chegou; uma recusa da impressora ou um\n"
        "intervalo sem dados deixa o arquivo anterior como estava.\n\nOpções:\n"
        "  --crz I-F          faixa de contadores de redução Z, por exemplo 1-2029\n"
        "  --date D1-D2       faixa de datas, por exemplo 010311-310311\n"
        "  --summary          Leitura Resumida em vez da completa\n"
        "  -o ARQUIVO         o arquivo a gravar (substituído só quando chegam dados)\n") +
    kTextOptionsHelp + PrinterOptionsHelp(21);

CliRegistrar reg({"read-mf", "grava a leitura da memória fiscal num arquivo", kUsage.c_str(),
                  RunReadMf});

}  // namespace
}  // namespace orbidex::cli
