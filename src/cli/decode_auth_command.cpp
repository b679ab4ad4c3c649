#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "readings/digital_auth.h"

namespace orbidex::cli {
namespace {

int RunDecodeAuth(const std::vector<std::string>& args) {
    if (args.empty()) return Fail("usage: orbidexctl decode-auth CODE");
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

CliRegistrar reg(
    {"decode-auth", "decodes a digital authentication code",
     "Usage: orbidexctl decode-auth CODE\n\n"
     "CODE: the 40 hexadecimal characters of a document's digital authentication, with\n"
     "or without the blanks or dashes between its fields. Prints the CNPJ, the COO and\n"
     "the final emission date.",
     RunDecodeAuth});

}  // namespace
}  // namespace orbidex::cli
