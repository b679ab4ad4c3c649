#pragma once
// "Gravar" of the owner-data wizard without the window: the checks before anything is sent
// and the recording sequence (FS M 200, FS M 208, FS M 201, FS M 204, FS C 223, FS M 205,
// FS M 206). The desktop screen and `orbidexctl register-owner` share both.
#include <optional>
#include <string>
#include <vector>

#include "commands/registration.h"
#include "registration/owner_data.h"

namespace orbidex {

// What "Gravar" sends, taken from the wizard's fields.
struct OwnerRecording {
    OwnerCommandRecord command;
    int valueDecimals = 2;
    int quantityDecimals = 3;
    bool truncation = false;
    int model = 0;
    bool daylightSavingBox = false;  // the main window's "Horário de Verão vigente"
};

// The command record and the decimals of the fields; the UF only when the transport mode is
// ticked and a state is chosen (two blanks otherwise).
OwnerRecording MakeOwnerRecording(const OwnerData& data, int model, bool daylightSavingBox);

// The checks of "Gravar" with their messages and questions (through the Dialogs): the CNPJ
// (lenient under "-CNPJ0"), blank IE and IM, and the transport-mode confirmation when
// `transportFeatures` is set. nullopt: go on and record.
std::optional<WizardStop> CheckOwnerRecording(const OwnerData& data, bool lenient,
                                              bool transportFeatures);

// The commands of the recording, in their order (their number is index + 1).
enum class OwnerStep { Clock, Owner, Clear, Decimals, Criterion, CurrencySymbol, FirstBound };

struct OwnerStepFailure {
    OwnerStep step;
    std::string cause;  // "sem resposta", "erro NNN ...", "registro 095: erro NNN ..."
    bool undone = true;  // the step is still to be done (a refused read whose command went out
                         // all the same is not)
};

// What the recording did. FS M 208 is permanent, so a failure after it must say that the
// owner is recorded and what is still to be done.
struct RecordingReport {
    bool ownerSent = false;      // FS M 208 went out
    bool ownerRecorded = false;  // and was accepted
    bool ownerRefused = false;   // and was refused (the printer's error was shown)
    std::vector<OwnerStepFailure> failures;
    std::vector<OwnerStep> notDone;  // never sent: the sequence stopped or the printer went quiet

    // The owner is unknown: FS M 208 got no answer.
    bool OwnerUnknown() const { return ownerSent && !ownerRecorded && !ownerRefused; }
    bool Complete() const { return ownerRecorded && failures.empty() && notDone.empty(); }
    // The owner is recorded and the programming cleared, and the printer refused (rather than
    // failed to answer) whatever else went wrong: the screen closes as recorded and a send run
    // waiting for it goes on.
    bool Recorded() const;
};

// "acerto do relógio (FS M 200)" and so on.
std::string OwnerStepName(OwnerStep step);

// The recording sequence, on a printer job (it sleeps between commands). Printer errors are
// shown as they come (except the clock's, which the sequence does not wait on); FS M 208 or
// FS M 201 refused, or the printer silent, end the sequence. "Usuário gravado!..." is shown
// only when every step succeeded.
RecordingReport RecordOwner(const OwnerRecording& recording);

// What to tell the operator when the report is not complete (empty when it is, and after a
// refused FS M 208, whose error box says it all). `checkOwner` says where the operator sees
// whether an owner is recorded ("orbidexctl owner show", the status screen).
std::string RecordingReportText(const RecordingReport& report, const std::string& checkOwner);

constexpr const char* kOwnerRecordedText =
    "Usuário gravado!\r\nTodas as configurações da impressora (alíquotas, FP,\r\nclichê, etc.) "
    "foram zeradas!";

}  // namespace orbidex
