// orbidexctl play-macro: the fiscal console's macro player without a window.
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared/app_state.h"
#include "cli/cli.h"
#include "cli/printer_session.h"
#include "cli/transfer_progress.h"
#include "commands/registers.h"
#include "fiscal/macro_file.h"
#include "fiscal/macro_player.h"
#include "platform/mapped_file.h"

namespace orbidex::cli {
namespace {

// The error box's text on one line: its lines joined by " / ".
std::string OneLine(const std::string& text) {
    std::string out, line;
    auto flush = [&] {
        if (line.empty()) return;
        if (!out.empty()) out += " / ";
        out += line;
        line.clear();
    };
    for (char c : text) {
        if (c == '\r' || c == '\n')
            flush();
        else
            line += c;
    }
    flush();
    return out;
}

class ConsoleEvents : public MacroPlayerEvents {
  public:
    explicit ConsoleEvents(bool continueOnError) : continueOnError_(continueOnError) {}

    void PassStarted(int pass, int passes) override {
        std::printf("Passagem %d de %d\n", pass, passes);
        std::fflush(stdout);
    }
    bool ContinueAfterError(size_t line, const std::string& text) override {
        ++errors_;
        std::fprintf(stderr, "Linha %zu: %s\n", line, OneLine(text).c_str());
        return continueOnError_;
    }
    void NoReply(size_t line) override {
        std::fprintf(stderr, "Linha %zu: ERRO DE COMUNICAÇÃO! (a impressora não respondeu)\n",
                     line);
    }
    int Errors() const { return errors_; }

  private:
    bool continueOnError_;
    int errors_ = 0;
};

struct PlayMacroOptions {
    std::string file;
    int loops = 1;
    bool continueOnError = false;
    PrinterChoice printer;
};

int RunPlayMacro(const PlayMacroOptions& o) {
    const std::vector<std::string> rest = {o.file};
    const bool continueOnError = o.continueOnError;
    PrinterSession session(o.printer);
    MacroPlayOptions options;
    options.passes = o.loops;

    MappedFile file;
    std::string error;
    if (!file.Open(rest[0], &error)) return Fail("não foi possível abrir " + error);
    if (!MacroHeaderAccepted(file.Data())) return Fail(OneLine(kMacroIncompatibleText));
    if (int status = session.Connect()) return status;
    const CheckedRegister decimals = ReadRegisterChecked("139");
    if (!decimals.ok || decimals.content.size() < 2)
        return Fail("não foi possível ler as casas decimais da impressora (registro 139): " +
                    (decimals.failure.empty() ? std::string("resposta curta") : decimals.failure));
    options.currentDecimals = decimals.content.substr(0, 2);

    ConsoleEvents events(continueOnError);
    MacroStop stop;
    const MacroEnd end = PlayMacro(file.Data(), options, stop, events);
    switch (end) {
        case MacroEnd::Completed:
            if (events.Errors() > 0) {
                std::printf("Execução concluída com %d comando(s) recusado(s).\n", events.Errors());
                return 1;
            }
            std::printf("Execução concluída: %d passagem(ns) sem erro.\n", options.passes);
            return 0;
        case MacroEnd::Declined:
            std::fprintf(stderr, "Execução interrompida no primeiro erro.\n");
            return 1;
        case MacroEnd::NoReply:
            std::fprintf(stderr, "Execução interrompida: a impressora parou de responder.\n");
            return 1;
        case MacroEnd::Stopped:
            std::fprintf(stderr, "Execução interrompida.\n");
            return 1;
        case MacroEnd::Incompatible:
            return Fail(OneLine(kMacroIncompatibleText));
    }
    return 1;
}

CliRegistrar reg({
    .name = "play-macro",
    .summary = "executa um arquivo de comandos (.b2k) na impressora",
    .about = "Executa na impressora um arquivo de comandos gravado pelo console fiscal, como o\n"
             "botão \"Envia seqüência de comandos\", sem janela: o COO dos comprovantes e as casas\n"
             "decimais de quantidade e valor unitário são ajustados à impressora em uso; erro 140\n"
             "repete o comando a cada segundo, erro 024 até quatro vezes.\n"
             "Mostra cada passagem e cada comando recusado com o texto do erro.",
    .footer = "Saída: 0 quando todas as passagens terminaram sem nenhum comando recusado; 1 quando\n"
              "algum comando foi recusado, a impressora parou de responder ou o arquivo não serve;\n"
              "2 uso incorreto.",
    .declare = [](CLI::App& app) -> CommandRun {
        auto o = std::make_shared<PlayMacroOptions>();
        app.add_option("ARQUIVO.b2k", o->file)->required();
        app.add_option("--loops", o->loops, "número de execuções do arquivo, 1 a 500 (padrão 1)")
            ->type_name("N")
            ->check(Check([](const std::string& value) {
                char* end = nullptr;
                const long n = std::strtol(value.c_str(), &end, 10);
                return value.empty() || *end || n < 1 || n > 500
                           ? std::string("--loops aceita de 1 a 500 execuções")
                           : std::string();
            }));
        app.add_flag("--continue-on-error", o->continueOnError,
                     "segue com o comando seguinte depois de um erro (sem ela o primeiro erro "
                     "encerra a execução)");
        AddPrinterOptions(app, o->printer);
        return [o] { return RunPlayMacro(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
