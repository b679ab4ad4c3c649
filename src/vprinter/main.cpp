// orbidex-vprinter: one fiscal printer of any of the nine models on a pseudo-terminal.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/printer_model.h"
#include "vprinter/module_cheque.h"
#include "vprinter/module_fiscal.h"
#include "vprinter/module_intervention.h"
#include "vprinter/pty_printer.h"

using namespace orbidex;
using namespace orbidex::vprinter;

namespace {

const char kUsageHead[] =
    "Uso: orbidex-vprinter [OPÇÕES]\n"
    "\n"
    "Uma impressora fiscal num pseudoterminal, anunciada para que o Orbidex a encontre.\n";

// ApplyOptions keeps this promise: main calls it after LoadState, so a value given on the command
// line replaces the one read from the file.
const char kUsageFoot[] = "As opções da linha de comando valem mais que o arquivo de estado.\n";

// This text is maintained by hand beside the branches of Control. A new control word, limit or
// default has to be changed in both places, as with the AA55 that mt-word falls back to.
const char kControlHelp[] =
    "Linhas de controle (entrada padrão; uma chave sem on/off alterna):\n"
    "  paper-end [on|off]      fim do papel\n"
    "  near-end [on|off]       pouco papel\n"
    "  drawer [on|off]         gaveta aberta\n"
    "  cheque [on|off]         cheque inserido\n"
    "  slip [on|off]           documento para autenticar inserido\n"
    "  cover [on|off]          tampa da impressora térmica aberta\n"
    "  impact-cover [on|off]   tampa da impressora de impacto aberta\n"
    "  cabinet [on|off]        gabinete aberto\n"
    "  mit [on|off]            modo de intervenção técnica\n"
    "  auto-cheque [on|off]    põe um cheque quando pedido e o tira depois de impresso\n"
    "  busy MS                 fica ocupada por MS milissegundos\n"
    "  off                     desliga a impressora (o dispositivo some)\n"
    "  on                      religa a impressora\n"
    "  silent [on|off]         para de responder\n"
    "  delay MS                responde depois de MS milissegundos\n"
    "  error CÓDIGO:CMD        responde o erro CÓDIGO ao comando FS CMD; error clear o tira\n"
    "  fail-at K TIPO          falha no K-ésimo quadro a partir de agora (1: o próximo):\n"
    "                          error CÓDIGO, silent ou off; fail-at clear cancela\n"
    "  adapter MS[:BYTES]      adaptador USB que acumula; adapter off o tira\n"
    "  mfd-replace             instala uma MFD nova, não cadastrada\n"
    "  mt-word POS [HEX]       grava uma palavra (padrão AA55) na memória de trabalho\n"
    "                          (FS R 201 0030003)\n"
    "  transport-slot N on|off o registrador 094 e sua posição de FS R 201 0010007\n"
    "  status                  mostra o estado\n"
    "  help                    mostra estas linhas\n"
    "  quit                    encerra (exit também)\n";

// What ParseArgs collects. The optional fields tell "not given" apart from a real value, so
// ApplyOptions can leave the loaded state alone where the user said nothing. The pty and faults
// members are written directly by the option callbacks and are handed on whole.
struct Options {
    std::optional<int> model, speed, firmware, ecf, portType;
    std::optional<bool> mit;
    std::optional<std::string> serial;
    // An empty path means no state file: main loads nothing and SaveState reports success without
    // writing.
    std::string stateFile;
    bool replaceMfd = false;
    PtyOptions pty;
    Faults faults;
};

// Accepts plain digits only, with no sign or blanks. The limit of 9 digits keeps std::stoi from
// overflowing, since 999999999 still fits an int. On failure `value` is left as it was.
bool ParseInt(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stoi(text);
    return true;
}

// Takes the dotted form or the bare number. "01.04.00" loses its dots to become "010400", which
// parses to 10400, the same as typing 10400.
bool ParseFirmware(std::string text, int& value) {
    if (text.size() == 8 && text[2] == '.' && text[5] == '.')
        text = text.substr(0, 2) + text.substr(3, 2) + text.substr(6, 2);
    return ParseInt(text, value) && value <= 999999;
}

// The code must be exactly three digits and the command between 200 and 255. "088:201" stores
// errorFor[201] = "088"; the code stays text so that its leading zero survives. A later fault for
// the same command replaces the earlier one, and bad input leaves `faults` untouched.
bool ParseErrorFault(const std::string& text, Faults& faults) {
    size_t colon = text.find(':');
    int code = 0, command = 0;
    if (colon != 3 || !ParseInt(text.substr(0, 3), code) ||
        !ParseInt(text.substr(colon + 1), command) || command < 200 || command > 255)
        return false;
    faults.errorFor[command] = text.substr(0, 3);
    return true;
}

// Without a colon, substr(0, npos) is the whole text and bytes stays 0. Both parts are parsed
// before anything is stored, so "40:64" sets a hold of 40 ms and packets of 64 bytes, while "40:"
// fails and changes nothing.
bool ParseAdapter(const std::string& text, Faults& faults) {
    size_t colon = text.find(':');
    int ms = 0, bytes = 0;
    if (!ParseInt(text.substr(0, colon), ms)) return false;
    if (colon != std::string::npos && !ParseInt(text.substr(colon + 1), bytes)) return false;
    faults.adapterHoldMs = static_cast<uint32_t>(ms);
    faults.adapterPacketBytes = static_cast<size_t>(bytes);
    return true;
}

// Leaves `value` alone when the text is neither word; callers rely on this to keep the default
// they set beforehand.
bool ParseOnOff(const std::string& text, bool& value) {
    if (text == "on")
        value = true;
    else if (text == "off")
        value = false;
    else
        return false;
    return true;
}

// The options and faults, each declared once: its value name, its help lines (broken where
// the help breaks them) and the check that says what is wrong with a value.
struct Declared {
    // The option callbacks hold references into the Options passed to Declare, so that object must
    // outlive any parse done with this app.
    CLI::App app{"", "orbidex-vprinter"};
    std::map<const CLI::Option*, std::string> what;  // "precisa de ..." for a missing value
    // A std::list because CLI11 keeps a reference to each string: growing a list never moves its
    // elements, whereas a vector would leave the earlier bindings dangling.
    std::list<std::string> values;                    // what CLI11 binds; kept by the checks
};

// Adapts a checker to CLI11's validator signature, where a non-empty result is the error message.
// CLI11 passes a mutable string, but the checker sees it as const and cannot rewrite it. The empty
// description matters to Help, because CLI11 appends validator descriptions to get_type_name().
CLI::Validator Check(std::function<std::string(const std::string&)> check) {
    return CLI::Validator([check = std::move(check)](std::string& value) { return check(value); },
                          "");
}

// Binds every option to `o` through its callback. Values reach `o` while CLI11 parses, so after a
// failed parse `o` may be partly filled and must not be used. The order of the declarations is
// also the order in the help text.
void Declare(Declared& d, Options& o) {
    CLI::App& app = d.app;
    // Removes CLI11's own help option; ParseArgs looks for --help and -h itself and prints the
    // text built by Help.
    app.set_help_flag();
    // Unknown words are gathered in remaining() instead of raising CLI11's error, which lets
    // ParseArgs report them in Portuguese.
    app.allow_extras();
    // Defaults are copied into an option when it is added, so this has to precede the
    // declarations. Repeating an option is then allowed and the last value counts.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    auto value = [&](const char* name, const char* valueName, const char* what, const char* help,
                     std::function<std::string(const std::string&)> take) {
        // `take` both checks and keeps the value: "" when it took it, else what is wrong.
        CLI::Option* option = app.add_option(name, d.values.emplace_back(), help)
                                  ->type_name(valueName)
                                  ->check(Check(take));
        // ParseArgs looks this phrase up when the option was given without its value.
        d.what[option] = what;
        return option;
    };
    // The callback runs when the flag is present and stores `set`, which lets the --no-... flags
    // write false with the same helper that writes true for the others.
    auto flag = [&](const char* name, bool& target, bool set, const char* help) {
        return app.add_flag_callback(name, [&target, set] { target = set; }, help);
    };
    // Options added from here on belong to this group, until the group is changed again for the
    // fault options below. Help uses the group names as headings.
    app.option_defaults()->group("Opções");
    value("--model", "NOME", "um modelo",
          "TR-10, TR-20T, TR-10 USB, TR-30 L, TR-30 H, TR-30 M (padrão),\nVEGA 1, VEGA 2, VEGA 3",
          [&o](const std::string& name) -> std::string {
              const int model = ModelFromText(name);
              // ModelFromText answers 0 for a name it does not know, so 0 is never stored as a
              // model.
              if (model == 0) return "modelo desconhecido \"" + name + "\"";
              o.model = model;
              return {};
          });
    value("--speed", "BPS", "uma velocidade",
          "velocidade: 9600 (padrão), 19200, 38400, 57600, 115200, 230400",
          [&o](const std::string& text) -> std::string {
              int n = 0;
              if (!ParseInt(text, n) || (n != 9600 && n != 19200 && n != 38400 && n != 57600 &&
                                         n != 115200 && n != 230400))
                  return "velocidade não suportada " + text;
              o.speed = n;
              return {};
          });
    value("--firmware", "VERSÃO", "uma versão", "01.04.00 ou 10400 (padrão)",
          [&o](const std::string& text) -> std::string {
              int n = 0;
              if (!ParseFirmware(text, n)) return "versão de firmware inválida " + text;
              o.firmware = n;
              return {};
          });
    value("--serial", "TEXTO", "um número de série", "número de série (até 21 caracteres)",
          [&o](const std::string& text) -> std::string {
              if (text.size() > 21) return "número de série com mais de 21 caracteres";
              o.serial = text;
              return {};
          });
    value("--ecf", "N", "um número", "número do ECF, de 1 a 999",
          [&o](const std::string& text) -> std::string {
              int n = 0;
              if (!ParseInt(text, n) || n < 1 || n > 999) return "número do ECF inválido " + text;
              o.ecf = n;
              return {};
          });
    // Only the word is checked here. Whether the model has such a port is decided in main, once
    // the model from the state file or from --model is settled.
    value("--port-coding", "PORTA", "fiscal, serial ou usb",
          "fiscal, serial ou usb: a porta que o registrador 144 informa",
          [&o](const std::string& text) -> std::string {
              if (text == "fiscal")
                  o.portType = 0;
              else if (text == "serial")
                  o.portType = 1;
              else if (text == "usb")
                  o.portType = 2;
              else
                  return "--port-coding aceita fiscal, serial ou usb";
              return {};
          });
    value("--mit", "on|off", "on ou off", "modo de intervenção técnica",
          [&o](const std::string& text) -> std::string {
              bool on = false;
              if (!ParseOnOff(text, on)) return "--mit aceita on ou off";
              o.mit = on;
              return {};
          });
    value("--state", "ARQUIVO", "um arquivo", "carrega o estado de ARQUIVO e o grava ali ao sair",
          [&o](const std::string& path) {
              o.stateFile = path;
              return std::string();
          });
    value("--link", "CAMINHO", "um caminho", "mantém um link simbólico para o dispositivo em CAMINHO",
          [&o](const std::string& path) {
              o.pty.linkPath = path;
              return std::string();
          });
    flag("--no-pacing", o.pty.pacing, false,
         "escreve as respostas de uma vez, não na velocidade da linha");
    flag("--no-announce", o.pty.announce, false,
         "não anuncia o dispositivo no mapa de portas do Orbidex");
    flag("--replace-mfd", o.replaceMfd, true,
         "instala uma MFD nova ao iniciar (cadastrada depois com FS M 207)");
    app.option_defaults()->group("Falhas");
    flag("--silent", o.faults.silent, true, "nunca responde");
    value("--delay", "MS", "milissegundos", "responde depois de MS milissegundos",
          [&o](const std::string& text) -> std::string {
              int n = 0;
              if (!ParseInt(text, n)) return "atraso inválido " + text;
              o.faults.delayMs = static_cast<uint32_t>(n);
              return {};
          });
    // "3:50" gives 3 pieces with 50 ms between them, and "3" alone keeps the 100 ms default. At
    // least one piece is required, but a pause of 0 is accepted.
    value("--split", "N[:MS]", "N[:MS]", "corta cada resposta em N pedaços, MS (padrão 100) de intervalo",
          [&o](const std::string& text) -> std::string {
              const size_t colon = text.find(':');
              int n = 0, pause = 100;
              if (!ParseInt(text.substr(0, colon), n) || n < 1 ||
                  (colon != std::string::npos && !ParseInt(text.substr(colon + 1), pause)))
                  return "divisão inválida " + text;
              o.faults.splitPieces = static_cast<size_t>(n);
              o.faults.splitPauseMs = static_cast<uint32_t>(pause);
              return {};
          });
    // One --error per command: every one is kept.
    value("--error", "CÓDIGO:CMD", "CÓDIGO:CMD",
          "responde o erro CÓDIGO ao comando FS CMD (--error 088:201)",
          [&o](const std::string& text) -> std::string {
              return ParseErrorFault(text, o.faults) ? std::string()
                                                     : "falha de erro inválida " + text;
          })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    flag("--garbage", o.faults.garbage, true, "responde ruído");
    value("--adapter", "MS[:BYTES]", "MS[:BYTES]",
          "entrega por um adaptador USB que acumula: respostas retidas MS\nmilissegundos e "
          "entregues juntas, no máximo BYTES por entrega",
          [&o](const std::string& text) -> std::string {
              return ParseAdapter(text, o.faults) ? std::string() : "adaptador inválido " + text;
          });
}

