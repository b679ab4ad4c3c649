/*
 * Programs a printer from a configuration file in numbered steps, telling an observer about each
 * one. Start checks the printer, the file and the options, sets the clock, clears the old
 * programming and asks whether an owner is recorded; Rest then sends the frames that
 * PrepareSendFrames built. When the owner is missing, Start can return OwnerNeeded, and the caller
 * goes on with ContinueAfterOwner on the same object, because the record, the frames and the logo
 * stream live there between the calls. Some refusals are collected and told at the end, while the
 * others end the run through Stop. The free functions before the class work out logo, ECF number
 * and guillotine values.
 */
#include "programming/send_run.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "commands/bank_table.h"
#include "commands/programming.h"
#include "commands/readbacks.h"
#include "commands/registers.h"
#include "commands/transact.h"
#include "link/command_table.h"
#include "link/error_report.h"
#include "link/exchange.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/encoding.h"
#include "platform/shutdown.h"
#include "platform/text.h"
#include "programming/logo.h"
#include "session/detection.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {

namespace {

bool Blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Only the name is lowered, so the extension must be given in lower case: "LOGO.BMP" matches
// ".bmp".
bool Contains(std::string_view name, std::string_view extension) {
    std::string lower(name);
    // std::tolower is undefined for negative values, and bytes above 0x7F can be negative as plain
    // char, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(extension) != std::string::npos;
}

// Gives -1 for empty text or any character that is not a digit, so a caller can tell that from
// zero. "042" gives 42.
int Number(std::string_view digits) {
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return digits.empty() ? -1 : n;
}

// What ReceiveReply leaves in a reply area after a time-out.
bool TimeoutFiller(const uint8_t* reply) {
    // Six '9' characters and a zero byte: this is how the run tells silence from a reply that
    // makes no sense.
    return std::memcmp(reply, "999999", 6) == 0 && reply[6] == 0;
}

// The run's message boxes.
constexpr const char* kErro = "Erro";
constexpr const char* kAviso = "Aviso";

}  // namespace

const char* SendStepName(int step) {
    switch (step) {
        case kStepPrinter:
            return "Impressora";
        case kStepFile:
            return "Arquivo de configuração";
        case kStepMit:
            return "Modo de intervenção técnica (MIT)";
        case kStepClock:
            return "Relógio";
        case kStepChecks:
            return "Verificações";
        case kStepClear:
            return "Limpeza da programação";
        case kStepOwner:
            return "Dados do usuário";
        case kStepHeader:
            return "Clichê";
        case kStepLogo:
            return "Logotipo";
        case kStepTaxRates:
            return "Alíquotas";
        case kStepPayments:
            return "Formas de pagamento";
        case kStepReports:
            return "Relatórios gerenciais";
        case kStepVouchers:
            return "Comprovantes não fiscais";
        case kStepApplication:
            return "Nome do aplicativo";
        case kStepCurrency:
            return "Moeda";
        case kStepIssDiscount:
            return "Desconto em ISSQN";
        case kStepDocumentOptions:
            return "Opções dos documentos";
        case kStepOneLine:
            return "Descrição em uma linha";
        case kStepDecimalPrinting:
            return "Zeros não significativos";
        case kStepStore:
            return "Identificação da loja";
        case kStepDaylightSaving:
            return "Horário de verão";
        case kStepBankTable:
            return "Tabela de bancos";
        case kStepEcfNumber:
            return "Número do ECF";
        case kStepFirmware:
            return "Versão do software básico";
        case kStepStatusLine:
            return "Número do ECF lido";
        case kStepIncrement:
            return "Incremento automático";
        case kStepCopy:
            return "Cópia por número de série";
        case kStepDone:
            return "Fim";
        default:
            return "";
    }
}

const char* const kLogoHelpText =
    "Dimensões permitidas para o logotipo (LARGURA x ALTURA):\r\n\n"
    "     TOPO: 576 (fixo) x 100 (máx.) pixels\r\n"
    "     LATERAL: 200 (máx.) x 168 (máx.) pixels\r\n\n"
    "- O arquivo de imagem .BMP deverá ser branco e preto (profundidade de cor    \r\n"
    "de 1 bit) e sem nenhum tipo de compressão. Utilize seu editor de imagens\r\n"
    "preferido para gerar o arquivo .BMP a ser carregado.\r\n\n";

