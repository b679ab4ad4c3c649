// The declared command line: each command's CLI11 declaration parsed, its help written, its
// usage errors said in Portuguese, --json and --all added where it declares them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "cli/all_printers.h"
#include "cli/cli.h"
#include "cli/file_tools.h"
#include "cli/json_output.h"
#include "orbidex_version.h"

namespace orbidex::cli {

namespace {

// The registrars of the command files run during static initialization, in no fixed order between
// files. A function-local static is built on the first call, so the table exists whichever
// registrar comes first.
std::vector<CliCommand>& Table() {
    static std::vector<CliCommand> table;
    return table;
}

// The command being run, for UsageError's pointer to its help.
std::string gRunning;

constexpr size_t kHelpWidth = 80;

const char* const kJsonHelp =
    "escreve na saída padrão um só documento JSON com o resultado (veja orbidexctl(1))";
const char* const kAllJsonHelp =
    "com --all: escreve na saída padrão um só documento JSON com o resultado de cada "
    "impressora (veja orbidexctl(1))";
const char* const kAllHelp =
    "executa em cada impressora encontrada, lado a lado, e mostra um resumo; não leva "
    "--port";

// A built declaration: the parser, what it runs, and the options main adds to it.
struct Declared {
    // Owns the parser. The option pointers below point into it, and run may hold pointers to its
    // subcommands, so run must be called while this struct is alive.
    std::unique_ptr<CLI::App> app;
    CommandRun run;
    CLI::Option* json = nullptr;
    CLI::Option* all = nullptr;
    CLI::Option* allJson = nullptr;  // --json of a command that writes a document only with --all
};

// The filter matters: with it CLI11 lists the declared subcommands, while get_subcommands()
// without arguments gives only those found in the parsed command line. The code below uses both.
std::vector<CLI::App*> Subcommands(CLI::App& app) {
    return app.get_subcommands([](CLI::App*) { return true; });
}

// Builds a fresh parser on each call, so parsing for a run and writing a help text share no parse
// state.
Declared Declare(const CliCommand& command) {
    Declared d;
    d.app = std::make_unique<CLI::App>(command.about, command.name);
    d.app->set_help_flag();  // --help anywhere is answered before parsing
    d.app->allow_extras();   // unknown words are said here, in Portuguese
    // An option given twice: the last one counts, as it always did.
    d.app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The settings above must precede this call: CLI11 options and subcommands copy their parent's
    // defaults when they are added, and would miss anything set later.
    d.run = command.declare(*d.app);
    // A null name stands for the command itself. A name that declare did not add makes
    // get_subcommand throw.
    auto target = [&](const char* sub) { return sub ? d.app->get_subcommand(sub) : d.app.get(); };
    CLI::App* jsonTarget = command.json ? target(command.jsonSubcommand) : nullptr;
    if (jsonTarget) d.json = jsonTarget->add_flag("--json", kJsonHelp);
    // When --json and --all sit on the same parser, as in clock, a single --json serves both,
    // since CLI11 refuses the same option twice. In c2k they sit on different subcommands, so
    // from-printer gets its own --json in allJson.
    if (command.all) {
        CLI::App* allTarget = target(command.allSubcommand);
        d.all = allTarget->add_flag("--all", kAllHelp);
        // Every --all run can write its summary as a document.
        if (allTarget != jsonTarget) d.allJson = allTarget->add_flag("--json", kAllJsonHelp);
    }
    return d;
}

// The returned pointer refers to text inside the command, which must outlive its use.
const char* OldSpellingOf(const CliCommand& command, const std::string& option) {
    for (const auto& [old, current] : command.oldSpellings)
        if (current == option) return old.c_str();
    return nullptr;
}

// The first long name is preferred to a short one. A flag gives "--set", an option with a value
// "--daylight-saving on|off", and one without a type name gets VALOR.
std::string OptionLabel(const CLI::Option& o) {
    std::string label;
    if (!o.get_lnames().empty())
        label = "--" + o.get_lnames().front();
    else if (!o.get_snames().empty())
        label = "-" + o.get_snames().front();
    if (o.get_expected_max() > 0) {  // not a flag
        const std::string value = o.get_type_name();
        label += " " + (value.empty() ? std::string("VALOR") : value);
    }
    return label;
}

// An option with both a positional and a dashed name is left to Options, so it is not listed
// twice.
std::vector<CLI::Option*> Positionals(CLI::App& app) {
    return app.get_options([](CLI::Option* o) { return o->get_positional() && !o->nonpositional(); });
}

std::vector<CLI::Option*> Options(CLI::App& app) {
    return app.get_options([](CLI::Option* o) { return o->nonpositional(); });
}

// "NAME POSITIONALS [--option VALUE]..." for one (sub)command, as words.
std::vector<std::string> SynopsisWords(CLI::App& app, const std::string& prefix) {
    std::vector<std::string> words = {prefix};
    for (CLI::Option* p : Positionals(app)) {
        std::string word = p->get_name(true);
        if (p->get_expected_max() > 1) word += "...";
        // Brackets mark a positional that may be left out.
        words.push_back(p->get_required() ? word : "[" + word + "]");
    }
    for (CLI::Option* o : Options(app)) words.push_back("[" + OptionLabel(*o) + "]");
    return words;
}

// Words set in lines of at most kHelpWidth columns; the first starting after `first`, the
// others indented by `indent` blanks.
std::string Wrapped(const std::vector<std::string>& words, size_t first, size_t indent) {
    std::string text;
    size_t column = first;
    bool lineStart = true;
    for (const std::string& word : words) {
        const size_t width = TextColumns(word);
        // The blank before the word counts too: at column 74 a word of 5 columns ends exactly at
        // 80 and stays, and one of 6 moves to the next line. A word is never split, so one wider
        // than the line overflows it.
        if (!lineStart && column + 1 + width > kHelpWidth) {
            text += "\n" + std::string(indent, ' ');
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            text += ' ';
            ++column;
        }
        text += word;
        column += width;
        lineStart = false;
    }
    return text;
}

// Any run of blanks or line breaks separates words, so the line breaks of the source text are lost
// and Wrapped sets new ones.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The usage lines of a declared command, each as one line of words.
std::vector<std::vector<std::string>> SynopsisLines(const CliCommand& command, CLI::App& app) {
    const std::string prefix = std::string("orbidexctl ") + command.name;
    if (command.synopsis) {
        // A bracketed or parenthesised group stays on one line.
        std::vector<std::string> words = {prefix};
        // Counts the brackets still open. In "[--a | --b N]" the first word leaves depth at 1, so
        // the following ones are glued to it until "N]" brings it back to 0; Wrapped then sees the
        // whole group as one word.
        int depth = 0;
        bool joining = false;
        for (const std::string& w : Words(command.synopsis)) {
            if (joining)
                words.back() += " " + w;
            else
                words.push_back(w);
            for (char c : w) depth += (c == '[' || c == '(') - (c == ']' || c == ')');
            joining = depth > 0;
        }
        // A declared option the written lines leave out is added: they never fall behind.
        const std::string written = std::string(" ") + command.synopsis + " ";
        // Covers the options declared on the command itself, not those of its subcommands.
        for (CLI::Option* o : Options(app)) {
            const std::string label = OptionLabel(*o);
            const std::string name = label.substr(0, label.find(' '));
            // A match counts only when delimited on both sides, so "--all" is not taken as present
            // because "--all-x" is. The blanks put around the written text make the characters
            // before and after a match always exist.
            bool named = false;
            for (size_t at = written.find(name); at != std::string::npos && !named;
                 at = written.find(name, at + 1)) {
                const char before = written[at - 1], after = written[at + name.size()];
                named = std::strchr(" [(|", before) && std::strchr(" ])|", after);
            }
            if (!named) words.push_back("[" + label + "]");
        }
        return {words};
    }
    std::vector<std::vector<std::string>> lines;
    const std::vector<CLI::App*> subs = Subcommands(app);
    // Without subcommands there is one usage line; otherwise one for each declared subcommand.
    if (subs.empty()) return {SynopsisWords(app, prefix)};
    for (CLI::App* sub : subs) lines.push_back(SynopsisWords(*sub, prefix + " " + sub->get_name()));
    return lines;
}

// "Opções:" and a line per option; descriptions in one column.
std::string OptionsBlock(const CliCommand& command, CLI::App& app, const std::string& heading) {
    const std::vector<CLI::Option*> options = Options(app);
    if (options.empty()) return {};
    size_t column = 16;
    // Descriptions start at column 16 or further right: the longest label plus a margin of two
    // blanks on each side, so a label of 20 columns moves them to 24. The padding below depends on
    // no label being wider than this.
    for (CLI::Option* o : options) column = std::max(column, 2 + TextColumns(OptionLabel(*o)) + 2);
    std::string text = heading + "\n";
    for (CLI::Option* o : options) {
        std::string head = "  " + OptionLabel(*o);
        head.append(column - TextColumns(head), ' ');
        std::string description = o->get_description();
        std::string longName = o->get_lnames().empty() ? "" : "--" + o->get_lnames().front();
        if (const char* old = OldSpellingOf(command, longName))
            description += std::string(" (também ") + old + ")";
        text += head + Wrapped(Words(description), column, column) + "\n";
    }
    return text;
}

// The help of one command's declaration.
std::string HelpOf(const CliCommand& command, CLI::App& app) {
    std::string text;
    // The usage lines are made from the App itself, so options that Declare added, such as --json
    // and --all, appear without being written in the command's own text.
    const auto lines = SynopsisLines(command, app);
    for (size_t i = 0; i < lines.size(); ++i) {
        text += i == 0 ? "Uso: " : "     ";
        // Continuation lines are indented to just after the command name: "orbidexctl clock" takes
        // 16 columns, which with the 5 of "Uso: " and a blank gives 22.
        text += Wrapped(lines[i], 5, 5 + TextColumns(lines[i][0]) + 1) + "\n";
    }
    if (command.about && *command.about) text += std::string("\n") + command.about + "\n";
    std::string options = OptionsBlock(command, app, "Opções:");
    for (CLI::App* sub : Subcommands(app))
        options += std::string(options.empty() ? "" : "\n") +
                   OptionsBlock(command, *sub, "Opções de " + sub->get_name() + ":");
    if (!options.empty()) text += "\n" + options;
    if (command.footer && *command.footer) text += std::string("\n") + command.footer + "\n";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// "uso: orbidexctl c2k show ARQUIVO | new ARQUIVO [--model NOME] | ..." in one line.
std::string OneLineUsage(const CliCommand& command, CLI::App& app) {
    std::string text = "uso:";
    bool first = true;
    std::vector<std::vector<std::string>> lines = SynopsisLines(command, app);
    // Within a subcommand, its own line only.
    if (!app.get_subcommands().empty() && !command.synopsis) {
        const std::string sub = app.get_subcommands().front()->get_name();
        // Keeps the lines whose first element ends in the parsed subcommand's name, as "orbidexctl
        // c2k show" does for show. The size test comes first because the subtraction would wrap
        // around on a shorter text.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const auto& line) {
                                       return line[0].size() < sub.size() ||
                                              line[0].compare(line[0].size() - sub.size(),
                                                              sub.size(), sub) != 0;
                                   }),
                    lines.end());
    }
    for (const auto& line : lines) {
        text += first ? "" : " |";
        for (size_t i = 0; i < line.size(); ++i) {
            // Alternatives after the first leave out "orbidexctl NAME".
            if (!first && i == 0) {
                // For c2k this skips 11 + 3 + 1 = 15 characters, leaving "new" from "orbidexctl
                // c2k new". A second line exists only for commands with subcommands, so there is
                // always a name after the skipped part.
                text += " " + line[0].substr(std::strlen("orbidexctl ") + std::strlen(command.name) + 1);
                continue;
            }
            text += " " + line[i];
        }
        first = false;
    }
    return text;
}

