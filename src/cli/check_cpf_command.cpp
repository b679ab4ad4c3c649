#include "cli/cli.h"
#include "cli/file_tools.h"
#include "registration/check_digits.h"

namespace orbidex::cli {
namespace {

int RunCheckCpf(const std::vector<std::string>& args) {
    return RunDigitCheck(args, "CPF", CheckCpf);
}

CliRegistrar reg({"check-cpf", "checks a CPF's check digits (exit 0 valid, 1 not)",
                  "Usage: orbidexctl check-cpf TEXT [--lenient]\n\n"
                  "TEXT: the CPF with or without punctuation (\"529.982.247-25\").\n"
                  "--lenient: also accept eleven zeros, eleven ones or no digits.",
                  RunCheckCpf});

}  // namespace
}  // namespace orbidex::cli
