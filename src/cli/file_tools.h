#pragma once
// Helpers shared by orbidexctl's file and check-digit commands.
#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orbidex::cli {

// Characters (not bytes) of a UTF-8 text, for column widths.
size_t TextColumns(std::string_view utf8);

// `utf8` followed by blanks up to `columns` characters (not bytes), for listings with accented
// labels.
std::string PadColumns(std::string_view utf8, size_t columns);

// "--model NOME" (a printer model's name, as ModelFromText reads it) into `model`.
void AddModelOption(CLI::App& app, int& model, const std::string& description);

// "--promo N": the promotional bitmap's number (1 to 5) into `number`.
void AddPromoOption(CLI::App& app, int& number, const std::string& description);

// check-cnpj and check-cpf: one TEXT and an optional "--lenient"; prints "<name> correto!" or
// "<name> inválido!" and returns 0 or 1.
std::function<std::function<int()>(CLI::App&)> DigitCheck(
    const char* name, bool (*check)(std::string_view digits, bool lenient),
    const char* lenientHelp);

}  // namespace orbidex::cli