// What CLI11 found wrong, said in Portuguese.
std::string ParseErrorText(const CliCommand& command, CLI::App& app, const CLI::ParseError& e) {
    // CLI11 puts the option's name before a colon in these messages. For a failed validator only
    // the text after it is kept, which is the validator's own message; for a missing value only
    // the name is kept. Errors with no case here, such as a missing required argument, are
    // answered with the usage line.
    const std::string what = e.what();
    const std::string name = what.substr(0, what.find(':'));
    if (e.get_name() == "ValidationError") {
        const size_t colon = what.find(": ");
        return colon == std::string::npos ? what : what.substr(colon + 2);
    }
    if (e.get_name() == "ArgumentMismatch") return name + " pede um valor";
    if (e.get_name() == "ConversionError") return "valor inválido: " + what;
    return OneLineUsage(command, app);
}

// The first word nothing declared took, said as what it is.
std::string ExtraText(const std::string& word, const std::string& where) {
    // These two are known options that this command or subcommand did not declare, so they are not
    // called unknown. A lone "-" counts as an argument, not as an option.
    if (word == "--json" || word == "--all") return word + " não se aplica ao comando " + where;
    if (word.size() > 1 && word[0] == '-') return "opção desconhecida \"" + word + "\"";
    return "argumento inesperado \"" + word + "\"";
}

