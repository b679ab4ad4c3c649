#pragma once
// The data editor's contents without the widgets: every page's values as the controls show
// them (UTF-8), the editor's clear buttons, its key and field rules, and the mapping to and from
// ConfigRecord ("Salvar Dados" / "Importar Dados"). The screen only copies values in and out;
// orbidexctl builds the same record from the same contents.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "commands/header_text.h"
#include "programming/config_record.h"

namespace orbidex {

constexpr int kEditorTaxRows = 16;
constexpr int kEditorNameRows = 20;

struct EditorTaxRow {
    std::string rate = "//,//%";  // two digits, ",", two digits, "%"
    std::string kind = "    N";   // "    S" service tax, "    N" goods tax

    bool operator==(const EditorTaxRow&) const = default;
};

struct EditorPaymentRow {
    std::string description;
    std::string bound = "    V";  // "    V" bound, "    N" not

    bool operator==(const EditorPaymentRow&) const = default;
};

struct EditorContents {
    // "Alíquotas"
    std::array<EditorTaxRow, kEditorTaxRows> taxRates;
    // "Formas de Pagamento", "Relatório Gerencial", "C N F N V" (row 1 is index 0)
    std::array<EditorPaymentRow, kEditorNameRows> payments;
    std::string firstBoundPayment = "02";  // mePrimFPVinc
    std::array<std::string, kEditorNameRows> reports;
    std::array<std::string, kEditorNameRows> vouchers;
    // "Configurações 1"
    std::string applicationName;
    std::string currencySingular = "Real";
    std::string currencyPlural = "Reais";
    std::string fractionSingular = "Centavo";
    std::string fractionPlural = "Centavos";
    std::string storeId;
    bool truncation = false;  // not saved
    // "Configurações 2"
    bool issDiscount = false;
    bool oneLineDescription = false;
    bool quantityZeros = false;
    bool valueThirdZero = false;
    bool headerInAdvance = false;
    std::string separation = "01";
    bool guillotine = false;
    std::string guillotineLines = "06";
    bool partialCut = true;
    bool daylightSaving = false;         // not saved
    std::string valueDecimals = "2";     // not saved
    std::string quantityDecimals = "3";  // not saved
    std::string currencySymbol = " R";   // not saved
    bool currencySymbolMissing = false;  // the printer has none: meDescMoeda enabled, lbMoeda shown
    // "Editor de Clichê": the address lines separated by CR LF
    std::string companyName;
    std::string tradeName;
    std::string address;
    // "Operador/Code Page" (not saved)
    std::string operatorName;
    char codePage = '0';   // '0' ISO 8859-1, '1' CP 850, '2' Abicomp, '3' CP 437
    char emulation = '2';  // '2' TR-05, '3' TR-03

    bool operator==(const EditorContents&) const = default;
};

// ---- Models
bool IsTr10Group(int model);            // models 1 to 3: one cut only
int MinimumGuillotineLines(int model);  // 5 for the TR-10/20 group, 6 otherwise
std::string DefaultGuillotineLines(int model);
bool PromotionalBitmapAvailable(int model, int firmwareVersion);
bool CalculationPanelVisible(int model);  // models 3 and 4

// ---- What a freshly opened editor shows, and the clear buttons
EditorContents FreshEditorContents(int model);
void ClearTaxRates(EditorContents& c);              // "Limpar Tela"
void ClearTaxRow(EditorContents& c, int row);       // "Limpar Selec.", row 1..16
void ClearPayments(EditorContents& c);              // rows 2-20 and mePrimFPVinc
void ClearReports(EditorContents& c);               // rows 2-20
void ClearVouchers(EditorContents& c);              // rows 3-20
void ClearConfig1(EditorContents& c);               // "Limpar"
void DefaultConfig2(EditorContents& c, int model);  // "Padrão"
void ClearHeader(EditorContents& c);
void ClearOperator(EditorContents& c);
// "Limpar Telas": every page in the order of the button; the header only when `clearHeader`
// (a training unit keeps its fixed header).
void ClearAllPages(EditorContents& c, int model, bool clearHeader);

// ---- Grid keys
// Kind column of the tax grid: "S", "N" (either case) or a blank (toggles); nothing otherwise.
std::optional<std::string> TaxKindKey(std::string_view cell, char key);
// Bound column of the payment grid (only with "-FP"): "V", "N" or a blank (toggles) on `row`
// (1..20) moves the block of bound methods and mePrimFPVinc. False when nothing changed.
bool PaymentBoundKey(EditorContents& c, int row, char key);

// ---- Field rules
std::string ValueDecimalsRule(std::string_view text);     // "2" or "3", otherwise "2"
std::string QuantityDecimalsRule(std::string_view text);  // "2", "3" or "4", otherwise "3"
std::string PromoNumberRule(std::string_view text);       // "1" to "5", otherwise "1"
bool GuillotineLinesBelowMinimum(std::string_view text, int model);

// A training and development unit shows a fixed header that cannot be edited.
constexpr const char* kTrainingCnpj = "11.111.111/1111-11";
bool IsTrainingCnpj(std::string_view cnpj);
void SetTrainingHeader(EditorContents& c);

// The header as FS M 202 takes it (trade name without trailing blanks).
HeaderText EditorHeader(const EditorContents& c);
// "Clichê inválido!" unless both the company name and the address block hold something.
bool HeaderComplete(const EditorContents& c);

// ---- Text checks: nothing is sent or saved in mangled bytes
// The message for a text that Windows-1252 cannot hold (or, in a header field, that holds the
// byte 0xFF, which ends a header part on the printer); nothing when the text is fine.
std::optional<std::string> CheckFieldText(std::string_view fieldName, std::string_view utf8,
                                          bool headerField = false);
// The first problem among the texts that "Salvar Dados" writes.
std::optional<std::string> CheckSavedTexts(const EditorContents& c);
// What "Salvar Dados" warns of after writing: a required field left blank that "Enviar Dados"
// will refuse (the file format takes it); nothing when every required field is filled.
std::optional<std::string> MissingRequiredFields(const EditorContents& c);

// ---- ConfigRecord
// "Salvar Dados": the record of the editor's contents for `model` (ECF number "001").
ConfigRecord RecordFromEditor(const EditorContents& c, int model);
// "Importar Dados": fills the saved fields of `c`, which has been through "Limpar Telas".
void ImportRecord(const ConfigRecord& record, int model, EditorContents& c);

}  // namespace orbidex

namespace orbidex {

// "Importar Dados" as a whole: "Limpar Telas" (the header only when `clearHeader`), then the
// record's fields. The settings the file does not hold (calculation criterion, daylight-saving
// time, decimals, currency symbol, operator, code page, emulation) keep their values.
void ImportIntoEditor(const ConfigRecord& record, int model, bool clearHeader, EditorContents& c);

// Reads the first 1582 bytes of a ".c2k" file. A file that cannot be read or is shorter than
// the record is refused; `message` then names the file and the reason (in the editor's words).
bool ReadEditorConfigFile(const std::string& path, ConfigRecord& record, std::string& message);

}  // namespace orbidex