const char* const kBlankApplicationNameText =
    "Nome do Programa Aplicativo em branco!\r\nCorrija-o em \"Editar Dados\", aba "
    "\"Configurações 1\", e salve o arquivo de novo.";

// An empty result means the name is usable.
std::string CheckApplicationName(const ConfigRecord& record) {
    // Only the first 20 characters count; a name that is shorter or empty is taken whole.
    if (Blank(
            record.applicationName.substr(0, std::min<size_t>(20, record.applicationName.size()))))
        return kBlankApplicationNameText;
    return {};
}

// Empty means success, with the stream ready for UploadLogo; otherwise the result is the message
// and `title` its caption. A .bmp is converted here, a .bin is taken as it is, and other names go
// to convertPicture. Every failure leaves the stream empty.
std::string PrepareLogo(
    const std::string& path, std::string& stream, std::string& title,
    const std::function<std::string(const std::string&, std::string&)>& convertPicture) {
    stream.clear();
    title = kErro;
    if (path.empty()) {
        title = "Erro!";
        return "Arquivo do Logotipo não especificado!";
    }
    const bool bmp = Contains(path, ".bmp");
    if (!bmp && !Contains(path, ".bin")) {
        // An empty std::function means the front end cannot decode pictures, and calling it would
        // throw.
        if (!convertPicture)
            return "O logotipo " + path +
                   " não é um bitmap (.bmp) nem um logotipo da impressora (.bin).\r\n"
                   "Converta a imagem antes (\"orbidexctl logo\" ou \"Preparar Logotipo\").";
        std::string why = convertPicture(path, stream);
        if (!why.empty()) {
            // The converter may have written part of a stream before it failed.
            stream.clear();
            return "Não foi possível fazer do arquivo um logotipo:\r\n" + why;
        }
        // Success without data is refused too: Rest skips the upload of an empty stream, so the
        // logo would be missing without a word.
        if (stream.empty()) return "Não foi possível fazer do arquivo um logotipo: " + path;
        return {};
    }
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, &error, 1 << 20))
        return "Não foi possível ler o arquivo do logotipo: " + error;
    if (bmp) {
        const BitmapCheck check = ConvertBitmapBytes(bytes, false, 0, stream);
        if (check.error != 0) {
            stream.clear();
            return BitmapErrorText(check, false);
        }
        return {};
    }
    // A .bin is judged by its content as well, since the name alone does not make it a logo
    // stream.
    if (!IsLogoStream(bytes)) return "Arquivo não é de logotipo!";
    stream = std::move(bytes);
    return {};
}

// Only "000" is changed. Other text passes as it is, and PrepareSendFrames refuses it unless it is
// three digits.
std::string NormalizeEcfField(std::string_view digits) {
    if (digits == "000") return "001";
    return std::string(digits);
}

// Counts from 001 to 999 and wraps: "041" gives "042" and "999" gives "001". Text that is no
// number counts as zero, so it also gives "001".
std::string NextEcfNumber(std::string_view digits) {
    int n = Number(digits);
    if (n < 0) n = 0;
    n = n >= 999 ? 1 : n + 1;
    std::string text = std::to_string(n);
    // n is between 1 and 999 here, so the text has one to three characters and the padding count
    // cannot go below zero.
    return std::string(3 - text.size(), '0') + text;
}

// With the guillotine on and cut type '2', a model with partial cut gets '2' and another model
// gets '1'. With the guillotine off the result is '0' for both, whatever the cut type.
char RecordGuillotineByte(const ConfigRecord& record, int model) {
    if (record.guillotine == '1' && ModelRow(model).partialCut) return record.cutType;
    return record.guillotine;
}