// "Opções:" and "Falhas:", a line per option, the descriptions in one column.
std::string Help(Declared& d) {
    constexpr size_t kColumn = 24;
    std::string text = std::string(kUsageHead);
    // Groups are listed in the order their first option was declared, each once.
    std::vector<std::string> groups;
    for (const CLI::Option* option : d.app.get_options())
        if (option->nonpositional() &&
            std::find(groups.begin(), groups.end(), option->get_group()) == groups.end())
            groups.push_back(option->get_group());
    text += "\n";
    for (const std::string& group : groups) {
        text += group + ":\n";
        for (const CLI::Option* option : d.app.get_options()) {
            if (!option->nonpositional() || option->get_group() != group) continue;
            std::string head = "  --" + option->get_lnames().front();
            // Flags expect no value, so they show no value name.
            if (option->get_expected_max() > 0) head += " " + option->get_type_name();
            // Widths in characters: a value name may be accented.
            size_t columns = 0;
            // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx.
            // "VERSÃO" is 7 bytes but 6 columns; counting bytes would shift its description one
            // place to the left.
            for (char c : head) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            // "  --model NOME" is 14 columns wide, so 10 blanks bring the description to column
            // 24. A head too wide for the column still gets one blank.
            head.append(kColumn > columns + 1 ? kColumn - columns : 1, ' ');
            std::string description = option->get_description();
            // Indents the continuation lines of a description to the same column. The step of
            // kColumn + 1 jumps over the newline and the blanks just inserted, so the next search
            // starts at the text that follows.
            for (size_t p = 0; (p = description.find('\n', p)) != std::string::npos;
                 p += kColumn + 1)
                description.insert(p + 1, std::string(kColumn, ' '));
            text += head + description + "\n";
        }
    }
    return text + "\n" + kUsageFoot;
}

