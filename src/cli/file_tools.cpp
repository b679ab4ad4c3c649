/*
 * Measures and pads UTF-8 text for listings, and builds the options and check-digit commands that
 * several commands share. The option helpers keep a reference to the caller's variable, so it must
 * outlive the parsing; a value is checked before it is stored. DigitCheck works in two stages: its
 * result declares the options, and that in turn returns the callable that runs the check.
 */
#include "cli/file_tools.h"

#include <cstdio>
#include <memory>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "registration/check_digits.h"
#include "shared/printer_model.h"

namespace orbidex::cli {

size_t TextColumns(std::string_view utf8) {
    size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
    // characters: "número" has 7 bytes and gives 6.
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    return characters;
}

std::string PadColumns(std::string_view utf8, size_t columns) {
    const size_t characters = TextColumns(utf8);
    std::string out(utf8);
    // Text as wide as the column or wider is returned whole, not cut; the test also keeps the
    // unsigned subtraction from wrapping.
    if (characters < columns) out.append(columns - characters, ' ');
    return out;
}

void AddModelOption(CLI::App& app, int& model, const std::string& description) {
    app.add_option_function<std::string>(
           "--model", [&model](const std::string& name) { model = ModelFromText(name); },
           description)
        ->type_name("NOME")
        ->check(Check([](const std::string& name) {
            return ModelFromText(name) == ModelNone ? "modelo desconhecido \"" + name + "\""
                                                    : std::string();
        }));
}

void AddPromoOption(CLI::App& app, int& number, const std::string& description) {
    app.add_option("--promo", number, description)
        ->type_name("N")
        ->check(Check([](const std::string& n) {
            // Tests the text, not the number, so "05" is refused although its value is in range.
            return n.size() == 1 && n[0] >= '1' && n[0] <= '5' ? std::string()
                                                               : "o número do bitmap vai de 1 a 5";
        }));
}

namespace {

int RunDigitCheck(const std::string& text, bool lenient, const char* name,
                  bool (*check)(std::string_view digits, bool lenient)) {
    bool ok = check(DigitsOf(text), lenient);
    const std::string verdict = std::string(name) + (ok ? " correto!" : " inválido!");
    if (JsonMode()) {
        JsonDocument() = {{"input", text},
                          {"digits", std::string(DigitsOf(text))},
                          {"lenient", lenient},
                          {"valid", ok}};
        if (!ok) detail::NoteJsonError(verdict);
        return ok ? 0 : 1;
    }
    std::printf("%s\n", verdict.c_str());
    return ok ? 0 : 1;
}

}  // namespace

std::function<std::function<int()>(CLI::App&)> DigitCheck(
    const char* name, bool (*check)(std::string_view digits, bool lenient),
    const char* lenientHelp) {
    return [=](CLI::App& app) -> std::function<int()> {
        struct Options {
            std::string text;
            bool lenient = false;
        };
        auto o = std::make_shared<Options>();
        app.add_option("TEXTO", o->text)->required();
        app.add_flag("--lenient", o->lenient, lenientHelp);
        // The name is captured as a bare pointer, so its text must last as long as the returned
        // callable, as a string literal does.
        return [=] { return RunDigitCheck(o->text, o->lenient, name, check); };
    };
}

}  // namespace orbidex::cli
