/*
 * Holds the rules behind the owner-data wizard: resetting a step, turning the fields into a
 * registration record and back, and refusing bad input before a save. Building and importing share
 * the same field constants, so a field that must survive a round trip has to appear in both, and
 * the authorised company has its own pair of functions for that. Import checks the whole file
 * before it touches the caller's data. The save checks talk to the operator through the Dialogs
 * and return the step and control to go back to. No state is kept between calls.
 */
#include "registration/owner_data.h"

#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "shared/printer_model.h"

namespace orbidex {

// OwnerData::transportState is an index into this table, so reordering it would change the state
// that an index selects. The order is not strictly alphabetical (MA, MS, MT, MG).
const char* const kTransportStates[27] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                          "MA", "MS", "MT", "MG", "PA", "PB", "PE", "PI", "PR",
                                          "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

std::string RightTrimmed(std::string_view text) {
    // npos covers both an empty and an all-blank text. "AB  " gives end 1 and keeps two
    // characters; only blanks are cut, so a tab would stay.
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

namespace {

std::string Trimmed(std::string_view text) {
    size_t begin = text.find_first_not_of(' ');
    // Must come before the substr, which throws when its start lies past the end.
    if (begin == std::string_view::npos) return {};
    return RightTrimmed(text.substr(begin));
}

// A record field as screen text: right-trimmed, in UTF-8.
std::string FieldText(const RegistrationRecord& record, const RegField& field) {
    // Trimmed as record bytes and converted afterwards, so the trailing padding of a fixed-width
    // field does not reach the screen.
    return FromWire(RightTrimmed(record.Get(field)));
}

// A seal field: right-trimmed and filled with leading zeros to seven digits.
std::string SealText(const RegistrationRecord& record, const RegField& field) {
    // "123" becomes "0000123", and a blank field becomes "0000000", the same text as kEmptySeal.
    // Seven characters or more pass unchanged.
    std::string seal = FieldText(record, field);
    if (seal.size() < 7) seal.insert(0, 7 - seal.size(), '0');
    return seal;
}

bool Ask(const std::string& text) {
    // Yes is also the preset answer; anything else the dialog returns counts as no.
    return GetDialogs().Message("Aviso", text, DialogIcon::Warning, DialogButtons::YesNo,
                                DialogAnswer::Yes) == DialogAnswer::Yes;
}

void Refuse(const char* title, const std::string& text, DialogIcon icon) {
    GetDialogs().Message(title, text, icon);
}

bool CnpjOk(std::string_view text, bool lenient) {
    // The mask's dots, slash and dash are dropped first, so the check sees digits only.
    return CheckCnpj(DigitsOf(text), lenient);
}

struct FieldFit {
    // Points at a constant of the reg namespace, which lives as long as this table.
    const RegField* field;
    size_t width;  // what the control takes
};

// Controls narrower than their record field: a longer text is not one of our files.
const FieldFit kNarrowControls[] = {
    {&reg::OwnerPhone, 13},  {&reg::OwnerCep, 9},     {&reg::OwnerResponsibleCpf, 14},
    {&reg::ExternalSeal, 7}, {&reg::FirmwareSeal, 7}, {&reg::MfdSeal, 7},
    {&reg::AutPhone, 13},    {&reg::AutCep, 9},
};

// Counts the digits before the first blank and allows eight, as many as "000.000,00" has.
// "123.456,78" passes with eight, "1.234.567,89" fails with nine, and a blank field passes with
// none.
bool InvoiceValueFits(const RegistrationRecord& record) {
    // Needs a name of its own because the view below points into it.
    std::string field = record.Get(reg::InvoiceValue);
    std::string_view text = std::string_view(field).substr(0, field.find(' '));
    size_t digits = 0;
    for (char c : text) digits += (c >= '0' && c <= '9') ? 1 : 0;
    return digits <= 8;
}

}  // namespace

void ClearAuthorisedCompany(AuthorisedCompanyData& d) {
    d.autName.clear();
    d.autAttestation.clear();
    d.autAddress.clear();
    d.autNumber.clear();
    d.autCity.clear();
    d.autUf.clear();
    // Back to the masked zeros a new AuthorisedCompanyData starts with, not to an empty text.
    d.autCep = kEmptyCep;
    d.autPhone.clear();
    d.autCnpj.clear();
    d.autResponsible.clear();
    d.autEmail.clear();
}

void PutAuthorisedCompany(const AuthorisedCompanyData& d, RegistrationRecord& r) {
    // Converts each text on its way in; a field set without this lambda would land in the record
    // as UTF-8.
    auto set = [&](const RegField& field, std::string_view text) { r.Set(field, ToWire(text)); };
    set(reg::AutName, d.autName);
    set(reg::AutAttestation, d.autAttestation);
    set(reg::AutAddress, d.autAddress);
    set(reg::AutNumber, d.autNumber);
    set(reg::AutCity, d.autCity);
    set(reg::AutUf, d.autUf);
    set(reg::AutCep, d.autCep);
    set(reg::AutPhone, d.autPhone);
    set(reg::AutEmail, d.autEmail);
    set(reg::AutCnpj, d.autCnpj);
    set(reg::AutResponsible, d.autResponsible);
    set(reg::StateAttestation, d.stateAttestation);
}

// PutAuthorisedCompany writes stateAttestation, but it is not read back here; ImportOwnerRecord
// takes it itself after this call.
void TakeAuthorisedCompany(const RegistrationRecord& r, AuthorisedCompanyData& d) {
    d.autName = FieldText(r, reg::AutName);
    d.autAttestation = FieldText(r, reg::AutAttestation);
    d.autAddress = FieldText(r, reg::AutAddress);
    d.autNumber = FieldText(r, reg::AutNumber);
    d.autCity = FieldText(r, reg::AutCity);
    d.autUf = FieldText(r, reg::AutUf);
    d.autCep = FieldText(r, reg::AutCep);
    d.autPhone = FieldText(r, reg::AutPhone);
    d.autEmail = FieldText(r, reg::AutEmail);
    // The first 18 characters are the length of a masked CNPJ such as "00.000.000/0000-00";
    // anything after them in the field is dropped.
    d.autCnpj = FromWire(RightTrimmed(r.Get(reg::AutCnpj).substr(0, 18)));
    d.autResponsible = FieldText(r, reg::AutResponsible);
}

// The serials, the transport mode and state, and the pre-sale choice are step 1 fields too, but
// they stay as they are.
void ClearOwnerStep1(OwnerData& d) {
    d.cnpj = kEmptyCnpj;
    d.ie.clear();
    d.im.clear();
    d.gtCode = kDefaultGtCode;
    d.valueDecimals = "2";
    d.quantityDecimals = "3";
    d.truncation = false;
}

// The printer's model and firmware version stay, although they sit among the step 2 fields.
void ClearOwnerStep2(OwnerData& d) {
    d.ownerName.clear();
    d.tradeName.clear();
    d.phone.clear();
    d.address.clear();
    d.number.clear();
    d.city.clear();
    d.uf.clear();
    d.cep = kEmptyCep;
    d.responsible.clear();
    d.responsibleCpf = kEmptyCpf;
    d.email.clear();
    d.externalSeal = d.firmwareSeal = d.mfdSeal = kEmptySeal;
}

void ClearOwnerStep3(OwnerData& d) {
    ClearAuthorisedCompany(d);
}

void ClearOwnerStep4(OwnerData& d) {
    d.dealerName.clear();
    d.invoiceNumber.clear();
    d.invoiceDate.clear();
    d.invoiceSeries.clear();
    d.dealerCnpj.clear();
    d.dealerIe.clear();
    // This masked zero is what CheckOwnerSave recognises as no value entered.
    d.invoiceValue = kEmptyInvoiceValue;
}

std::string NormalizedValueDecimals(std::string_view text) {
    // The match is exact: "3" stays, while "4", " 3" and an empty text give "2". The result is one
    // digit in each case, which MakeOwnerRecording relies on when it converts the first character
    // to a number.
    return text == "2" || text == "3" ? std::string(text) : "2";
}

std::string NormalizedQuantityDecimals(std::string_view text) {
    return text == "2" || text == "3" || text == "4" ? std::string(text) : "3";
}

std::optional<SerialMasks> ManualSerialMasks(int model) {
    // Tested before ModelRow is asked for the row, so an unknown model gives nullopt instead of a
    // lookup.
    if (!IsKnownModel(model)) return std::nullopt;
    const ModelInfo& m = ModelRow(model);
    return SerialMasks{m.mfdSerialMask, m.printerSerialMask};
}

std::string ModelFromSerialPrefix(std::string_view serial) {
    // The serial's model digit: QZ01 is the TR-20T and QZ02 the TR-10; the others follow
    // the model numbers.
    if (serial.size() < 4 || serial.substr(0, 3) != "QZ0") return {};
    // Only the fourth character is compared: "QZ06..." looks for the model whose digit is '6'.
    // Without a match the text is empty, and an empty model makes CheckOwnerSave refuse the serial
    // under manual entry.
    for (const ModelInfo& m : Models())
        if (serial[3] == m.serialModelDigit) return m.text;
    return {};
}

// Writes the fields as they stand and checks none of them, so CheckOwnerSave belongs before it.
// The model decides whether the criterion and the pre-sale choice can be stored at all.
RegistrationRecord BuildOwnerRecord(const OwnerData& d, int model, std::string_view writerVersion,
                                    int reasonCode) {
    RegistrationRecord r;
    auto set = [&](const RegField& field, std::string_view text) { r.Set(field, ToWire(text)); };
    set(reg::ModelLabel, UsrModelLabel(model));
    set({reg::PrinterSerial.offset, 20, ""}, d.printerSerial);
    set(reg::OwnerCnpj, d.cnpj);
    set(reg::OwnerIe, RightTrimmed(d.ie));
    set(reg::OwnerIm, RightTrimmed(d.im));
    set(reg::GtCode, d.gtCode);
    set(reg::ValueDecimals, d.valueDecimals);
    set(reg::QuantityDecimals, d.quantityDecimals);
    set(reg::MfdSerial, d.mfdSerial);
    // A model without the criterion leaves this field as a new record has it. The pre-sale field
    // differs: it is written for every model, as "0" where there is no such choice.
    if (ModelRow(model).truncationCriterion) set(reg::Criterion, d.truncation ? "1" : "0");
    // Stored as a raw byte, not as a digit: reason 3 becomes 0x03, not '3'. The cast keeps only
    // the low eight bits.
    r.SetByte(reg::OwnerReason.offset, static_cast<uint8_t>(reasonCode));
    set(reg::PreSale, HasPreSale(model) && d.preSale ? "1" : "0");
    set(reg::OwnerName, d.ownerName);
    set(reg::OwnerTradeName, d.tradeName);
    set(reg::OwnerAddress, d.address);
    set(reg::OwnerNumber, d.number);
    set(reg::OwnerCity, d.city);
    set(reg::OwnerUf, d.uf);
    set(reg::OwnerCep, d.cep);
    set(reg::OwnerPhone, d.phone);
    set(reg::OwnerEmail, d.email);
    set(reg::OwnerResponsible, d.responsible);
    set(reg::OwnerResponsibleCpf, d.responsibleCpf);
    set(reg::FirmwareVersion, d.firmware);
    set(reg::ExternalSeal, d.externalSeal);
    set(reg::FirmwareSeal, d.firmwareSeal);
    set(reg::MfdSeal, d.mfdSeal);
    PutAuthorisedCompany(d, r);
    set(reg::DealerName, d.dealerName);
    set(reg::InvoiceNumber, d.invoiceNumber);
    set(reg::InvoiceSeries, d.invoiceSeries);
    set(reg::InvoiceDate, d.invoiceDate);
    set(reg::DealerCnpj, d.dealerCnpj);
    set(reg::DealerIe, d.dealerIe);
    set(reg::InvoiceValue, d.invoiceValue);
    r.SetWriterVersion(writerVersion);
    return r;
}

const char* ImportMessage(ImportResult result) {
    switch (result) {
        case ImportResult::Ok:
            return "";
        case ImportResult::FormatInvalid:
            return kRecordFormatInvalid;
        case ImportResult::Inconsistent:
            return kRecordInconsistent;
    }
    // Reached only by a value outside the enum.
    return "";
}

// Runs in two stages: first the checks that can refuse the file, then the filling of a copy that
// replaces the caller's data in one move. A new check belongs before the copy is made.
ImportResult ImportOwnerRecord(std::string_view fileBytes, int model, OwnerData& data) {
    RecordReadResult read = ReadRegistrationRecord(fileBytes);
    // Size and label are judged before the CRC verdict, so a foreign file is reported as a wrong
    // format, and only one of the right size and label can be called inconsistent.
    if (!read.sizeOk || !UsrLabelAccepted(read.record)) return ImportResult::FormatInvalid;
    if (!read.valid) return ImportResult::Inconsistent;
    const RegistrationRecord& r = read.record;
    // Lengths are taken after trimming and in record bytes, one per character in Windows-1252. A
    // CEP of nine characters fits; a tenth refuses the file.
    for (const FieldFit& fit : kNarrowControls)
        if (RightTrimmed(r.Get(*fit.field)).size() > fit.width) return ImportResult::FormatInvalid;
    if (!InvoiceValueFits(r)) return ImportResult::FormatInvalid;

    // Starting from the caller's values lets whatever is not assigned below, such as the serials,
    // the firmware and the transport mode, survive the final move.
    OwnerData d = data;
    // Cut to 18 characters but not trimmed, unlike the company's and the dealer's CNPJ.
    d.cnpj = FromWire(r.Get(reg::OwnerCnpj).substr(0, 18));
    d.ie = FieldText(r, reg::OwnerIe);
    // Leading blanks go as well here; the other texts lose only trailing ones.
    d.im = FromWire(Trimmed(r.Get(reg::OwnerIm)));
    d.gtCode = FieldText(r, reg::GtCode);
    d.valueDecimals = NormalizedValueDecimals(FieldText(r, reg::ValueDecimals));
    d.quantityDecimals = NormalizedQuantityDecimals(FieldText(r, reg::QuantityDecimals));
    // BuildOwnerRecord writes '0' (0x30) or '1' (0x31), so the low bit carries the choice. For a
    // model without pre-sale the file's value is ignored.
    d.preSale = HasPreSale(model) && (r.Byte(reg::PreSale.offset) & 1);
    d.truncation = ModelRow(model).truncationCriterion && r.Byte(reg::Criterion.offset) == '1';
    d.ownerName = FieldText(r, reg::OwnerName);
    d.tradeName = FieldText(r, reg::OwnerTradeName);
    d.address = FieldText(r, reg::OwnerAddress);
    d.number = FieldText(r, reg::OwnerNumber);
    d.city = FieldText(r, reg::OwnerCity);
    d.uf = FieldText(r, reg::OwnerUf);
    d.cep = FieldText(r, reg::OwnerCep);
    d.phone = FieldText(r, reg::OwnerPhone);
    d.email = FieldText(r, reg::OwnerEmail);
    d.responsible = FieldText(r, reg::OwnerResponsible);
    d.responsibleCpf = FieldText(r, reg::OwnerResponsibleCpf);
    d.externalSeal = SealText(r, reg::ExternalSeal);
    d.firmwareSeal = SealText(r, reg::FirmwareSeal);
    d.mfdSeal = SealText(r, reg::MfdSeal);
    TakeAuthorisedCompany(r, d);
    d.stateAttestation = FieldText(r, reg::StateAttestation);
    d.dealerName = FieldText(r, reg::DealerName);
    d.invoiceNumber = FieldText(r, reg::InvoiceNumber);
    d.invoiceSeries = FieldText(r, reg::InvoiceSeries);
    // Left untrimmed, since blanks in a masked date stand for positions not filled in.
    d.invoiceDate = FromWire(r.Get(reg::InvoiceDate));
    d.dealerCnpj = FromWire(RightTrimmed(r.Get(reg::DealerCnpj).substr(0, 18)));
    d.dealerIe = FieldText(r, reg::DealerIe);
    d.invoiceValue = ImportedInvoiceValue(r.Get(reg::InvoiceValue));
    data = std::move(d);
    return ImportResult::Ok;
}

bool InvoiceDateAcceptable(std::string_view date) {
    std::string digits = DigitsOf(date);
    // The mask supplies the "20" of the year, so an untouched date yields just those two digits.
    // Any other one or two digits are a half-typed date and fail.
    if (digits.size() <= 2) return digits.empty() || digits == "20";  // nothing typed
    // Eight digits are what the fixed cuts below need: "05/03/2024" becomes "05032024" and splits
    // into 5, 3 and 2024.
    if (date.size() != 10 || digits.size() != 8) return false;
    int day = std::stoi(digits.substr(0, 2));
    int month = std::stoi(digits.substr(2, 2));
    int year = std::stoi(digits.substr(4, 4));
    if (month < 1 || month > 12 || day < 1) return false;
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2024 passes the first test and 2000 the second; 2100 passes neither, so 29/02/2100 is
    // refused.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The table holds 29 for February, and a common year overrides it with 28. The month is
    // already known to be 1 to 12, which keeps the index in range.
    int last = month == 2 && !leap ? 28 : kDays[month - 1];
    return day <= last;
}

// Stops at the first failure, so the operator gets one refusal and one control at a time. The
// order does not follow the steps: the CNPJs of steps 1, 3 and 4 come before the CPF of step 2.
std::optional<WizardStop> CheckOwnerSave(const OwnerData& d, bool lenient, bool manualEntry) {
    if (!CnpjOk(d.cnpj, lenient)) {
        Refuse("AVISO", "CNPJ do usuário inválido!", DialogIcon::Error);
        return WizardStop{1, "meCNPJ"};
    }
    if (!CnpjOk(d.autCnpj, lenient)) {
        Refuse("AVISO", "CNPJ da Autorizada inválido!", DialogIcon::Error);
        return WizardStop{3, "meCNPJAut"};
    }
    if (!CnpjOk(d.dealerCnpj, lenient)) {
        Refuse("AVISO", "CNPJ do Emitente da NF inválido!", DialogIcon::Error);
        return WizardStop{4, "meCNPJEmit"};
    }
    // In lenient mode the invoice value may stay at its masked zero.
    if (!lenient && d.invoiceValue == kEmptyInvoiceValue) {
        Refuse("Erro", "É obrigatório o valor da NF de venda!!", DialogIcon::Error);
        return WizardStop{4, "meValorNF"};
    }
    if (!InvoiceDateAcceptable(d.invoiceDate)) {
        Refuse("AVISO", "Data de emissão da NF inválida!", DialogIcon::Error);
        return WizardStop{4, "meDataEmissao"};
    }
    if (!CheckCpf(DigitsOf(d.responsibleCpf), lenient)) {
        Refuse("AVISO", "CPF do Responsável inválido!", DialogIcon::Error);
        return WizardStop{2, "meCPFRespUsuario"};
    }
    // A field holding only blanks counts as not filled in.
    const bool noIe = RightTrimmed(d.ie).empty();
    const bool noIm = RightTrimmed(d.im).empty();
    if (noIe && !Ask("Campo IE do usuário em branco!\r\nContinua a gravação?"))
        return WizardStop{1, "edIE"};
    if (noIm && !Ask("Campo IM do usuário em branco!\r\nContinua a gravação?"))
        return WizardStop{1, "edIM"};
    // Reached with both blank only after the operator said yes to both questions. Either one may
    // be missing, but not the two together.
    if (noIe && noIm) {
        Refuse("Erro", "Não é permitido IE e IM em branco!!", DialogIcon::Error);
        return WizardStop{1, "edIE"};
    }
    // Serials, model and firmware are checked only when the operator typed them.
    if (manualEntry) {
        // Blanks left inside are positions the operator did not fill.
        auto complete = [](const std::string& serial) {
            // The callers trim the outer blanks first, so "QZ06" followed by blanks has length 4
            // and fails, and a gap in the middle fails on the find.
            return serial.size() == 20 && serial.find(' ') == std::string::npos;
        };
        if (!complete(Trimmed(d.printerSerial)) || d.model.empty()) {
            Refuse("Aviso", "Número de série do ECF inválido!", DialogIcon::Warning);
            return WizardStop{1, "meNSImpr"};
        }
        if (!complete(Trimmed(d.mfdSerial))) {
            Refuse("Aviso", "Número de série da MFD inválido!", DialogIcon::Warning);
            return WizardStop{1, "meNSMFD"};
        }
        if (d.firmware == kEmptyFirmware) {
            Refuse("Aviso", "Versão do SB inválida!", DialogIcon::Warning);
            return WizardStop{2, "meVersaoSB"};
        }
    }
    return std::nullopt;
}

}  // namespace orbidex