// Returns 2, the exit status for a bad command line, so that callers can return its result
// directly.
int Usage(Declared& d, const std::string& problem) {
    std::fprintf(stderr, "orbidex-vprinter: %s\n\n%s", problem.c_str(), Help(d).c_str());
    return 2;
}

// A problem found after the parsing (an option the model refuses).
int Usage(const std::string& problem) {
    // Declare needs an Options to bind to. Nothing is parsed here, so it stays at its defaults and
    // serves just to build the help.
    Options unused;
    Declared d;
    Declare(d, unused);
    return Usage(d, problem);
}

// Returns nullopt when the program should go on, otherwise the exit status: 0 after help, 2 after
// a usage error.
std::optional<int> ParseArgs(int argc, char** argv, Options& o) {
    Declared d;
    Declare(d, o);
    // The scan comes before the parse, so --help works even when the rest of the line is wrong.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s\n%s", Help(d).c_str(), kControlHelp);
            return 0;
        }
    }
    std::vector<std::string> args;
    // CLI11's parse on a vector takes the arguments from the back, so they are handed over in
    // reverse order.
    for (int i = argc - 1; i >= 1; --i) args.push_back(argv[i]);
    try {
        d.app.parse(args);
    } catch (const CLI::ParseError& e) {
        // An unknown option is reported ahead of the parse error, since a misspelt name is often
        // what upset the parsing of the words after it.
        for (const std::string& word : d.app.remaining())
            if (!word.empty() && word[0] == '-') return Usage(d, "opção desconhecida " + word);
        const std::string what = e.what();
        // CLI11 messages begin with the option name and a colon. For a missing value that name
        // finds the phrase in `what`, giving for example "--model precisa de um modelo".
        const std::string name = what.substr(0, what.find(':'));
        if (e.get_name() == "ArgumentMismatch")
            for (const auto& [option, needs] : d.what)
                if (option->get_name() == name) return Usage(d, name + " precisa de " + needs);
        // Drops the option name from the message and keeps the checker's own words: "--speed:
        // velocidade não suportada 1200" is shown as "velocidade não suportada 1200".
        const size_t colon = what.find(": ");
        return Usage(d, colon == std::string::npos ? what : what.substr(colon + 2));
    }
    // The parse succeeded but left words over; the program takes no positional arguments, so the
    // first of them is reported.
    if (!d.app.remaining().empty()) return Usage(d, "opção desconhecida " + d.app.remaining()[0]);
    return std::nullopt;
}

