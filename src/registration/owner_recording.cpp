#include "registration/owner_recording.h"

#include "commands/programming.h"
#include "commands/registers.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

namespace orbidex {

OwnerRecording MakeOwnerRecording(const OwnerData& d, int model, bool daylightSavingBox) {
    using R = OwnerCommandRecord;
    OwnerRecording r;
    r.command.Set(R::kCnpj, 20, d.cnpj);
    r.command.Set(R::kIe, 20, RightTrimmed(d.ie));
    r.command.Set(R::kIm, 20, RightTrimmed(d.im));
    r.command.Set(R::kBlock, 8, kOwnerCommandBlock);
    r.command.Set(R::kGtCode, 10, d.gtCode);
    const bool uf = d.transportMode && d.transportState >= 0 && d.transportState < 27;
    r.command.Set(R::kUf, 2, uf ? kTransportStates[d.transportState] : "  ");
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

RecordingOutcome RecordOwner(const OwnerRecording& r) {
    PurgePort();
    // The clock goes one hour back when daylight-saving time is in force on the PC but not
    // yet on the printer; the reply is not examined.
    bool oneHourBack = false;
    if (r.daylightSavingBox) oneHourBack = (ReadRegisterText("108", 1)[0] & 1) == 0;
    SetClock(oneHourBack, false);
    if (!WriteOwnerData(r.command)) return RecordingOutcome::OwnerRefused;
    SleepMs(500);
    if (!ClearProgramming("ZZZZZZ")) return RecordingOutcome::ClearRefused;
    SleepMs(500);
    SetDecimals(r.quantityDecimals, r.valueDecimals);
    SleepMs(250);
    if (HasCalculationChoice(r.model)) {
        SetCalculationCriterion(r.truncation);
        SleepMs(250);
    }
    if (ReadRegisterText("095", 2) != kOwnerCurrencySymbol) SetCurrencySymbol(kOwnerCurrencySymbol);
    SetFirstBoundPaymentMethod(2);
    ShowWarning(kOwnerRecordedText, DialogIcon::Information);
    return RecordingOutcome::Recorded;
}

}  // namespace orbidex