// With the switch off the answer is 2 whatever the record says. With it on, the first 'V' decides,
// counted from 1 and including the first entry: flags N, N, V give 3.
std::optional<int> FirstBoundMethod(const ConfigRecord& record, bool fpSwitch) {
    if (!fpSwitch) return 2;
    for (size_t i = 0; i < record.payments.size(); ++i)
        if (record.payments[i].bound == 'V') return static_cast<int>(i + 1);
    return std::nullopt;
}

std::string ProgrammingStatusLine(const std::string& serial, const std::string& firmwareText,
                                  const std::string& ecfNumber) {
    return " Núm. Série: " + serial + "       SB: V." + firmwareText +
           "       Núm. ECF: " + ecfNumber;
}

// Copies the shared identity, changes the fields it has read and stores it back. With `firmware`
// false only the ECF number is read. On false, `failure` holds the text for the operator.
bool RefreshFirmwareAndEcf(bool firmware, std::string& failure) {
    AppState& app = App();
    PrinterIdentity identity = app.Identity();
    if (firmware) {
        const CheckedRegister version = ReadRegisterChecked("083");
        // A reply can be good and still too short for the six characters used below.
        if (!version.ok || version.content.size() < 6) {
            failure = "Não foi possível ler a versão do software básico (registro 083): " +
                      (version.ok ? std::string("resposta curta") : version.failure);
            return false;
        }
        identity.firmwareText = FirmwareText(version.content.substr(0, 6));
        app.FirmwareVersion = FirmwareNumber(version.content.substr(0, 6));
        // Stored before the second read, so the version is kept even if register 107 cannot be
        // read.
        app.SetIdentity(identity);
    }
    const CheckedRegister ecf = ReadRegisterChecked("107");
    if (!ecf.ok || ecf.content.size() < 3) {
        failure = "Não foi possível ler o número do ECF (registro 107): " +
                  (ecf.ok ? std::string("resposta curta") : ecf.failure);
        return false;
    }
    identity.printerNumber = ecf.content.substr(0, 3);
    app.SetIdentity(identity);
    return true;
}

SendRun::SendRun(SendOptions options, SendObserver& observer)
    : options_(std::move(options)), observer_(observer) {}

// Gives one line for each step, with the reason after a colon when there is one, and no line break
// at the end.
std::string RefusedStepsText(const std::vector<RefusedStep>& refused) {
    std::string text;
    for (const RefusedStep& r : refused) {
        if (!text.empty()) text += "\r\n";
        text += "passo " + std::to_string(r.step) + " (" + SendStepName(r.step) + ")";
        if (!r.reason.empty()) text += ": " + r.reason;
    }
    return text;
}

// `checkedBefore` is the number of the last checked reply, taken just before the command was sent.
// A caller that knows the reason passes it, and the reply is then not looked at.
void SendRun::Refused(int step, uint64_t checkedBefore, std::string reason) {
    // The printer's error, when a reply was checked since.
    if (reason.empty()) {
        const CheckedReply last = LastCheckedReply();
        // With 40 before the command, a failed reply 41 belongs to this step and gives its error.
        // If the number is still 40, that error is older and the reason stays empty.
        if (last.number != checkedBefore && !last.ok) reason = last.error;
    }
    refused_.push_back({step, std::move(reason)});
}

// Ends the run as Failed. Without text no message is shown, as when the program is shutting down.
// The refusals collected so far go along, and the next ECF number stays the one in the options
// because this run did not finish.
SendResult SendRun::Stop(int step, const std::string& title, const std::string& text,
                         DialogIcon icon) {
    if (!text.empty()) observer_.Message(title, text, icon);
    SendResult result;
    result.status = SendResult::Status::Failed;
    result.failedStep = step;
    result.reason = text;
    result.refused = refused_;
    // Before RunStarted a stop leaves the buttons usable; after it they are reported as disabled.
    result.buttonsDisabled = started_;
    result.nextEcfNumber = options_.ecfNumber;
    return result;
}

// The observer hears of the step before the shutdown test, so the step at which the run ended has
// been announced.
bool SendRun::Step(int step) {
    observer_.StepStarted(step);
    return !ShuttingDown();
}

