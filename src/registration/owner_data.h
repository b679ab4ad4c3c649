#pragma once
// The owner-data wizard's fields without the window: their defaults and rules, the mapping to
// and from the ".usr" RegistrationRecord, and the checks made before a file is saved. Texts are
// UTF-8 as the screen shows them (masked fields with their literals); the record holds
// Windows-1252.
#include <optional>
#include <string>
#include <string_view>

#include "registration/check_digits.h"
#include "registration/registration_record.h"
#include "shared/printer_model.h"

namespace orbidex {

// The currency symbol recording sets (a blank and R: the printer adds the "$").
constexpr std::string_view kOwnerCurrencySymbol = " R";
constexpr std::string_view kEmptyCnpj = "00.000.000/0000-00";
constexpr std::string_view kOnesCnpj = "11.111.111/1111-11";
constexpr std::string_view kEmptyCpf = "000.000.000-00";
constexpr std::string_view kEmptyCep = "00000-000";
constexpr std::string_view kEmptySeal = "0000000";
constexpr std::string_view kEmptyInvoiceValue = "000.000,00";
constexpr std::string_view kEmptyFirmware = "00.00.00";
// The 8-byte block FS M 208 carries.
constexpr std::string_view kOwnerCommandBlock = "00000000";

// The federal states of the transport-mode list, in list order.
extern const char* const kTransportStates[27];

// The authorised company (the technical service that installs the printer), asked by both
// registration wizards and kept at the same place in both registration files.
struct AuthorisedCompanyData {
    std::string autName, autAttestation, autAddress, autNumber, autCity, autUf;
    std::string autCep{kEmptyCep};
    std::string autPhone, stateAttestation, autCnpj, autResponsible, autEmail;
};
void ClearAuthorisedCompany(AuthorisedCompanyData& data);  // keeps stateAttestation
// Every authorised-company field into / out of a record; reading leaves stateAttestation alone.
void PutAuthorisedCompany(const AuthorisedCompanyData& data, RegistrationRecord& record);
void TakeAuthorisedCompany(const RegistrationRecord& record, AuthorisedCompanyData& data);

struct OwnerData : AuthorisedCompanyData {
    // Step 1.
    std::string cnpj{kEmptyCnpj};
    std::string ie;
    std::string im;
    std::string valueDecimals = "2";
    std::string quantityDecimals = "3";
    bool truncation = false;
    std::string printerSerial = std::string(20, '0');  // meNSImpr
    std::string mfdSerial = std::string(20, '0');      // meNSMFD
    std::string gtCode{kDefaultGtCode};
    bool transportMode = false;
    int transportState = -1;  // index in kTransportStates, -1 none
    bool preSale = false;
    // Step 2.
    std::string ownerName, tradeName, phone, address, number, city, uf;
    std::string cep{kEmptyCep};
    std::string responsible;
    std::string responsibleCpf{kEmptyCpf};
    std::string email;
    std::string model;  // edModeloImpr
    std::string firmware{kEmptyFirmware};
    std::string externalSeal{kEmptySeal}, firmwareSeal{kEmptySeal}, mfdSeal{kEmptySeal};
    // Step 3: the authorised company.
    // Step 4.
    std::string dealerName, invoiceNumber, invoiceDate;
    std::string invoiceSeries = "0";
    std::string dealerCnpj, dealerIe;
    std::string invoiceValue{kEmptyInvoiceValue};
};

// The clear buttons of the four steps.
void ClearOwnerStep1(OwnerData& data);
void ClearOwnerStep2(OwnerData& data);
void ClearOwnerStep3(OwnerData& data);  // keeps the state attestation number
void ClearOwnerStep4(OwnerData& data);

// Decimal fields: anything but the allowed digits reverts to the default.
std::string NormalizedValueDecimals(std::string_view text);     // "2" or "3", else "2"
std::string NormalizedQuantityDecimals(std::string_view text);  // "2", "3" or "4", else "3"

// Models whose screen offers the calculation criterion.
inline bool HasCalculationChoice(int model) {
    return ModelRow(model).calculationChoice;
}
// Models whose screen offers the pre-sale box under "-MB".
inline bool HasPreSale(int model) {
    return ModelRow(model).preSaleChoice;
}

// Masks of the serial fields under manual entry: MFD serial and printer serial; nullopt for
// model 0 (the masks stay as they were).
struct SerialMasks {
    const char* mfd;
    const char* printer;
};
std::optional<SerialMasks> ManualSerialMasks(int model);
// Masks when the printer gives its serials (read-only, any character shows).
constexpr const char* kShownPrinterSerialMask = "CCCCCCCCCCCCCCCCCCCCc;0; ";
constexpr const char* kShownMfdSerialMask = "CCCCCCCCCCCCCCCCCCCC;0; ";
// edModeloImpr under manual entry: the model named by the first four characters of the
// printer serial ("QZ06" TR-30 M), or an empty text.
std::string ModelFromSerialPrefix(std::string_view printerSerial);

// The record a ".usr" file holds (the CRC is sealed when written).
RegistrationRecord BuildOwnerRecord(const OwnerData& data, int model,
                                    std::string_view writerVersion, int reasonCode);

enum class ImportResult { Ok, FormatInvalid, Inconsistent };
// The message of a refused import; "" for Ok.
const char* ImportMessage(ImportResult result);

// Reads a ".usr" file's bytes into `data` for a screen of `model`: size, label, CRC and field
// fit are checked first, and a refused file changes nothing. Serial numbers, model, version and
// the reason stay as they are.
ImportResult ImportOwnerRecord(std::string_view fileBytes, int model, OwnerData& data);

// The day, month and year of a "dd/mm/20yy" text make a real date; an empty date
// ("  /  /20  ") passes.
bool InvoiceDateAcceptable(std::string_view date);

// Where a failed check sends the operator: the wizard step (1 to 4) and the control's name.
struct WizardStop {
    int step = 1;
    std::string_view control;
    bool operator==(const WizardStop&) const = default;
};

// The checks of "Salvar Dados" with their messages and questions (through the Dialogs);
// nullopt when the file may be written. `lenient` is the "-CNPJ0" switch.
std::optional<WizardStop> CheckOwnerSave(const OwnerData& data, bool lenient, bool manualEntry);

// Right-trimmed copy.
std::string RightTrimmed(std::string_view text);

}  // namespace orbidex
