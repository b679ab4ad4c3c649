#pragma once
// The MFD registration wizard's fields without the window: the ".cmfd" record, its import,
// the checks before saving, and the printer work of showing and registering.
#include <optional>
#include <string>
#include <string_view>

#include "registration/owner_data.h"

namespace orbidex {

struct MfdData : AuthorisedCompanyData {
    // Step 1 (CNPJ, IE and the serials come from the printer).
    std::string cnpj{kEmptyCnpj};
    std::string ie;
    std::string printerSerial = std::string(20, '0');
    std::string mfdSerial = std::string(20, '0');
    std::string mfdSeal{kEmptySeal};
    // Step 2.
    std::string technicianCpf{kEmptyCpf};
};

// The technician's CPF is asked only when the maker's own staff does the replacement.
inline bool TechnicianCpfShown(std::string_view attestation) {
    return attestation == "KESTRA";
}

void ClearMfdStep1(MfdData& data);
void ClearMfdStep2(MfdData& data);  // keeps the state attestation number

// The record a ".cmfd" file holds; `printerSerial` is the 21 bytes of the printer's serial
// number as held, `firmware` its version text.
RegistrationRecord BuildMfdRecord(const MfdData& data, int model, std::string_view printerSerial,
                                  std::string_view firmware, std::string_view writerVersion,
                                  int reasonCode);

// Reads a ".cmfd" file into `data` (label, CRC and field fit first; a refused file changes
// nothing). The technician's CPF is taken only when the attestation number names the maker.
ImportResult ImportMfdRecord(std::string_view fileBytes, MfdData& data);

// The checks of "Salvar Dados" (messages through the Dialogs); `technicianShown` says whether
// the technician's CPF field is on screen.
std::optional<WizardStop> CheckMfdSave(const MfdData& data, bool lenient, bool technicianShown);

// The 8-byte block FS M 207 carries: the new MFD's seal number.
std::string MfdCommandBlock(const MfdData& data);

// What the screen shows on opening: the printer's MFD serial (nullopt when it gave none) and
// the owner's CNPJ (18) and IE (20) from registers "090" and "091".
struct MfdPrinterReading {
    std::optional<std::string> mfdSerial;
    std::string cnpj;
    std::string ie;
};
MfdPrinterReading ReadMfdPrinterData();

}  // namespace orbidex
