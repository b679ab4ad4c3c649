/*
 * Records the owner in the printer as a fixed sequence of commands and reports which steps failed
 * or were not sent. The data is checked, packed into an OwnerRecording, sent, and the report is
 * then turned into words for the operator. FS M 208 divides the run: silence before it means
 * nothing was recorded, while after its acceptance the remaining steps can be finished by hand. A
 * silent printer ends the sending; a refusal ends it only at the owner and clearing steps.
 */
#include "registration/owner_recording.h"

#include "commands/programming.h"
#include "commands/registers.h"
#include "commands/transact.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

namespace orbidex {

// Copies everything the sequence needs, so RecordOwner works without the wizard's data. It checks
// nothing; CheckOwnerRecording has to pass first.
OwnerRecording MakeOwnerRecording(const OwnerData& d, int model, bool daylightSavingBox) {
    using R = OwnerCommandRecord;
    OwnerRecording r;
    r.command.Set(R::kCnpj, 20, d.cnpj);
    r.command.Set(R::kIe, 20, RightTrimmed(d.ie));
    r.command.Set(R::kIm, 20, RightTrimmed(d.im));
    r.command.Set(R::kBlock, 8, kOwnerCommandBlock);
    r.command.Set(R::kGtCode, 10, d.gtCode);
    // The range test protects the table access, as transportState is -1 when no state is chosen.
    // Two blanks then go out as the state.
    const bool uf = d.transportMode && d.transportState >= 0 && d.transportState < 27;
    r.command.Set(R::kUf, 2, uf ? kTransportStates[d.transportState] : "  ");
    // The normalised text is one digit from '2' to '4', so subtracting '0' gives the number
    // itself: "3" gives 3.
    r.valueDecimals = NormalizedValueDecimals(d.valueDecimals)[0] - '0';
    r.quantityDecimals = NormalizedQuantityDecimals(d.quantityDecimals)[0] - '0';
    r.truncation = d.truncation;
    r.model = model;
    r.daylightSavingBox = daylightSavingBox;
    return r;
}

std::optional<WizardStop> CheckOwnerRecording(const OwnerData& d, bool lenient,
                                              bool transportFeatures) {
    Dialogs& dialogs = GetDialogs();
    if (!CheckCnpj(DigitsOf(d.cnpj), lenient)) {
        dialogs.Message("AVISO", "CNPJ inválido!", DialogIcon::Error);
        return WizardStop{1, "meCNPJ"};
    }
    // The preset differs per question: Yes for a blank field, No for transport mode, so that mode
    // is not confirmed by simply accepting the preset.
    auto ask = [&](const std::string& text, DialogAnswer preset) {
        return dialogs.Message("Aviso", text, DialogIcon::Warning, DialogButtons::YesNo, preset) ==
               DialogAnswer::Yes;
    };
    const bool noIe = RightTrimmed(d.ie).empty();
    const bool noIm = RightTrimmed(d.im).empty();
    if (noIe && !ask("Campo IE em branco!\r\nContinua a gravação?", DialogAnswer::Yes))
        return WizardStop{1, "edIE"};
    if (noIm && !ask("Campo IM em branco!\r\nContinua a gravação?", DialogAnswer::Yes))
        return WizardStop{1, "edIM"};
    // Comes after both questions, so two yes answers still do not let both fields stay blank.
    if (noIe && noIm) {
        dialogs.Message("Erro", "Não é permitido IE e IM em branco!!", DialogIcon::Error);
        return WizardStop{1, "edIE"};
    }
    if (transportFeatures && d.transportMode &&
        !ask("Modo Transporte LIGADO!\r\n\nVerifique se o usuário possui autorização para\r\n"
             "utilizar esse modo!\r\n\nConfirma a gravação?",
             DialogAnswer::No))
        return WizardStop{1, "cbModoTransporte"};
    return std::nullopt;
}

namespace {

// Must keep the enum's order: skipFrom compares the values, and StepNumber derives the shown
// number from them.
constexpr OwnerStep kAllSteps[] = {
    OwnerStep::Clock,     OwnerStep::Owner,          OwnerStep::Clear,     OwnerStep::Decimals,
    OwnerStep::Criterion, OwnerStep::CurrencySymbol, OwnerStep::FirstBound};

// Numbers follow the enum, so they do not shift for a model that leaves out the criterion step.
int StepNumber(OwnerStep step) {
    return static_cast<int>(step) + 1;
}

std::string Cause(const Reply& reply) {
    // Length 0 means no reply at all. Otherwise the three characters at position 3 hold the code,
    // where "000" is success.
    return reply.length == 0 ? std::string(kNoReplyText) : ErrorReplyText(reply.Text(3, 3));
}

// Where the operator does a step the recording left undone.
const char* Remedy(OwnerStep step) {
    switch (step) {
        case OwnerStep::Clock:
            return "acerte o relógio (Ajustes/Interv., \"Aj. Relógio\")";
        case OwnerStep::Owner:
            return "grave o usuário";
        case OwnerStep::Clear:
            return "apague a programação (Ajustes/Interv., \"Limpar Config.\")";
        case OwnerStep::Decimals:
            return "envie as casas decimais (Editar Dados, Configurações 2)";
        case OwnerStep::Criterion:
            return "envie o critério de cálculo (Editar Dados, Configurações 1)";
        case OwnerStep::CurrencySymbol:
            return "envie o símbolo da moeda (Editar Dados, Configurações 2, com as casas "
                   "decimais)";
        case OwnerStep::FirstBound:
            return "programe a 1a. forma de pagamento vinculada \"02\" (Enviar Dados faz isso)";
    }
    return "";
}

// Remembers across the steps whether the printer has gone silent. After that, Send only notes a
// step as not done, so the caller can go on calling it without waiting for more timeouts.
class Sequence {
  public:
    explicit Sequence(RecordingReport& report) : report_(report) {}