// The order protects the printer: whatever can fail on this side is tried before ClearProgramming,
// because a stop after that leaves the printer without its programming.
SendResult SendRun::Start() {
    AppState& app = App();

    if (!Step(kStepPrinter)) return Stop(kStepPrinter);
    if (!app.connected) return Stop(kStepPrinter, kErro, NoPrinterText());

    if (!Step(kStepFile)) return Stop(kStepFile);
    {
        // With an error code the file tests return false instead of throwing, so a path that
        // cannot be examined is reported as missing.
        std::error_code ec;
        const std::string& path = options_.configPath;
        // A FIFO or a device is no missing file: the read below says what it is.
        if (path.empty() || !std::filesystem::exists(Utf8Path(path), ec) ||
            std::filesystem::is_directory(Utf8Path(path), ec))
            return Stop(kStepFile, kErro, "Arquivo de Configuração Inexistente");
        std::string bytes;
        std::string error;
        if (!ReadWholeFile(path, bytes, &error, 1 << 20))
            return Stop(kStepFile, kErro,
                        "Não foi possível ler o arquivo de configuração: " + error);
        if (!DecodeConfigRecord(bytes, record_))
            return Stop(kStepFile, kErro,
                        "Arquivo de configuração inválido: " + std::to_string(bytes.size()) +
                            " bytes (esperados " + std::to_string(kConfigRecordSize) + ").");
        // Every field is checked and every frame built now: the printer loses its programming
        // at step 7, and a file it would refuse half-way must not get that far.
        SendChoices choices;
        choices.sendHeader = options_.sendHeader;
        choices.model = app.PrinterModel;
        choices.fpSwitch = app.switches.FP;
        // Normalised before the check, so "000" in the options is sent as "001".
        choices.ecfNumber = NormalizeEcfField(options_.ecfNumber);
        if (std::optional<RecordFault> fault = PrepareSendFrames(record_, choices, frames_))
            return Stop(kStepFile, kErro, RecordFaultText(*fault));
    }

    if (!Step(kStepMit)) return Stop(kStepMit);
    {
        // The same status reply tells whether an owner is recorded, for a front end that must
        // refuse before clearing.
        auto lock = LockLink();
        // The tests below read the status reply that InMit left in the shared buffer, so the link
        // stays locked until all that is needed has been copied out.
        const bool mit = InMit();
        const bool silent = !mit && TimeoutFiller(app.ResponseBuffer);
        // A refusal of GS 6 (":00NNN00" and the code 6) is no status either.
        const uint8_t* r = app.ResponseBuffer;
        // In such a refusal the error number sits at positions 3 to 5 and the command code at 8.
        // "000" there is no error, so it is not taken as a refusal.
        bool refused = !mit && r[0] == ':' && r[8] == CodeOf(Cmd::Status) &&
                       !(r[3] == '0' && r[4] == '0' && r[5] == '0');
        // All seven characters between the colon and the code must be digits; the loop ends at the
        // first that is not and drops the refusal.
        for (size_t i = 1; i < 8 && refused; ++i) refused = r[i] >= '0' && r[i] <= '9';
        const std::string refusal = refused ? ErrorMessage(r, true) : std::string();
        ownerKnown_ = mit;
        // Bit 8 set in this nibble means that no owner is recorded. Start tests the same bit as
        // status[2] after the clearing.
        ownerRecorded_ = mit && (NibbleValue(app.ResponseBuffer[3]) & 8) == 0;
        // Released before Stop, which may show a message box and would otherwise hold the link
        // while it is open.
        lock.unlock();
        // In all three cases the printer is not known to be in MIT, so the more exact explanations
        // come first and the plain request last.
        if (refused) return Stop(kStepMit, kErro, refusal);
        if (silent)
            return Stop(kStepMit, kErro,
                        "ERRO DE COMUNICAÇÃO!\r\nA impressora não respondeu ao pedido de estado "
                        "(GS 6). Nada foi enviado.");
        if (!mit) return Stop(kStepMit, kErro, "Coloque a impressora em MIT!");
    }

    if (!Step(kStepClock)) return Stop(kStepClock);
    {
        // A refused or unanswered flag read is no flag: the clock is not set blind.
        const CheckedRegister daylight = ReadRegisterChecked("108", WaitNormal, 1);
        if (!daylight.ok)
            return Stop(
                kStepClock, kErro,
                "Não foi possível ler o horário de verão (registro 108): " + daylight.failure);
        // The flag is the lowest bit, which also works for digits: '1' is 0x31 and '0' is 0x30.
        const bool printerDaylight = (daylight.content[0] & 1) != 0;
        if (!SetClock(options_.daylightSavingInForce && !printerDaylight, true))
            return Stop(kStepClock);
    }

    // From here on Stop reports the buttons as disabled.
    started_ = true;
    observer_.RunStarted();

    if (!Step(kStepChecks)) return Stop(kStepChecks);
    // The record check accepts spaces as printable text, so a blank name has to be caught here.
    if (std::string text = CheckApplicationName(record_); !text.empty())
        return Stop(kStepChecks, kErro, text);
    // Everything that can be checked here is, before the printer loses its programming.
    if (options_.sendLogo) {
        // The stream is kept in logoStream_ for Rest. A fault is reported under the logo's own
        // step, though the checks step is running, so that the operator sees which item failed.
        std::string title;
        if (std::string text =
                PrepareLogo(options_.logoPath, logoStream_, title, options_.convertPicture);
            !text.empty())
            return Stop(kStepLogo, title, text);
    }
    if (options_.sendBankTable) {
        if (std::optional<std::string> text = CheckBankTableFile(options_.bankTablePath))
            return Stop(kStepBankTable, kErro, *text);
    }
    // An observer that can record an owner lets the run go on, and the missing owner is then
    // handled after the clearing.
    if (ownerKnown_ && !ownerRecorded_ && !observer_.CanRecordOwner())
        return Stop(kStepOwner, kErro,
                    "A impressora não tem usuário gravado. Grave o usuário primeiro (por exemplo "
                    "com \"Gravar Usuário\" no Orbidex) e repita a programação.");

    if (!Step(kStepClear)) return Stop(kStepClear);
    // The point of no return: whatever stops the run after this leaves the programming incomplete,
    // and it has to be repeated.
    if (!ClearProgramming("ZZZZZZ")) return Stop(kStepClear);

    if (!Step(kStepOwner)) return Stop(kStepOwner);
    uint8_t status[kStatusNibbles];
    // Covers the query and the look at the shared buffer, so that no other exchange can replace
    // the reply in between.
    auto statusLock = LockLink();
    const bool answered = QueryStatus(status);
    const bool silent = !answered && TimeoutFiller(app.ResponseBuffer);
    statusLock.unlock();
    // Without a status the owner is unknown, and the run stops rather than guess either way.
    if (!answered)
        return Stop(kStepOwner, kErro,
                    std::string(silent ? "ERRO DE COMUNICAÇÃO!\r\nA impressora não respondeu ao "
                                         "pedido de estado (GS 6)"
                                       : "Resposta inválida ao pedido de estado (GS 6)") +
                        " depois de apagar a programação: não se sabe se há usuário gravado.\r\n"
                        "A programação da impressora foi apagada e nada mais foi enviado: repita "
                        "a programação.");
    if ((status[2] & 8) != 0) {
        if (!observer_.CanRecordOwner())
            return Stop(kStepOwner, kErro,
                        "A impressora não tem usuário gravado. Grave o usuário primeiro e repita "
                        "a programação.");
        // A pause, not a failure: no message is shown, and the frames and the logo stream stay in
        // the object for ContinueAfterOwner. No refusals are passed on because only Rest collects
        // them.
        SendResult result;
        result.status = SendResult::Status::OwnerNeeded;
        result.buttonsDisabled = true;
        result.nextEcfNumber = options_.ecfNumber;
        return result;
    }
    return Rest();
}

