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

const char* const kTextOptionsHelp =
    "  --text             grava em ARQUIVO a leitura convertida em texto, como as telas;\n"
    "                     se a leitura parar no meio, ARQUIVO fica como estava e o que\n"
    "                     chegou fica em NOME.parcial.bin (NOME: ARQUIVO sem o .txt)\n"
    "  --raw ARQUIVO      com --text: guarda também a leitura como a impressora a enviou\n";

int TakeTextOptions(std::vector<std::string>& args, TextOptions& options) {
    auto text = std::find(args.begin(), args.end(), "--text");
    if (text != args.end()) {
        options.text = true;
        args.erase(text);
    }
    auto raw = std::find(args.begin(), args.end(), "--raw");
    if (raw == args.end()) return 0;
    if (raw + 1 == args.end() || (raw + 1)->empty()) {
        Fail("--raw pede o nome do arquivo");
        return 2;
    }
    options.raw = *(raw + 1);
    args.erase(raw, raw + 2);
    if (!options.text) {
        Fail("--raw só vale junto com --text");
        return 2;
    }
    return 0;
}

std::string DownloadTarget(const TextOptions& options, const std::string& output) {
    if (!options.raw.empty()) return options.raw;
    return options.text ? PartialStreamPath(output) : output;
}

void TellPartialKept(const TextOptions& options, const std::string& output,
                     const std::string& downloaded, uint64_t bytes) {
    if (!options.text) return;
    std::string text = PartialKeptText(output, downloaded, bytes);
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, " ");
    std::fprintf(stderr, "orbidexctl: %s\n", text.c_str());
}

int ConvertReading(const TextOptions& options, const std::string& downloaded,
                   const std::string& output) {
    std::string error;
    if (!ConvertPrintStreamFile(downloaded, output, App().PrinterModel.load(), &error)) {
        return Fail("a conversão para texto falhou: " + error + "; " + downloaded +
                    " guarda a leitura como a impressora a enviou");
    }
    if (options.raw.empty()) {
        std::error_code ec;
        std::filesystem::remove(Utf8Path(downloaded), ec);
    }
    return 0;
}

}  // namespace orbidex::cli