// Overrides just the fields given on the command line. It does not check that they fit together;
// main does that afterwards with EncodePortRegister.
void ApplyOptions(const Options& o, PrinterState& s) {
    if (o.model) s.model = *o.model;
    if (o.speed) s.speed = *o.speed;
    if (o.firmware) s.firmware = *o.firmware;
    if (o.serial) s.serial = *o.serial;
    if (o.ecf) s.ecfNumber = *o.ecf;
    if (o.portType) s.portType = *o.portType;
    if (o.mit) s.mit = *o.mit;
}

bool SaveState(PtyPrinter& printer, const std::string& path) {
    if (path.empty()) return true;
    // The snapshot is taken inside WithEngine and written to disk outside it, so the file work is
    // not part of the engine callback.
    StateFile file = printer.WithEngine([](Engine& e) { return e.SaveState(); });
    std::string error;
    if (!file.Write(path, &error)) {
        std::fprintf(stderr, "orbidex-vprinter: não foi possível gravar o estado: %s\n",
                     error.c_str());
        return false;
    }
    return true;
}

void PrintStatus(PtyPrinter& printer) {
    // The device and the other side's speed come from the printer rather than the engine, so they
    // are fetched before the callback. An empty device name is shown as "desligada".
    std::string device = printer.Device();
    int other = printer.OtherSideSpeed();
    printer.WithEngine([&](Engine& e) {
        const PrinterState& s = e.State();
        std::printf(
            "%s, firmware %06d, ECF %03d, %s, %d bit/s (outro lado %d), status %s, COO %06d%s\n",
            std::string(ModelText(s.model)).c_str(), s.firmware, s.ecfNumber,
            device.empty() ? "desligada" : device.c_str(), s.speed, other, e.StatusDigits().c_str(),
            s.coo, s.mit ? ", MIT" : "");
    });
}

