/*
 * Implements the text option shared by the reading commands. They check the options, ask
 * DownloadTarget where the raw stream goes and download there. Then they call ConvertReading after
 * a full transfer, or TellPartialKept after a broken one that left data.
 */
#include "cli/reading_text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "shared/app_state.h"
#include "cli/cli.h"
#include "platform/file_system.h"
#include "readings/print_stream.h"
#include "readings/streamed_reading.h"

namespace orbidex::cli {

void AddTextOptions(CLI::App& app, TextOptions& options) {
    app.add_flag("--text", options.text,
                 "grava em ARQUIVO a leitura convertida em texto, como as telas; se a leitura "
                 "parar no meio, ARQUIVO fica como estava e o que chegou fica em "
                 "NOME.parcial.bin (NOME: ARQUIVO sem o .txt)");
    app.add_option("--raw", options.raw,
                   "com --text: guarda também a leitura como a impressora a enviou")
        ->type_name("ARQUIVO");
}

int CheckTextOptions(const TextOptions& options) {
    if (!options.raw.empty() && !options.text) return UsageError("--raw só vale junto com --text");
    return 0;
}

std::string DownloadTarget(const TextOptions& options, const std::string& output) {
    // The --raw file wins. CheckTextOptions must have run before, since it refuses --raw without
    // --text.
    if (!options.raw.empty()) return options.raw;
    return options.text ? PartialStreamPath(output) : output;
}

void TellPartialKept(const TextOptions& options, const std::string& output,
                     const std::string& downloaded, uint64_t bytes) {
    if (!options.text) return;
    std::string text = PartialKeptText(output, downloaded, bytes);
    // Puts the message on one line for the terminal: "a\r\nb" becomes "a b".
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, " ");
    std::fprintf(stderr, "orbidexctl: %s\n", text.c_str());
}

int ConvertReading(const TextOptions& options, const std::string& downloaded,
                   const std::string& output) {
    std::string error;
    // On failure the downloaded stream is left in place, so the reading need not be repeated.
    if (!ConvertPrintStreamFile(downloaded, output, App().PrinterModel.load(), &error)) {
        return Fail("a conversão para texto falhou: " + error + "; " + downloaded +
                    " guarda a leitura como a impressora a enviou");
    }
    if (options.raw.empty()) {
        // The error code overload does not throw, and its result is ignored: the text is already
        // written, so a leftover stream file does not fail the command.
        std::error_code ec;
        std::filesystem::remove(Utf8Path(downloaded), ec);
    }
    return 0;
}

}  // namespace orbidex::cli