// Valid only after Start has returned OwnerNeeded on this object. It does not ask the printer
// again whether the owner is there.
SendResult SendRun::ContinueAfterOwner() {
    SleepMs(100);
    return Rest();
}

// For callers that cannot pause. Start already runs Rest when an owner is recorded, so only
// OwnerNeeded is left to handle, and it becomes a failure.
SendResult SendRun::RunWhole() {
    SendResult result = Start();
    if (result.status != SendResult::Status::OwnerNeeded) return result;
    return Stop(kStepOwner, kErro,
                "A impressora não tem usuário gravado. Grave o usuário primeiro e repita a "
                "programação.");
}

SendResult SendRun::Rest() {
    AppState& app = App();

    // The header, the logo upload, the first bound payment method and the daylight-saving
    // flag do not stop the run when refused; each refusal is told at the end.
    if (!Step(kStepHeader)) return Stop(kStepHeader);
    // Taken before the command, so that Refused can tell this step's reply from an older one.
    uint64_t checked = LastCheckedReply().number;
    // Without a header to send, frames_.header is empty and the step simply passes.
    if (frames_.header && !Execute(frames_.header)) Refused(kStepHeader, checked);
    Advance();

    if (!Step(kStepLogo)) return Stop(kStepLogo);
    checked = LastCheckedReply().number;
    if (options_.sendLogo && !logoStream_.empty() &&
        !UploadLogo(reinterpret_cast<const uint8_t*>(logoStream_.data()), logoStream_.size()))
        Refused(kStepLogo, checked);
    Advance();

    // Each table stops at its first refusal.
    auto table = [](const std::vector<Frame>& frames) {
        // An empty table succeeds, so a record without rates or names does not stop the run.
        for (const Frame& frame : frames)
            if (!Execute(frame)) return false;
        return true;
    };
    if (!Step(kStepTaxRates)) return Stop(kStepTaxRates);
    if (!table(frames_.taxRates)) return Stop(kStepTaxRates);
    Advance();

    if (!Step(kStepPayments)) return Stop(kStepPayments);
    checked = LastCheckedReply().number;
    if (frames_.firstBound && !Execute(frames_.firstBound)) {
        Refused(kStepPayments, checked);
        // Refused has just added an entry, so back() is this one. The prefix is needed because
        // this step sends two kinds of command, and only a refusal of the first bound method is
        // collected.
        std::string& reason = refused_.back().reason;
        reason = "forma de pagamento vinculada (FS M 206)" + (reason.empty() ? "" : ": " + reason);
    }
    if (!table(frames_.payments)) return Stop(kStepPayments);
    Advance();

    // The pointers refer to members of frames_, which must not be replaced before the loop below
    // has sent them. Reports and vouchers go first.
    const std::pair<int, const Frame*> singles[] = {
        {kStepApplication, &frames_.application},
        {kStepCurrency, &frames_.currency},
        {kStepIssDiscount, &frames_.issDiscount},
        {kStepDocumentOptions, &frames_.documentOptions},
        {kStepOneLine, &frames_.oneLine},
        {kStepDecimalPrinting, &frames_.decimalPrinting},
        {kStepStore, &frames_.store},
    };
    if (!Step(kStepReports)) return Stop(kStepReports);
    if (!table(frames_.reports)) return Stop(kStepReports);
    Advance();

    if (!Step(kStepVouchers)) return Stop(kStepVouchers);
    if (!table(frames_.vouchers)) return Stop(kStepVouchers);
    Advance();

    for (const auto& [step, frame] : singles) {
        if (!Step(step)) return Stop(step);
        // Unlike the header or the logo, a refusal of one of these ends the run.
        if (!Execute(*frame)) return Stop(step);
        Advance();
    }

    if (!Step(kStepDaylightSaving)) return Stop(kStepDaylightSaving);
    {
        // Read again here so that the flag is written only when it differs from the option.
        const CheckedRegister flag = ReadRegisterChecked("108");
        if (!flag.ok) {
            const std::string text =
                "Não foi possível ler o horário de verão da impressora (registro 108): " +
                flag.failure;
            observer_.Message(kErro, text, DialogIcon::Error);
            // The reason is given, so Refused does not look at the reply number and 0 will do. The
            // run goes on without touching the flag.
            Refused(kStepDaylightSaving, 0, text);
        } else {
            const bool printerFlag = !flag.content.empty() && (flag.content[0] & 1) != 0;
            // Taken after the register read; otherwise the reply to that read would count as one
            // to SetDaylightSaving.
            checked = LastCheckedReply().number;
            if (options_.daylightSaving != printerFlag &&
                !SetDaylightSaving(options_.daylightSaving))
                Refused(kStepDaylightSaving, checked);
        }
    }
    Advance();

    if (!Step(kStepBankTable)) return Stop(kStepBankTable);
    // The file was checked before the clearing; a failure at this point still stops the run.
    if (options_.sendBankTable && !UploadBankTable(options_.bankTablePath))
        return Stop(kStepBankTable);
    Advance();

    if (!Step(kStepEcfNumber)) return Stop(kStepEcfNumber);
    if (!Execute(frames_.ecfNumber)) return Stop(kStepEcfNumber);
    // Only after the printer has accepted the number. The next number and the serial copy below
    // both use this value, not the one from the file.
    record_.ecfNumber = NormalizeEcfField(options_.ecfNumber);
    Advance();

    if (!Step(kStepFirmware)) return Stop(kStepFirmware);
    std::string failure;
    // Reads both values back from the printer, so the result shows what it reports and not what
    // was sent.
    if (!RefreshFirmwareAndEcf(true, failure)) return Stop(kStepFirmware, kErro, failure);
    Advance();

    if (!Step(kStepStatusLine)) return Stop(kStepStatusLine);
    const PrinterIdentity identity = app.Identity();

    SendResult result;
    // A run that reached its end with collected refusals is neither Success nor Failed.
    result.status = refused_.empty() ? SendResult::Status::Success : SendResult::Status::Refused;
    result.refused = refused_;
    result.buttonsDisabled = true;
    result.serial = TrimTrailingBlanks(identity.PrinterSerial);
    result.ecfNumber = identity.printerNumber;
    result.statusLine = ProgrammingStatusLine(identity.PrinterSerial, identity.firmwareText,
                                              identity.printerNumber);

    // From here the result of Step is ignored: the printer is programmed, and a shutdown must not
    // turn that into a failure.
    Step(kStepIncrement);
    // After sending "041" the next number is "042". Without the increment the option comes back
    // exactly as given, even "000".
    result.nextEcfNumber =
        options_.autoIncrement ? NextEcfNumber(record_.ecfNumber) : options_.ecfNumber;

    Step(kStepCopy);
    if (options_.saveSerialCopy) {
        result.copyPath = SerialFileName(app.applicationFolder, identity.PrinterSerial);
        std::string error;
        // A copy that cannot be written changes only copyError; the status still speaks for the
        // printer alone.
        if (!WriteConfigFile(result.copyPath, record_, &error))
            result.copyError = error.empty() ? "erro de gravação" : error;
    }

    Step(kStepDone);
    // Exactly one closing message is shown. Refusals take precedence, and a failed copy is added
    // to the same text so that it is not lost.
    if (!refused_.empty()) {
        std::string text = "Iniciação executada até o fim, mas a impressora recusou:\r\n" +
                           RefusedStepsText(refused_) +
                           "\r\n\nConfira esses itens (Editar Dados) ou repita a iniciação.";
        if (!result.copyError.empty())
            text += "\r\n\nO arquivo " + result.copyPath + " não foi gravado: " + result.copyError;
        observer_.Message(kAviso, text, DialogIcon::Warning);
    } else if (result.copyError.empty()) {
        observer_.Message(kAviso, "Iniciação executada com sucesso!", DialogIcon::Information);
    } else {
        // The printer is programmed, but the copy the operator asked for is not there.
        observer_.Message(kAviso,
                          "Iniciação executada com sucesso!\r\n\nPorém o arquivo " +
                              result.copyPath + " não foi gravado: " + result.copyError,
                          DialogIcon::Warning);
    }
    return result;
}

}  // namespace orbidex