// One control line; false for "quit".
bool Control(const std::string& line, PtyPrinter& printer, const std::string& stateFile) {
    std::istringstream in(line);
    // Words missing from the line stay empty, and the branches below read an empty word as "not
    // given". Anything after the fourth word is ignored.
    std::string word, arg, kind, code;
    in >> word >> arg >> kind >> code;
    if (word.empty()) return true;
    // Without an argument the flag is inverted; with on or off it takes that value. Any other word
    // prints a message and leaves the flag unchanged.
    auto toggle = [&](bool& flag) {
        bool value = !flag;
        if (!arg.empty() && !ParseOnOff(arg, value)) {
            std::printf("%s aceita on ou off\n", word.c_str());
            return;
        }
        flag = value;
    };
    // Pairs a control word with the sensor flag it drives, so that a plain sensor needs one row in
    // the table and no branch of its own.
    struct Switch {
        const char* name;
        bool Conditions::*member;
    };
    static const Switch kSwitches[] = {
        {"paper-end", &Conditions::paperEnd},
        {"near-end", &Conditions::paperNearEnd},
        {"drawer", &Conditions::drawerOpen},
        {"cheque", &Conditions::chequeInserted},
        {"slip", &Conditions::slipInserted},
        {"cover", &Conditions::thermalCoverOpen},
        {"impact-cover", &Conditions::impactCoverOpen},
        {"cabinet", &Conditions::cabinetOpen},
    };
    for (const Switch& sw : kSwitches) {
        if (word == sw.name) {
            printer.WithEngine([&](Engine& e) {
                toggle(e.State().conditions.*sw.member);
                // A slip put in completes an authentication that waits for it.
                if (sw.member == &Conditions::slipInserted && e.State().conditions.slipInserted)
                    InsertSlip(e);
                // The cheque unit follows its sensor (a printed cheque taken out...).
                if (sw.member == &Conditions::chequeInserted) {
                    if (e.State().conditions.chequeInserted)
                        InsertCheque(e);
                    else
                        RemoveCheque(e);
                }
            });
            // PrintStatus enters WithEngine itself, so it is called after the callback above has
            // returned.
            PrintStatus(printer);
            std::fflush(stdout);  // stdout may be a pipe or a log file that someone watches
            return true;
        }
    }
    int n = 0;
    if (word == "auto-cheque") {
        printer.WithEngine([&](Engine& e) {
            // The setting belongs to the cheque module and is reached through functions, so a copy
            // is toggled and then stored back. After a bad argument the copy is unchanged and the
            // same value is stored again.
            bool on = AutoCheque(e);
            toggle(on);
            SetAutoCheque(e, on);
            std::printf("auto-cheque %s\n", on ? "ligado" : "desligado");
        });
    } else if (word == "mit") {
        printer.WithEngine([&](Engine& e) { toggle(e.State().mit); });
        PrintStatus(printer);
    } else if (word == "silent") {
        printer.WithEngine([&](Engine& e) { toggle(e.GetFaults().silent); });
    } else if (word == "delay" && ParseInt(arg, n)) {
        printer.WithEngine([&](Engine& e) { e.GetFaults().delayMs = static_cast<uint32_t>(n); });
    } else if (word == "error" && arg == "clear") {
        printer.WithEngine([&](Engine& e) { e.GetFaults().errorFor.clear(); });
    } else if (word == "error") {
        bool ok =
            printer.WithEngine([&](Engine& e) { return ParseErrorFault(arg, e.GetFaults()); });
        if (!ok) std::printf("uso: error CÓDIGO:CMD (error 088:201) ou error clear\n");
    } else if (word == "fail-at" && arg == "clear") {
        printer.WithEngine([&](Engine& e) { e.GetFaults().failAtFrame = 0; });
    } else if (word == "fail-at" && ParseInt(arg, n) && n > 0 &&
               (kind == "silent" || kind == "off" || (kind == "error" && code.size() == 3))) {
        const Faults::FailKind failKind = kind == "silent" ? Faults::FailKind::Silence
                                          : kind == "off"  ? Faults::FailKind::PowerOff
                                                           : Faults::FailKind::Error;
        printer.WithEngine([&](Engine& e) { e.FailAt(static_cast<uint64_t>(n), failKind, code); });
    } else if (word == "fail-at") {
        std::printf(
            "uso: fail-at K error CÓDIGO | fail-at K silent | fail-at K off | fail-at clear\n");
    } else if (word == "adapter" && arg == "off") {
        printer.WithEngine([&](Engine& e) {
            e.GetFaults().adapterHoldMs = 0;
            e.GetFaults().adapterPacketBytes = 0;
        });
    } else if (word == "adapter") {
        bool ok = printer.WithEngine([&](Engine& e) { return ParseAdapter(arg, e.GetFaults()); });
        if (!ok) std::printf("uso: adapter MS[:BYTES] ou adapter off\n");
    } else if (word == "busy" && ParseInt(arg, n)) {
        printer.WithEngine([&](Engine& e) { e.MarkBusy(static_cast<uint32_t>(n)); });
    } else if (word == "off") {
        // The state is saved after the printer has been switched off, so the file holds what it
        // had at power-off. SaveState reports a failed write itself, and the control loop carries
        // on.
        printer.SwitchOff();
        SaveState(printer, stateFile);
        std::printf("desligada\n");
    } else if (word == "on") {
        std::string error;
        if (!printer.SwitchOn(&error))
            std::printf("não foi possível ligar: %s\n", error.c_str());
        else
            std::printf("ligada em %s\n", printer.Device().c_str());
    } else if (word == "mfd-replace") {
        printer.WithEngine([&](Engine& e) { ReplaceMfd(e); });
        std::printf("MFD nova instalada, não cadastrada\n");
    } else if (word == "mt-word" && ParseInt(arg, n)) {
        // The third word of the line, when given, is the word in hexadecimal.
        const std::string& hex = kind;
        char* end = nullptr;
        // With no third word `end` stays null, and the hex.empty() test below guards its use.
        // Otherwise `end` must have reached the end of the text: "1F" gives 0x1F, while "1G" stops
        // at the G and is refused.
        const unsigned long value = hex.empty() ? 0xAA55 : std::strtoul(hex.c_str(), &end, 16);
        // The conditions run from left to right, so nothing is planted unless the word is valid
        // and fits 16 bits. A missing module or a position that PlantWord refuses also ends in the
        // usage line.
        const bool ok =
            (hex.empty() || *end == '\0') && value <= 0xFFFF && printer.WithEngine([&](Engine& e) {
                InterventionModule* m = FindInterventionModule(e);
                return m && m->PlantWord(static_cast<size_t>(n), static_cast<uint16_t>(value));
            });
        if (!ok) std::printf("uso: mt-word POS [HEX], POS de 0 a 1022, HEX até FFFF\n");
    } else if (word == "transport-slot" && ParseInt(arg, n)) {
        const std::string& onOff = kind;
        // Leaving out on or off means on.
        bool offered = true;
        if ((!onOff.empty() && !ParseOnOff(onOff, offered)) ||
            n > InterventionModule::kMaxTransportIndex) {
            std::printf("uso: transport-slot N on|off, N de 0 a 99\n");
        } else {
            printer.WithEngine([&](Engine& e) {
                if (InterventionModule* m = FindInterventionModule(e))
                    m->SetTransportSlot(n, offered);
            });
        }
    } else if (word == "status") {
        PrintStatus(printer);
    } else if (word == "help") {
        std::printf("%s", kControlHelp);
    } else if (word == "quit" || word == "exit") {
        return false;
    } else {
        std::printf("linha de controle desconhecida; \"help\" lista todas\n");
    }
    std::fflush(stdout);
    return true;
}

}  // namespace

