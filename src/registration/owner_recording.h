#pragma once
// "Gravar" of the owner-data wizard without the window: the checks before anything is sent
// and the recording sequence (FS M 200, FS M 208, FS M 201, FS M 204, FS C 223, FS M 205,
// FS M 206). The desktop screen and `orbidexctl register-owner` share both.
#include <optional>
#include <string>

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

enum class RecordingOutcome {
    Recorded,      // every step ran; "Usuário gravado!..." was shown
    OwnerRefused,  // FS M 208 failed (error shown); nothing more was sent
    ClearRefused,  // FS M 201 failed (error shown); nothing more was sent
};

// The recording sequence, on a printer job (it sleeps between commands and the printer's
// errors are shown as they come). Failures after FS M 201 are shown and the sequence goes on.
RecordingOutcome RecordOwner(const OwnerRecording& recording);

constexpr const char* kOwnerRecordedText =
    "Usuário gravado!\r\nTodas as configurações da impressora (alíquotas, FP,\r\nclichê, etc.) "
    "foram zeradas!";

}  // namespace orbidex