    // Sends one command of the sequence (its error shown); false when it failed.
    bool Send(OwnerStep step, const std::optional<Frame>& frame) {
        if (gone_) {
            report_.notDone.push_back(step);
            return false;
        }
        Reply reply;
        if (Execute(frame, &reply)) return true;
        // A refusal and a silence both become failures, but only the silence blocks the later
        // sends.
        Failed(step, Cause(reply), reply.length == 0);
        return false;
    }
    void Failed(OwnerStep step, const std::string& cause, bool silence) {
        report_.failures.push_back({step, cause});
        if (silence) gone_ = true;
    }
    void Skip(OwnerStep step) { report_.notDone.push_back(step); }
    bool Gone() const { return gone_; }

  private:
    // Refers to the caller's report, which must outlive this object.
    RecordingReport& report_;
    bool gone_ = false;
};

}  // namespace

std::string OwnerStepName(OwnerStep step) {
    switch (step) {
        case OwnerStep::Clock:
            return "acerto do relógio (FS M 200)";
        case OwnerStep::Owner:
            return "gravação do usuário (FS M 208)";
        case OwnerStep::Clear:
            return "limpeza da programação (FS M 201)";
        case OwnerStep::Decimals:
            return "casas decimais (FS M 204)";
        case OwnerStep::Criterion:
            return "critério de cálculo (FS C 223)";
        case OwnerStep::CurrencySymbol:
            return "símbolo da moeda (FS M 205)";
        case OwnerStep::FirstBound:
            return "1a. forma de pagamento vinculada (FS M 206)";
    }
    return "";
}

// Each early return first notes the steps left unsent, so the report accounts for them. The order
// matters: the clock is set before the owner goes out, and the clearing comes before the settings
// sent after it.
RecordingReport RecordOwner(const OwnerRecording& r) {
    RecordingReport report;
    Sequence sequence(report);
    auto skipFrom = [&](OwnerStep from) {
        for (OwnerStep step : kAllSteps)
            if (step >= from && (step != OwnerStep::Criterion || HasCalculationChoice(r.model)))
                sequence.Skip(step);
    };
    PurgePort();

    // The clock goes one hour back when daylight-saving time is in force on the PC but not
    // yet on the printer. Its refusal does not stop the recording; a silent printer does, as
    // FS M 208 must not go out to a printer that may not hear it.
    bool oneHourBack = false;
    if (r.daylightSavingBox) {
        const CheckedRegister flag = ReadRegisterChecked("108");
        // The low bit of the first character is the flag: '1' (0x31) leaves the hour alone, '0'
        // (0x30) or an empty register takes it back.
        if (flag.ok)
            oneHourBack = flag.content.empty() || (flag.content[0] & 1) == 0;
        else
            sequence.Failed(OwnerStep::Clock, "registro 108: " + flag.failure,
                            flag.failure == kNoReplyText);
    }
    if (!sequence.Gone()) {
        // Sent through Transact, so the reply is judged here: both silence and a code other than
        // "000" are noted as failures.
        const Reply clock =
            Transact(*ClockFrame(PrinterClockTime(std::time(nullptr), oneHourBack)));
        if (clock.length == 0 || clock.Text(3, 3) != "000")
            sequence.Failed(OwnerStep::Clock, Cause(clock), clock.length == 0);
    }
    if (sequence.Gone()) {
        skipFrom(OwnerStep::Owner);
        return report;
    }

    TransactOptions ownerWait;
    ownerWait.secondWait = true;
    Reply owner;
    // Set before the reply is known, because from here on a silence no longer proves that nothing
    // was recorded.
    report.ownerSent = true;
    if (!Execute(WriteOwnerDataFrame(r.command, App().TransportFeatures.load()), &owner,
                 ownerWait)) {
        // Only a reply can be a refusal. Silence adds no failure here; the text for the operator
        // treats it as an unknown outcome.
        report.ownerRefused = owner.length != 0;
        if (report.ownerRefused) report.failures.push_back({OwnerStep::Owner, Cause(owner)});
        skipFrom(OwnerStep::Clear);
        return report;
    }
    report.ownerRecorded = true;

    SleepMs(500);
    // Unlike the settings below, a refused clearing stops the run, not just a silent one.
    if (!sequence.Send(OwnerStep::Clear, ClearProgrammingFrame("ZZZZZZ"))) {
        skipFrom(OwnerStep::Decimals);
        return report;
    }
    SleepMs(500);
    // The result is not tested: a refusal is already in the report and the next steps still go
    // out, while after a silence Send itself holds them back.
    sequence.Send(OwnerStep::Decimals, DecimalsFrame(r.quantityDecimals, r.valueDecimals));
    SleepMs(250);
    if (HasCalculationChoice(r.model)) {
        sequence.Send(OwnerStep::Criterion, CalculationCriterionFrame(r.truncation));
        SleepMs(250);
    }
    // Checked here because the register read below does not go through Sequence and would still be
    // tried on a silent printer.
    if (sequence.Gone()) {
        sequence.Skip(OwnerStep::CurrencySymbol);
    } else {
        const CheckedRegister symbol = ReadRegisterChecked("095");
        if (!symbol.ok) {
            sequence.Failed(OwnerStep::CurrencySymbol, "registro 095: " + symbol.failure,
                            symbol.failure == kNoReplyText);
            // A refused read is no " R": the symbol is sent all the same.
            const size_t read = report.failures.size() - 1;
            if (!sequence.Gone() && sequence.Send(OwnerStep::CurrencySymbol,
                                                  CurrencySymbolFrame(kOwnerCurrencySymbol))) {
                // The read's failure stays in the list, but its remedy is dropped, since the
                // symbol has now been set. The index was taken before Send, which may add to the
                // vector.
                report.failures[read].cause += " (o símbolo foi enviado assim mesmo)";
                report.failures[read].undone = false;
            }
        } else if (symbol.content.substr(0, 2) != kOwnerCurrencySymbol) {
            // Sent only when the first two characters differ; a printer that already holds " R" is
            // left alone.
            sequence.Send(OwnerStep::CurrencySymbol, CurrencySymbolFrame(kOwnerCurrencySymbol));
        }
    }
    sequence.Send(OwnerStep::FirstBound, FirstBoundPaymentMethodFrame(2));
    if (report.Complete()) ShowWarning(kOwnerRecordedText, DialogIcon::Information);
    return report;
}

bool RecordingReport::Recorded() const {
    if (!ownerRecorded || !notDone.empty()) return false;
    // A refused setting does not count against the recording, but a refused clearing does. The
    // silence test matters for the last step, where no later step would be left in notDone.
    for (const OwnerStepFailure& f : failures)
        if (f.step == OwnerStep::Clear || f.cause == kNoReplyText) return false;
    return true;
}

std::string RecordingReportText(const RecordingReport& report, const std::string& checkOwner) {
    // Nothing to add when all went well, or when the owner was refused, as Execute has already
    // shown that error.
    if (report.Complete() || report.ownerRefused) return {};
    std::string text;
    auto joined = [](const std::vector<std::string>& items) {
        std::string out;
        for (const std::string& item : items) out += "\r\n- " + item;
        return out;
    };
    // `failed` lists what went wrong and `left` what the operator must still do. A failure with
    // `undone` false appears only in the first.
    std::vector<std::string> failed, left;
    for (const OwnerStepFailure& f : report.failures) {
        failed.push_back("passo " + std::to_string(StepNumber(f.step)) + ", " +
                         OwnerStepName(f.step) + ": " + f.cause);
        if (f.step != OwnerStep::Owner && f.undone) left.push_back(Remedy(f.step));
    }
    for (OwnerStep step : report.notDone)
        if (step != OwnerStep::Owner) left.push_back(Remedy(step));

    if (!report.ownerSent) {
        text = "O usuário NÃO foi gravado: a impressora não respondeu antes da gravação." +
               joined(failed) + "\r\n\nNada mais foi enviado.";
        return text;
    }
    // Repeating the recording blindly is the danger here, so the text sends the operator to check
    // first. The failures are not listed, only the work left over.
    if (report.OwnerUnknown()) {
        text =
            "A impressora não respondeu à gravação do usuário (FS M 208).\r\nO usuário PODE "
            "ter sido gravado: confira (" +
            checkOwner +
            ") antes de gravar de novo.\r\n\nNada mais foi enviado. Se o "
            "usuário foi gravado, falta:" +
            joined(left);
        return text;
    }
    text = "Usuário gravado (FS M 208 aceito), mas a gravação não terminou:" + joined(failed);
    // Can be empty, for example when only the symbol's register read failed and the symbol was
    // then sent.
    if (!left.empty()) text += "\r\n\nFalta:" + joined(left);
    text += "\r\n\nNão grave o usuário de novo: ele já está na memória fiscal.";
    return text;
}

}  // namespace orbidex
