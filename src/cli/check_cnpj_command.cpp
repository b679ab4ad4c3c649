#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "registration/check_digits.h"

namespace orbidex::cli {
namespace {

int RunCheckCnpj(const std::vector<std::string>& args) {
    bool lenient = false;
    std::vector<std::string> texts;
    for (const auto& a : args) {
        if (a == "--lenient")
            lenient = true;
        else
            texts.push_back(a);
    }
    if (texts.size() != 1) return Fail("usage: orbidexctl check-cnpj TEXT [--lenient]");
    bool ok = CheckCnpj(DigitsOf(texts[0]), lenient);
    std::printf("%s\n", ok ? "CNPJ correto!" : "CNPJ inválido!");
    return ok ? 0 : 1;
}

CliRegistrar reg({"check-cnpj", "checks a CNPJ's check digits (exit 0 valid, 1 not)",
                  "Usage: orbidexctl check-cnpj TEXT [--lenient]\n\n"
                  "TEXT: the CNPJ with or without punctuation (\"11.222.333/0001-81\").\n"
                  "--lenient: also accept fourteen zeros, fourteen ones or no digits.",
                  RunCheckCnpj});

}  // namespace
}  // namespace orbidex::cli
