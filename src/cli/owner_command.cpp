// orbidexctl owner show / register-owner: the recorded owner in words, and recording the owner
// from a saved ".usr" file with the checks and commands of the desktop wizard's "Gravar".
#include <memory>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "commands/registration.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "registration/owner_reading.h"
#include "registration/owner_recording.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex::cli {
namespace {

// Messages on stderr; with --yes every confirmation is answered Yes.
class ConfirmedDialogs : public StderrDialogs {
  public:
    DialogAnswer Message(const std::string& title, const std::string& text, DialogIcon icon,
                         DialogButtons buttons, DialogAnswer defaultAnswer) override {
        // Called for its output only; the answer it returns is dropped. A Yes/No question then
        // gets Yes even if its default is No, and any other set of buttons gets its default.
        StderrDialogs::Message(title, text, icon, buttons, defaultAnswer);
        return buttons == DialogButtons::YesNo ? DialogAnswer::Yes : defaultAnswer;
    }
};

int RunOwner(const PrinterChoice& printer) {
    PrinterSession session(printer);
    if (int status = session.Connect()) return status;
    const OwnerReading reading = ReadOwner();
    // Without an answer to the status request the command stops here. Once the printer has
    // answered, a failed read no longer stops it: what was read is shown and the failures follow.
    if (!reading.answered) return FailWith("pedido de status", reading.statusFailure);
    if (JsonMode()) {
        nlohmann::json& doc = JsonDocument();
        doc["programmed"] = reading.programmed;
        doc["cnpj"] = reading.cnpj;
        doc["ie"] = reading.ie;
        doc["im"] = reading.im;
        doc["transport_mode"] = reading.transportMode;
        // An absent serial becomes null, so the key is present whenever the printer answered.
        doc["mfd_serial"] = reading.mfdSerial ? nlohmann::json(*reading.mfdSerial) : nlohmann::json();
        // The fields gathered so far stay in the document. The reasons noted here reach it only
        // because the status returned next is not zero, as EndJson adds the error for failures
        // alone.
        for (const std::string& failure : reading.failures) Fail("leitura incompleta: " + failure);
        return reading.failures.empty() ? kExitOk : kExitFailed;
    }
    std::printf("Modelo: %s\nNúm. Série Impr.: %s\n%s",
                std::string(ModelText(App().PrinterModel)).c_str(),
                RightTrimmed(App().PrinterSerial()).c_str(), OwnerReadingText(reading).c_str());
    std::fflush(stdout);
    for (const std::string& failure : reading.failures) Fail("leitura incompleta: " + failure);
    return reading.failures.empty() ? kExitOk : kExitFailed;
}

// A message box text for the terminal: CR LF as plain line ends.
std::string TerminalLines(std::string text) {
    // Each pass removes one character, so the loop ends. Searching again from the front also
    // reduces "\r\r\n" to a single line end.
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
    return text;
}

// Returns null for a code outside 10 to 13. The --reason check uses that to refuse a value, and
// the result line to leave the reason out.
const char* ReasonText(int code) {
    switch (code) {
        case 10:
            return "Primeiro Usuário";
        case 11:
            return "Troca de Usuário";
        case 12:
            return "Erro de cadastro na gravação anterior - CNPJ e/ou IE";
        case 13:
            return "Defeito na iniciação anterior - impressora substituída por uma nova";
    }
    return nullptr;
}

// The match is exact, letter case included. The result is an index into kTransportStates, which
// must hold at least 27 entries, or -1 when nothing matches.
int StateIndex(const std::string& uf) {
    for (int k = 0; k < 27; ++k)
        if (uf == kTransportStates[k]) return k;
    return -1;
}

struct RegisterOwnerOptions {
    std::string file;
    bool yes = false;
    bool lenient = false;
    // Kept as text so that an empty string can mean that the option was not given.
    std::string reason;
    std::string uf;
    PrinterChoice printer;
};

// The steps run from harmless to permanent: confirmation, file, connection, import, MFD serial,
// owner checks and only then the recording. Every return before RecordOwner leaves the owner
// unrecorded, so a new check belongs above that call.
int RunRegisterOwner(const RegisterOwnerOptions& o) {
    const std::string& file = o.file;
    const bool lenient = o.lenient;
    // 0 stands for no --reason. The option's check has already limited other values to 10 to 13.
    int reason = o.reason.empty() ? 0 : std::atoi(o.reason.c_str());
    const int state = o.uf.empty() ? -1 : StateIndex(o.uf);
    if (!o.yes)
        return UsageError(
            "a gravação do usuário é permanente na memória fiscal: confirme com --yes");
    PrinterSession session(o.printer);

    std::string bytes, error;
    // Read before Connect, so that a wrong path fails without waiting for a printer.
    if (!ReadWholeFile(file, bytes, &error, 1 << 20)) return Fail(error);
    if (int status = session.Connect()) return status;
    // The model is taken from the shared state after the connection, and the import needs it, so
    // the file's contents cannot be judged earlier.
    const int model = App().PrinterModel;
    OwnerData data;
    const ImportResult imported = ImportOwnerRecord(bytes, model, data);
    if (imported != ImportResult::Ok) return Fail(file + ": " + ImportMessage(imported));
    // A --reason on the command line wins over the file. The byte is read only when the file has
    // exactly the record's size, so the offset lies within it; any other size gives 0. The cast
    // keeps a byte above 127 from becoming negative. The value is used only in the closing
    // message.
    if (!reason)
        reason = bytes.size() == kRegistrationRecordSize
                     ? static_cast<unsigned char>(bytes[reg::OwnerReason.offset])
                     : 0;
    // These two replace whatever the import put there: transport mode depends on --uf alone, and
    // the state is -1 without it.
    data.transportMode = state >= 0;
    data.transportState = state;

    // Without the MFD serial the wizard stays in manual entry and does not record.
    std::string mfdFailure;
    if (!ReadMfdSerial(nullptr, &mfdFailure))
        return Fail("a impressora não informou o número de série da MFD (" + mfdFailure +
                    "; digitação manual): o usuário não é gravado");
    // The dialogs object is local, so it must be taken out again before this function returns. For
    // that reason the outcomes are kept in stop and report and judged only after
    // SetDialogs(nullptr); a return in between would leave a pointer to a dead object.
    ConfirmedDialogs dialogs;
    SetDialogs(&dialogs);
    std::optional<WizardStop> stop = CheckOwnerRecording(data, lenient, App().TransportFeatures);
    RecordingReport report;
    // With a stop set, nothing is sent and the report keeps its initial state, which is why stop
    // is judged first below.
    if (!stop) report = RecordOwner(MakeOwnerRecording(data, model, false));
    SetDialogs(nullptr);
    if (stop) return Fail("dados do arquivo recusados; o usuário não foi gravado");
    // A refusal is told apart from other incomplete runs because here the owner was not recorded.
    // Its cause is taken from the last failure, so a report marked as refused must hold at least
    // one.
    if (report.ownerRefused)
        return Fail("a impressora recusou a gravação do usuário (FS M 208): " +
                    report.failures.back().cause + "; o usuário não foi gravado");
    if (!report.Complete())
        return Fail(TerminalLines(RecordingReportText(report, "orbidexctl owner show")));
    const char* reasonText = ReasonText(reason);
    // Reason 11 ends the line with ", motivo 11 Troca de Usuário"; a code without a text, such as
    // 0, leaves both parts empty. The temporary string behind c_str() lasts until the printf call
    // is over.
    std::printf("Usuário gravado: CNPJ %s%s%s\n", data.cnpj.c_str(), reasonText ? ", motivo " : "",
                reasonText ? (std::to_string(reason) + " " + reasonText).c_str() : "");
    return 0;
}

CliRegistrar regShow({
    .name = "owner",
    .summary = "mostra o usuário gravado e o número de série da MFD",
    .about = "Mostra o usuário gravado na impressora (CNPJ, IE, IM), o modo transporte e o\n"
             "número de série da MFD instalada.",
    .json = true,
    .jsonSubcommand = "show",
    .all = true,
    .allSubcommand = "show",
    .declare = [](CLI::App& app) -> CommandRun {
        auto printer = std::make_shared<PrinterChoice>();
        // The printer options belong to "show" and not to "owner" itself, so they are given after
        // that word.
        AddPrinterOptions(*app.add_subcommand("show", "mostra o usuário gravado"), *printer);
        return [printer] { return RunOwner(*printer); };
    }});

CliRegistrar regRecord({
    .name = "register-owner",
    .summary = "grava o usuário de um arquivo .usr na impressora",
    .about = "Grava o usuário do arquivo de dados (.usr) na memória fiscal, com as mesmas\n"
             "verificações e a mesma sequência de comandos do botão \"Gravar\" da tela\n"
             "\"Gravação do Usuário\": relógio, FS M 208, programação zerada (FS M 201), casas\n"
             "decimais, critério de cálculo, símbolo da moeda e FS M 206. A gravação é\n"
             "permanente: --yes confirma, e responde Sim às perguntas da gravação.",
    .oldSpellings = {{"-CNPJ0", "--lenient"}},
    .synopsis = "ARQUIVO.usr --yes [--reason N] [--uf UF] [--lenient] [--port COMn] [--speed N]",
    .footer =
        "Saída 0 somente quando todos os passos deram certo. Se um passo depois do FS M 208\n"
        "falha, a saída é 1 e a mensagem diz que o usuário foi gravado, qual passo falhou e\n"
        "por quê, e o que falta fazer (não grave o usuário de novo). Sem resposta ao FS M 208,\n"
        "o usuário pode ter sido gravado: confira com \"orbidexctl owner show\".",
    .declare = [](CLI::App& app) -> CommandRun {
        auto o = std::make_shared<RegisterOwnerOptions>();
        app.add_option("ARQUIVO.usr", o->file)->required();
        app.add_flag("--yes", o->yes, "confirma a gravação (obrigatório)");
        app.add_option("--reason", o->reason,
                       "motivo da gravação (10 a 13), mostrado no resultado; sem ele, o motivo "
                       "gravado no arquivo")
            ->type_name("N")
            ->check(Check([](const std::string& value) {
                // The length test refuses what atoi alone would let through: "10x" and "010" both
                // convert to 10.
                return value.size() == 2 && ReasonText(std::atoi(value.c_str()))
                           ? std::string()
                           : "motivo inválido: use 10, 11, 12 ou 13";
            }));
        app.add_option("--uf", o->uf, "liga o modo transporte com esta UF (\"SP\", ...)")
            ->type_name("UF")
            ->check(Check([](const std::string& value) {
                // Checked while parsing, so that a state of -1 in RunRegisterOwner can only mean
                // that --uf was not given.
                return StateIndex(value) >= 0 ? std::string() : "UF inválida: " + value;
            }));
        app.add_flag("--lenient", o->lenient,
                     "aceita CNPJ de zeros ou de uns, como check-cnpj --lenient e a chave "
                     "da aplicação");
        AddPrinterOptions(app, o->printer);
        return [o] { return RunRegisterOwner(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
