// orbidexctl program: the send screen's run without a window, for benches where printers are
// programmed one after another.
#include <cstdio>
#include <string>
#include <vector>

#include "shared/app_state.h"
#include "session/startup.h"
#include "cli/cli.h"
#include "cli/printer_session.h"
#include "platform/dialogs.h"
#include "programming/config_record.h"
#include "programming/send_run.h"

#ifdef ORBIDEXCTL_PICTURES
#include <QGuiApplication>
#include <memory>

#include "programming/picture/logo_picture.h"
#endif

namespace orbidex::cli {
namespace {

// Remembers the last error shown, so the closing line can repeat why the run stopped.
class ProgramDialogs final : public StderrDialogs {
  public:
    DialogAnswer Message(const std::string& title, const std::string& text, DialogIcon icon,
                         DialogButtons buttons, DialogAnswer defaultAnswer) override {
        if (icon == DialogIcon::Error) lastError = text;
        return StderrDialogs::Message(title, text, icon, buttons, defaultAnswer);
    }
    std::string lastError;
};

class LineObserver final : public SendObserver {
  public:
    explicit LineObserver(ProgramDialogs& dialogs) : dialogs_(dialogs) {}
    void StepStarted(int step) override {
        std::printf("passo %2d: %s\n", step, SendStepName(step));
        std::fflush(stdout);
    }
    void Message(const std::string& title, const std::string& text, DialogIcon icon) override {
        if (icon == DialogIcon::Error) {
            dialogs_.Message(title, text, icon, DialogButtons::Ok, DialogAnswer::Ok);
        } else {
            std::string flat = text;
            for (size_t p; (p = flat.find("\r\n")) != std::string::npos;) flat.replace(p, 2, " ");
            std::printf("%s: %s\n", title.c_str(), flat.c_str());
        }
    }

  private:
    ProgramDialogs& dialogs_;
};

std::string OneLine(std::string text) {
    for (size_t p; (p = text.find_first_of("\r\n")) != std::string::npos;) {
        const size_t end = text.find_first_not_of("\r\n", p);
        text.replace(p, (end == std::string::npos ? text.size() : end) - p, " ");
    }
    return text;
}

struct ProgramOptions {
    std::string config;
    bool yes = false;
    bool noHeader = false;
    bool saveCopy = false;
    std::string ecf, ecfFrom, logo, bank, daylight;
    PrinterChoice printer;
};

// 1 to 3 digits, for --ecf and --ecf-from.
CLI::Validator EcfDigits(const char* option) {
    return Check([option](const std::string& value) {
        return value.empty() || value.size() > 3 ||
                       value.find_first_not_of("0123456789") != std::string::npos
                   ? std::string(option) + " aceita de 1 a 3 dígitos (001 a 999)"
                   : std::string();
    });
}

int RunProgram(const ProgramOptions& o) {
    PrinterSession session(o.printer);
    SendOptions options;
    options.sendHeader = !o.noHeader;
    options.saveSerialCopy = o.saveCopy;
    if (!o.logo.empty()) {
        options.sendLogo = true;
        options.logoPath = o.logo;
    }
    if (!o.bank.empty()) {
        options.sendBankTable = true;
        options.bankTablePath = o.bank;
    }
    std::string ecf = o.ecf;
    options.configPath = o.config;
    if (!o.ecfFrom.empty()) return UsageError("--ecf-from vale somente com --all");
    if (!o.yes)
        return UsageError(
            "a programação apaga a programação atual da impressora; confirme com --yes");
    if (!o.daylight.empty())
        options.daylightSaving = options.daylightSavingInForce = o.daylight == "on";
    if (!ecf.empty()) {
        ecf = std::string(3 - ecf.size(), '0') + ecf;
        options.ecfNumber = NormalizeEcfField(ecf);
    } else {
        // As the screen does on choosing the file: the record's own number.
        ConfigRecord record;
        if (ReadConfigFile(options.configPath, record))
            options.ecfNumber = NormalizeEcfField(record.ecfNumber);
    }

    AppState& app = App();
    if (app.applicationFolder.empty())
        app.applicationFolder = ResolveApplicationFolder(ExecutableFolder());
    if (options.saveSerialCopy) CreateWorkingFolders(app.applicationFolder);

#ifdef ORBIDEXCTL_PICTURES
    // A PNG, JPEG, SVG... as the logo: made into one as "orbidexctl logo" does by default.
    // SVG text needs fonts, and fonts a GUI application (no display is used).
    std::unique_ptr<QGuiApplication> gui;
    if (options.sendLogo) {
        static int argc = 3;
        static char arg0[] = "orbidexctl", arg1[] = "-platform", arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "orbidexctl: %s\n", text.toLocal8Bit().constData());
        });
        gui = std::make_unique<QGuiApplication>(argc, argv);
        options.convertPicture = [](const std::string& path, std::string& stream) {
            return PictureToLogoStream(path, stream);
        };
    }
