/*
 * Adds the bmp2logo command, which turns a bitmap file into the printer's logo stream. RunBmp2Logo
 * reads the whole input, converts it in memory and writes the output only when the check passes,
 * so a refused bitmap leaves an existing output file as it was.
 */
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/file_tools.h"
#include "platform/atomic_file.h"
#include "platform/encoding.h"
#include "programming/logo.h"

namespace orbidex::cli {
namespace {

struct Bmp2LogoOptions {
    std::string in, out;
    int number = 0;  // the promotional bitmap's, 0 for a logo
};

int RunBmp2Logo(const Bmp2LogoOptions& o) {
    const std::vector<std::string> files = {o.in, o.out};
    const bool promotional = o.number != 0;
    const int number = o.number;
    std::string bmp, error;
    if (!ReadWholeFile(files[0], bmp, &error)) return Fail(error);
    std::string stream;
    BitmapCheck check = ConvertBitmapBytes(bmp, promotional, number, stream);
    if (check.error) {
        // The error text may span lines; it is joined into one to follow the file name: "a\r\nb"
        // becomes "a b".
        std::string text;
        for (char c : BitmapErrorText(check, promotional))
            if (c != '\r') text += c == '\n' ? ' ' : c;
        return Fail(files[0] + ": " + text);
    }
    if (!WriteFileAtomically(files[1], stream, &error)) return Fail(error);
    return 0;
}

CliRegistrar reg({
    .name = "bmp2logo",
    .summary = "converte um .bmp monocromático no fluxo de logotipo (.bin)",
    .about = "Confere um bitmap de 1 bit sem compressão e grava o fluxo de comandos de logotipo\n"
             "da impressora: 576 pixels de largura e até 100 de altura para o logotipo de topo,\n"
             "até 200 x 168 para o logotipo lateral.",
    .declare = [](CLI::App& app) -> CommandRun {
        // Shared because parsing fills these fields after declare has returned; the returned
        // function keeps them alive until the command runs.
        auto o = std::make_shared<Bmp2LogoOptions>();
        app.add_option("ENTRADA", o->in)->required();
        app.add_option("SAÍDA", o->out)->required();
        AddPromoOption(app, o->number, "bitmap promocional número N (1 a 5), no máximo 576 x 58");
        return [o] { return RunBmp2Logo(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
