#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "registration/check_digits.h"

namespace orbidex::cli {
namespace {

int RunCheckCpf(const std::vector<std::string>& args) {
    bool lenient = false;
    std::vector<std::string> texts;
    for (const auto& a : args) {
        if (a == "--lenient")
            lenient = true;
        else
            texts.push_back(a);
    }
    if (texts.size() != 1) return Fail("usage: orbidexctl check-cpf TEXT [--lenient]");
    bool ok = CheckCpf(DigitsOf(texts[0]), lenient);
    std::printf("%s\n", ok ? "CPF correto!" : "CPF inválido!");
    return ok ? 0 : 1;
}

CliRegistrar reg({"check-cpf", "checks a CPF's check digits (exit 0 valid, 1 not)",
                  "Usage: orbidexctl check-cpf TEXT [--lenient]\n\n"
                  "TEXT: the CPF with or without punctuation (\"529.982.247-25\").\n"
                  "--lenient: also accept eleven zeros, eleven ones or no digits.",
                  RunCheckCpf});

}  // namespace
}  // namespace orbidex::cli
