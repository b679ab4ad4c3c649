/*
 * Carries an MFD registration between the wizard's data, the record file and the printer.
 * BuildMfdRecord writes the data into a record, and ImportMfdRecord takes one back without
 * touching the caller's data unless it returns Ok. CheckMfdSave reports the first invalid number
 * and where the wizard should stop, and MfdCommandBlock and ReadMfdPrinterData serve the printer
 * side. Texts cross between the two encodings through ToWire and FromWire.
 */
#include "registration/mfd_data.h"

#include "commands/registers.h"
#include "commands/registration.h"
#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "registration/owner_reading.h"

namespace orbidex {
namespace {

std::string FieldText(const RegistrationRecord& record, const RegField& field) {
    return FromWire(RightTrimmed(record.Get(field)));
}

}  // namespace

void ClearMfdStep1(MfdData& d) {
    d.mfdSeal = kEmptySeal;
}

void ClearMfdStep2(MfdData& d) {
    ClearAuthorisedCompany(d);
    d.technicianCpf = kEmptyCpf;
}

RegistrationRecord BuildMfdRecord(const MfdData& d, int model, std::string_view printerSerial,
                                  std::string_view firmware, std::string_view writerVersion,
                                  int reasonCode) {
    RegistrationRecord r;
    auto set = [&](const RegField& field, std::string_view text) { r.Set(field, ToWire(text)); };
    set(reg::ModelLabel, CmfdModelLabel(model));
    // Handed over without ToWire, unlike the texts written through the helper above.
    r.Set(reg::PrinterSerial, printerSerial);
    set(reg::OwnerCnpj, d.cnpj);
    set(reg::OwnerIe, RightTrimmed(d.ie));
    set(reg::MfdSerial, d.mfdSerial);
    // Only the low eight bits are kept, so a code of 258 would be stored as 2.
    r.SetByte(reg::MfdReason.offset, static_cast<uint8_t>(reasonCode));
    set(reg::FirmwareVersion, firmware);
    set(reg::MfdSeal, d.mfdSeal);
    PutAuthorisedCompany(d, r);
    set(reg::TechnicianCpf, d.technicianCpf);
    r.SetWriterVersion(writerVersion);
    return r;
}

ImportResult ImportMfdRecord(std::string_view fileBytes, MfdData& data) {
    RecordReadResult read = ReadRegistrationRecord(fileBytes);
    // Size and label come before validity, so a file of another kind is reported as a wrong format
    // and not as inconsistent.
    if (!read.sizeOk || !CmfdLabelAccepted(read.record)) return ImportResult::FormatInvalid;
    if (!read.valid) return ImportResult::Inconsistent;
    const RegistrationRecord& r = read.record;
    // A converted old file keeps the technician's CPF where the responsible person's was.
    const RegField cpfField = read.layout == RecordLayout::Current
                                  ? RegField{reg::TechnicianCpf.offset, 20, ""}
                                  : reg::OwnerResponsibleCpf;
    const std::string seal = FieldText(r, reg::MfdSeal);
    const std::string attestation = FieldText(r, reg::AutAttestation);
    // The attestation decides whether the technician's CPF counts; if not, its length is not
    // checked and the caller's value stays.
    const bool technician = TechnicianCpfShown(attestation);
    if (seal.size() > 7 || RightTrimmed(r.Get(reg::AutPhone)).size() > 13 ||
        RightTrimmed(r.Get(reg::AutCep)).size() > 9 ||
        (technician && RightTrimmed(r.Get(cpfField)).size() > 14))
        return ImportResult::FormatInvalid;

    // Works on a copy, so fields the record does not supply keep their values and data changes in
    // one step at the end.
    MfdData d = data;
    d.ie = FieldText(r, reg::OwnerIe);
    d.cnpj = FromWire(r.Get(reg::OwnerCnpj).substr(0, 18));
    // Pads to seven digits, "123" becoming "0000123". The length check above must come first: 7 -
    // seal.size() is unsigned and would wrap for a longer seal.
    d.mfdSeal = std::string(7 - seal.size(), '0') + seal;
    TakeAuthorisedCompany(r, d);
    if (technician) d.technicianCpf = FieldText(r, cpfField);
    data = std::move(d);
    return ImportResult::Ok;
}

std::optional<WizardStop> CheckMfdSave(const MfdData& d, bool lenient, bool technicianShown) {
    Dialogs& dialogs = GetDialogs();
    if (!CheckCnpj(DigitsOf(d.cnpj), lenient)) {
        dialogs.Message("AVISO", "CNPJ do usuário inválido!", DialogIcon::Error);
        return WizardStop{1, "meCNPJ"};
    }
    // The CPF check is strict even when lenient is set, so an empty CPF stops the save while the
    // technician is shown.
    if (technicianShown && !CheckCpf(DigitsOf(d.technicianCpf), false)) {
        dialogs.Message("AVISO", "CPF do Técnico inválido!", DialogIcon::Error);
        return WizardStop{2, "meCPFTecnico"};
    }
    if (!CheckCnpj(DigitsOf(d.autCnpj), lenient)) {
        dialogs.Message("AVISO", "CNPJ da Autorizada inválido!", DialogIcon::Error);
        return WizardStop{2, "meCNPJAut"};
    }
    return std::nullopt;
}

std::string MfdCommandBlock(const MfdData& d) {
    std::string seal = DigitsOf(d.mfdSeal);
    // Keeps the last eight digits and pads shorter seals on the left, so "0000123" becomes
    // "00000123" and the block has eight characters in each case.
    if (seal.size() > 8) seal = seal.substr(seal.size() - 8);
    return std::string(8 - seal.size(), '0') + seal;
}

MfdPrinterReading ReadMfdPrinterData() {
    MfdPrinterReading reading;
    std::string serial;
    if (ReadMfdSerial(&serial)) reading.mfdSerial = serial;
    // A register with no answer gives the empty CNPJ mask, while a missing IE gives an empty text;
    // neither stops the reading.
    reading.cnpj = FromWire(ReadRegisterAnswer("090", 18).value_or(std::string(kEmptyCnpj)));
    reading.ie = FromWire(RightTrimmed(ReadRegisterAnswer("091", 20).value_or("")));
    return reading;
}

}  // namespace orbidex
