#include <memory>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "readings/digital_auth.h"

namespace orbidex::cli {
namespace {

int RunDecodeAuth(const std::vector<std::string>& args) {
    // The code may be typed as printed, its fields separated by blanks or dashes.
    std::string code;
    for (const auto& a : args)
        for (char c : a)
            if (c != ' ' && c != '-' && c != '.' && c != '\t') code += c;
    AuthDecoded decoded;
    AuthError error = DecodeAuthentication(code, decoded);
    if (error != AuthError::None) return Fail(AuthErrorText(error));
    std::printf("CNPJ: %s\nCOO: %s\nData Final Emissão: %s\n", decoded.cnpj.c_str(),
                decoded.coo.c_str(), decoded.dateTime.c_str());
    return 0;
}

CliRegistrar reg({
    .name = "decode-auth",
    .summary = "decodifica a autenticação digital de um documento",
    .about = "CÓDIGO: os 40 caracteres hexadecimais da autenticação digital de um documento,\n"
             "com ou sem os espaços ou traços entre os campos. Mostra o CNPJ, o COO e a data\n"
             "final de emissão.",
    .declare = [](CLI::App& app) -> CommandRun {
        auto code = std::make_shared<std::vector<std::string>>();
        // Typed as printed, the code's fields may come as separate words.
        app.add_option("CÓDIGO", *code)
            ->required()
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        return [code] { return RunDecodeAuth(*code); };
    }});

}  // namespace
}  // namespace orbidex::cli