// Names only the subcommands that were parsed, as in "c2k show".
std::string RunningName(CLI::App& app, const CliCommand& command) {
    std::string where = command.name;
    for (CLI::App* sub : app.get_subcommands()) where += " " + sub->get_name();
    return where;
}

}  // namespace

void RegisterCliCommand(const CliCommand& command) {
    // The struct is copied, but its const char* members still point at the caller's text, which
    // must last as long as the program; the registrars pass literals.
    Table().push_back(command);
}

const std::vector<CliCommand>& CliCommands() {
    return Table();
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "orbidexctl: %s\n", message.c_str());
    // The reason also goes to the JSON side, so a run with --json carries it in its document and
    // not only on stderr.
    detail::NoteJsonError(message);
    return kExitFailed;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "orbidexctl: %s\n", message.c_str());
    detail::NoteJsonError(message);
    // Still empty when the error comes before RunCommand has set it; the general help is named
    // then.
    if (gRunning.empty())
        std::fprintf(stderr, "Veja orbidexctl --help.\n");
    else
        std::fprintf(stderr, "Veja orbidexctl %s --help.\n", gRunning.c_str());
    return kExitUsage;
}

CLI::Validator Check(std::function<std::string(const std::string&)> check) {
    // CLI11 takes a non-empty return as the failure. The validator's description is left empty
    // because CLI11 would add it to the option's type name, and OptionLabel would show it in the
    // help.
    return CLI::Validator([check = std::move(check)](std::string& value) { return check(value); },
                          "");
}