#endif

    ProgramDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    if (int status = session.Connect()) {
        const std::string why =
            session.busyPorts().empty() ? "Não existe impressora!" : session.BusyText();
        std::fprintf(stderr, "orbidexctl: a programação parou no passo %d (%s): %s\n", kStepPrinter,
                     SendStepName(kStepPrinter), why.c_str());
        return status;
    }

    LineObserver observer(dialogs);
    SendRun run(options, observer);
    const SendResult result = run.RunWhole();
    // Refused steps the run went on past, one line each.
    auto tellRefused = [&result] {
        for (const RefusedStep& r : result.refused)
            std::fprintf(stderr, "orbidexctl: a impressora recusou o passo %d (%s)%s%s\n", r.step,
                         SendStepName(r.step), r.reason.empty() ? "" : ": ",
                         OneLine(r.reason).c_str());
    };
    if (result.status != SendResult::Status::Success &&
        result.status != SendResult::Status::Refused) {
        tellRefused();
        std::string why = result.reason.empty() ? dialogs.lastError : result.reason;
        // A file made by "c2k new" is a blank form: say where the name is filled in.
        if (why == kBlankApplicationNameText)
            why += " (ou grave o arquivo de uma impressora já programada com orbidexctl c2k "
                   "from-printer)";
        std::fprintf(stderr, "orbidexctl: a programação parou no passo %d (%s)%s%s\n",
                     result.failedStep, SendStepName(result.failedStep), why.empty() ? "" : ": ",
                     OneLine(why).c_str());
        return 1;
    }
    std::printf("Número de série: %s\nNúmero do ECF: %s\n", result.serial.c_str(),
                result.ecfNumber.c_str());
    if (options.saveSerialCopy) {
        if (!result.copyError.empty()) {
            std::fprintf(stderr, "orbidexctl: a cópia %s não foi gravada: %s\n",
                         result.copyPath.c_str(), result.copyError.c_str());
            return 1;
        }
        std::printf("Cópia gravada: %s\n", result.copyPath.c_str());
    }
    if (result.status == SendResult::Status::Refused) {
        tellRefused();
        std::fprintf(stderr,
                     "orbidexctl: a programação foi até o fim com %zu passo(s) recusado(s)\n",
                     result.refused.size());
        return 1;
    }
    return 0;
}

CliRegistrar reg({
    .name = "program",
    .summary = "programa a impressora a partir de um arquivo .c2k (como \"Enviar Dados\")",
    .about =
        "Faz a mesma iniciação da tela \"Enviar Dados\": acerta o relógio, APAGA a programação\n"
        "da impressora (por isso --yes é obrigatório) e envia clichê, logotipo, alíquotas, formas\n"
        "de pagamento, relatórios gerenciais, comprovantes não fiscais, nome do aplicativo, moeda,\n"
        "opções, identificação da loja, horário de verão, tabela de bancos e número do ECF.\n"
        "Mostra uma linha por passo e, no fim, o número de série e o número do ECF. A impressora\n"
        "precisa estar em MIT e já ter o usuário gravado (grave-o antes com \"Gravar Usuário\").\n"
        "Antes de qualquer comando, cada campo do .c2k que será enviado é conferido: um\n"
        "arquivo danificado é recusado com o nome do campo e seu byte no registro, e nada\n"
        "é enviado à impressora (nem o relógio). Logotipo e tabela de bancos são\n"
        "verificados antes de a programação ser apagada.",
    .all = true,
    .synopsis = "ARQUIVO.c2k --yes [--ecf NNN] [--no-header] [--logo ARQUIVO] [--bank ARQUIVO] "
                "[--daylight-saving on|off] [--save-copy] [--port COMn] [--speed N] "
                "[--all [--ecf-from NNN]]",
    .footer =
        "Clichê, logotipo, forma de pagamento vinculada e horário de verão recusados não param\n"
        "a iniciação: cada um é listado no fim.\n\n"
        "Saída 0 somente quando a iniciação inteira deu certo; 1 quando parou (o passo e o erro\n"
        "da impressora são mostrados) ou quando algum passo foi recusado; 2 uso incorreto.",
    .declare = [](CLI::App& app) -> CommandRun {
        auto o = std::make_shared<ProgramOptions>();
        app.add_option("ARQUIVO.c2k", o->config)->required();
        app.add_flag("--yes", o->yes, "confirma que a programação atual será apagada");
        app.add_option("--ecf", o->ecf, "número do ECF (padrão: o do arquivo; 000 vira 001)")
            ->type_name("NNN")
            ->check(EcfDigits("--ecf"));
        app.add_flag("--no-header", o->noHeader, "não envia o clichê");
        app.add_option("--logo", o->logo,
                       "envia o logotipo (.bmp monocromático ou .bin; outra imagem, PNG, JPEG, "
                       "SVG..., vira logotipo de topo como em \"logo\")")
            ->type_name("ARQUIVO");
        app.add_option("--bank", o->bank, "envia a tabela de bancos")->type_name("ARQUIVO");
        app.add_option("--daylight-saving", o->daylight,
                       "on ou off: horário de verão vigente e a deixar programado (padrão off)")
            ->type_name("on|off")
            ->check(Check([](const std::string& value) {
                return value == "on" || value == "off" ? std::string()
                                                       : "--daylight-saving aceita on ou off";
            }));
        app.add_flag("--save-copy", o->saveCopy,
                     "grava a cópia c2k/NS<série>.c2k na pasta do aplicativo");
        app.add_option("--ecf-from", o->ecfFrom,
                       "com --all: o número do ECF da primeira impressora, e o seguinte em cada "
                       "uma das outras, na ordem das portas (999 segue com 001)")
            ->type_name("NNN");
        AddPrinterOptions(app, o->printer);
        return [o] { return RunProgram(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
