/*
 * Turns a logo in the form the printer returns it into a bitmap file. The input is read whole and
 * converted in memory before anything is written, so a file that cannot be read or converted
 * leaves the output untouched.
 */
#include <memory>
#include <string>

#include "cli/cli.h"
#include "platform/atomic_file.h"
#include "programming/logo.h"

namespace orbidex::cli {
namespace {

int RunLogo2Bmp(const std::vector<std::string>& args) {
    std::string readBack, error;
    if (!ReadWholeFile(args[0], readBack, &error)) return Fail(error);
    std::string bmp;
    if (!LogoReadBackToBitmap(readBack, bmp))
        return Fail(args[0] + ": não é um logotipo lido da impressora (menor que o tamanho do "
                    "cabeçalho)");
    if (!WriteFileAtomically(args[1], bmp, &error)) return Fail(error);
    return 0;
}

CliRegistrar reg({
    .name = "logo2bmp",
    .summary = "grava como .bmp um logotipo lido da impressora",
    .about = "ENTRADA traz o logotipo como a impressora o devolve (largura e altura, dois bytes\n"
             "cada, o mais alto primeiro, mais um byte de cabeçalho e as linhas de cima para\n"
             "baixo); SAÍDA vira um bitmap monocromático.",
    .declare = [](CLI::App& app) -> CommandRun {
        // Made with both elements from the start because the options keep references to them;
        // growing the vector after that could leave those references dangling.
        auto files = std::make_shared<std::vector<std::string>>(2);
        app.add_option("ENTRADA", (*files)[0])->required();
        app.add_option("SAÍDA", (*files)[1])->required();
        return [files] { return RunLogo2Bmp(*files); };
    }});

}  // namespace
}  // namespace orbidex::cli