// Order matters here: the options are read, the signals blocked, the saved state loaded, the
// options laid over it and the result checked, and only then is the device started. The exit
// status is 2 for a bad command line, 1 when the state cannot be read or saved or the printer
// cannot start, and 0 otherwise.
int main(int argc, char** argv) {
    Options options;
    if (auto status = ParseArgs(argc, argv, options)) return *status;

    // Signals are taken from a descriptor, so the serving thread never sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // Blocking must come before any thread is started, because a new thread inherits the mask. It
    // is also what makes signalfd work: an unblocked signal would take its default action and end
    // the process before the state is saved.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // If whoever reads stdout goes away, a write then fails with an error instead of killing the
    // process.
    signal(SIGPIPE, SIG_IGN);
    int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

    PtyPrinter printer({}, options.pty);
    // A state file that does not exist yet is no error: the printer starts from its defaults and
    // the file is created on saving. One that exists but cannot be read stops the program, so it
    // is not overwritten at exit.
    if (!options.stateFile.empty() && access(options.stateFile.c_str(), F_OK) == 0) {
        StateFile file;
        std::string error;
        if (!StateFile::Read(options.stateFile, file, &error)) {
            std::fprintf(stderr, "orbidex-vprinter: não foi possível ler o estado: %s\n",
                         error.c_str());
            return 1;
        }
        printer.WithEngine([&](Engine& e) { e.LoadState(file); });
    }
    std::string problem;
    printer.WithEngine([&](Engine& e) {
        ApplyOptions(options, e.State());
        // Replaces the whole Faults struct, not just the faults named on the command line.
        e.GetFaults() = options.faults;
        if (options.replaceMfd) ReplaceMfd(e);
        // Checked on the final combination, since the model and the port may come from different
        // sources, one from the file and the other from an option. The message is carried out of
        // the callback because returning from the lambda would not leave main.
        if (!EncodePortRegister(e.State().model, e.State().portType))
            problem = std::string(ModelText(e.State().model)) + " não tem essa porta";
    });
    if (!problem.empty()) return Usage(problem);

    std::string error;
    if (!printer.Start(&error)) {
        std::fprintf(stderr, "orbidex-vprinter: %s\n", error.c_str());
        return 1;
    }
    std::printf("orbidex-vprinter: %s\n", printer.Device().c_str());
    if (!printer.AnnouncedPath().empty())
        std::printf("anunciada como %s\n", printer.AnnouncedPath().c_str());
    if (!options.pty.linkPath.empty()) std::printf("link %s\n", options.pty.linkPath.c_str());
    PrintStatus(printer);
    // When stdout is a pipe it is fully buffered, and a program waiting for the device path would
    // not see it without this flush.
    std::fflush(stdout);

    bool stdinOpen = true;
    // Input that has not yet reached its newline; Control is given complete lines only.
    std::string pending;
    for (;;) {
        // poll ignores an entry whose descriptor is negative. After stdin ends this leaves just
        // the signals to wait for; an ended stdin would otherwise be ready at once each time and
        // spin the loop.
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Signals are looked at first, so a termination request wins over control lines that
        // arrive at the same moment.
        if (fds[0].revents & POLLIN) break;
        // A closed pipe may report POLLHUP without POLLIN. Reading in that case too gets the end
        // of file that turns stdinOpen off.
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[512];
            ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                stdinOpen = false;  // keep serving until a signal
                continue;
            }
            pending.append(buffer, static_cast<size_t>(n));
            size_t nl;
            bool quit = false;
            // One read may bring several lines or part of one. From "cover on\nsta" the first line
            // is run and "sta" waits for the rest. After quit, the lines still pending are
            // dropped.
            while (!quit && (nl = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                quit = !Control(line, printer, options.stateFile);
            }
            if (quit) break;
        }
    }
    // Serving ends before the state is taken, so the file holds the printer's final state.
    printer.Stop();
    bool saved = SaveState(printer, options.stateFile);
    std::printf("orbidex-vprinter: encerrada\n");
    return saved ? 0 : 1;
}