std::string CommandHelp(const CliCommand& command) {
    Declared d = Declare(command);
    return HelpOf(command, *d.app);
}

std::string GeneralHelp() {
    // Sorts a copy, since the table is in registration order, which follows the unspecified
    // initialization order of the source files.
    std::vector<CliCommand> commands = CliCommands();
    std::sort(commands.begin(), commands.end(), [](const CliCommand& a, const CliCommand& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    size_t width = 0;
    for (const auto& c : commands) width = std::max(width, std::strlen(c.name));
    std::string text = std::string("orbidexctl ") + ORBIDEX_VERSION_TEXT +
                       ": o Orbidex na linha de comando\n\n"
                       "Uso: orbidexctl COMANDO [ARGUMENTOS...]\n"
                       "     orbidexctl COMANDO --help    explica um comando\n"
                       "     orbidexctl --version\n\nComandos:\n";
    for (const auto& c : commands) {
        std::string name = c.name;
        name.resize(width, ' ');
        text += "  " + name + "  " + c.summary + "\n";
    }
    text +=
        "\nOs comandos que escrevem um documento JSON (--json) ou rodam em todas as\n"
        "impressoras encontradas (--all) dizem-no no seu --help.\n"
        "\nCódigos de saída: 0 sucesso, 1 a operação falhou (erro da impressora, arquivo\n"
        "recusado, CNPJ inválido...), 2 uso incorreto.\n";
    return text;
}

int RunCommand(const CliCommand& command, const std::vector<std::string>& given) {
    // Help wins over everything else on the line, including wrong arguments and --json, and is
    // answered without starting a document.
    if (std::find(given.begin(), given.end(), "--help") != given.end() ||
        std::find(given.begin(), given.end(), "-h") != given.end()) {
        std::printf("%s\n", CommandHelp(command).c_str());
        return kExitOk;
    }
    // Set before the first possible UsageError, which uses it to point to this command's help.
    gRunning = command.name;
    // Old spellings are replaced as whole words before anything else looks at the arguments. Left
    // as they are, CLI11 would read a word like "-CNPJ0" as short options run together.
    std::vector<std::string> args = given;
    for (std::string& a : args)
        for (const auto& [old, current] : command.oldSpellings)
            if (a == old) a = current;
    const bool jsonAsked = std::find(args.begin(), args.end(), "--json") != args.end();
    // A command with --all passes even without its own --json, because the summary of an --all run
    // can be a document. Whether --all was really given is checked after parsing.
    if (jsonAsked && !command.json && !command.all)
        return UsageError(std::string("--json não se aplica ao comando ") + command.name);
    // The document holds a usage error as much as a failure.
    if (jsonAsked) detail::BeginJson();
    // Everything that can return early sits in this lambda, so each outcome, usage errors
    // included, reaches EndJson with its status.
    const int status = [&] {
        Declared d = Declare(command);
        CLI::App& app = *d.app;
        // CLI11's parse of a vector takes the words from the back, so it needs them in reverse
        // order.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        try {
            app.parse(reversed);
        } catch (const CLI::ParseError& e) {
            // An unknown option is said as such, before what it left missing.
            for (const std::string& word : app.remaining(true))
                if (word.size() > 1 && word[0] == '-')
                    return UsageError(ExtraText(word, RunningName(app, command)));
            return UsageError(ParseErrorText(command, app, e));
        }
        const std::vector<std::string> extras = app.remaining(true);
        if (!extras.empty()) {
            // A plain word where a subcommand was expected, as in "c2k foo", gets the usage line
            // with the choices; "c2k --foo" goes on to be reported as an unknown option.
            if (!Subcommands(app).empty() && app.get_subcommands().empty() && extras[0][0] != '-')
                return UsageError(OneLineUsage(command, app));
            return UsageError(ExtraText(extras[0], RunningName(app, command)));
        }
        // Commands with subcommands rely on this: their run function is not entered until one has
        // been parsed.
        if (!Subcommands(app).empty() && app.get_subcommands().empty())
            return UsageError(OneLineUsage(command, app));
        // allJson is set only where --json was added just for the sake of --all, so on its own it
        // has nothing to write.
        if (d.allJson && d.allJson->count() > 0 && d.all->count() == 0)
            return UsageError("--json vale somente com --all no comando " +
                              RunningName(app, command));
        if (d.all && d.all->count() > 0) {
            // The command's own run is not called here. The remaining words go on without the two
            // flags but with the subcommand kept: "from-printer pasta --all" passes on
            // "from-printer" and "pasta".
            std::vector<std::string> rest;
            for (const std::string& a : args)
                if (a != "--all" && a != "--json") rest.push_back(a);
            return RunOnAllPrinters(command.name, rest);
        }
        // Called while d is still in scope, since the function may ask the parser which subcommand
        // was parsed.
        return d.run();
    }();
    detail::EndJson(status);
    return status;
}

}  // namespace orbidex::cli
