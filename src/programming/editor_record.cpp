/*
 * Holds the rules of the editor's contents: defaults, clearing by page, key handling, input checks
 * and the conversion to and from ConfigRecord. Editor texts are UTF-8 and record texts
 * Windows-1252, so they cross through ToWire and FromWire. CheckSavedTexts finds text that would
 * not survive the crossing, and RecordFromEditor builds the record. An import goes through
 * ReadEditorConfigFile and then ImportIntoEditor, which clears the pages, fills them with
 * ImportRecord and restores the settings the record has no field for.
 */
#include "programming/editor_record.h"

#include <algorithm>

#include <cctype>
#include <cstdio>

#include "platform/encoding.h"
#include "platform/regular_file.h"
#include "platform/text.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

std::string TwoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

bool AllBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// The first character of a UTF-8 text that does not survive the way to Windows-1252 and back.
std::optional<std::string> FirstUnencodable(std::string_view utf8) {
    // The lead byte gives the length: "ã" is C3 A3, and C3 & E0 = C0, so two bytes are taken
    // together. A sequence cut off by the end is shortened to what is left, which keeps the loop
    // inside the text.
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        if (i + length > utf8.size()) length = utf8.size() - i;
        const std::string_view one = utf8.substr(i, length);
        if (FromWire(ToWire(one)) != one) return std::string(one);
        i += length;
    }
    return std::nullopt;
}

}  // namespace

// Membership comes from the model table: the group is the models without a partial cut.
bool IsTr10Group(int model) {
    return !ModelRow(model).partialCut;
}

int MinimumGuillotineLines(int model) {
    return ModelRow(model).linesBeforeCut;
}

std::string DefaultGuillotineLines(int model) {
    const int lines = ModelRow(model).linesBeforeCut;
    // Splits the number into tens and units, so 8 gives "08"; this holds for 0 to 99.
    return {static_cast<char>('0' + lines / 10), static_cast<char>('0' + lines % 10)};
}

bool PromotionalBitmapAvailable(int model, int firmwareVersion) {
    return IsKnownModel(model) && firmwareVersion >= ModelRow(model).promoBitmapFirmware;
}

bool CalculationPanelVisible(int model) {
    return ModelRow(model).calculationChoice;
}

EditorContents FreshEditorContents(int model) {
    EditorContents c;
    c.payments[0] = {"Dinheiro", "    N"};
    c.reports[0] = "Gerencial X";
    c.vouchers[0] = "Sangria";
    c.vouchers[1] = "Suprimento";
    c.guillotineLines = DefaultGuillotineLines(model);
    return c;
}

void ClearTaxRates(EditorContents& c) {
    for (auto& row : c.taxRates) row = EditorTaxRow{};
}

void ClearTaxRow(EditorContents& c, int row) {
    if (row >= 1 && row <= kEditorTaxRows) c.taxRates[row - 1] = EditorTaxRow{};
}

void ClearPayments(EditorContents& c) {
    // Starts at index 1: the first row, "Dinheiro" in a fresh editor, is not cleared, and the
    // first bound payment goes back to "02", the row after it.
    for (int i = 1; i < kEditorNameRows; ++i) c.payments[i] = EditorPaymentRow{};
    c.firstBoundPayment = "02";
}

void ClearReports(EditorContents& c) {
    for (int i = 1; i < kEditorNameRows; ++i) c.reports[i].clear();
}

void ClearVouchers(EditorContents& c) {
    // Keeps the first two names, which FreshEditorContents sets to "Sangria" and "Suprimento".
    for (int i = 2; i < kEditorNameRows; ++i) c.vouchers[i].clear();
}

void ClearConfig1(EditorContents& c) {
    c.applicationName.clear();
    c.currencySingular = "Real";
    c.currencyPlural = "Reais";
    c.fractionSingular = "Centavo";
    c.fractionPlural = "Centavos";
    c.storeId = "    ";
    c.truncation = false;
}

// partialCut and the currency symbol are not reset here; they keep whatever the editor held.
void DefaultConfig2(EditorContents& c, int model) {
    c.issDiscount = true;
    c.oneLineDescription = true;
    c.quantityZeros = false;
    c.valueThirdZero = false;
    c.separation = "02";
    c.guillotineLines = DefaultGuillotineLines(model);
    c.guillotine = false;
    c.headerInAdvance = false;
    c.daylightSaving = false;
    c.valueDecimals = "2";
    c.quantityDecimals = "3";
}

void ClearHeader(EditorContents& c) {
    c.companyName.clear();
    c.tradeName.clear();
    c.address.clear();
}

void ClearOperator(EditorContents& c) {
    c.operatorName.clear();
}

// clearHeader is false when the header must outlive the clearing, as with the training CNPJ. Code
// page and emulation are left alone.
void ClearAllPages(EditorContents& c, int model, bool clearHeader) {
    ClearVouchers(c);
    ClearReports(c);
    ClearPayments(c);
    ClearConfig1(c);
    DefaultConfig2(c, model);
    if (clearHeader) ClearHeader(c);
    ClearOperator(c);
    ClearTaxRates(c);
}

std::optional<std::string> TaxKindKey(std::string_view cell, char key) {
    // toupper needs a value in the unsigned char range; passing a negative char would be
    // undefined.
    const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    if (k == 'S') return std::string("    S");
    if (k == 'N') return std::string("    N");
    if (k == ' ') return std::string(cell == "    S" ? "    N" : "    S");
    return std::nullopt;
}

bool PaymentBoundKey(EditorContents& c, int row, char key) {
    if (row < 2 || row > kEditorNameRows) return false;  // row 1 ("Dinheiro") never changes
    char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    if (k == ' ') k = c.payments[row - 1].bound == "    V" ? 'N' : 'V';
    // Bound rows form one block from firstBound to the end. V on row 5 binds 5 onward and gives
    // "05"; N on row 5 moves the start to 6. N on the last row is held at kEditorNameRows, so that
    // row stays bound.
    int firstBound;
    if (k == 'V')
        firstBound = row;
    else if (k == 'N')
        firstBound = (row == kEditorNameRows ? kEditorNameRows - 1 : row) + 1;
    else
        return false;
    for (int r = 1; r <= kEditorNameRows; ++r)
        c.payments[r - 1].bound = r < firstBound ? "    N" : "    V";
    c.firstBoundPayment = TwoDigits(firstBound);
    return true;
}

// Only exact matches pass, so the result is one digit, which SendDecimals relies on when it takes
// the first character.
std::string ValueDecimalsRule(std::string_view text) {
    return text == "2" || text == "3" ? std::string(text) : "2";
}

std::string QuantityDecimalsRule(std::string_view text) {
    return text == "2" || text == "3" || text == "4" ? std::string(text) : "3";
}

std::string PromoNumberRule(std::string_view text) {
    return text.size() == 1 && text[0] >= '1' && text[0] <= '5' ? std::string(text) : "1";
}

bool GuillotineLinesBelowMinimum(std::string_view text, int model) {
    // Blanks are skipped, so " 8" counts as 8 and an empty field as 0; any other non-digit makes
    // the text count as below the minimum.
    int value = 0;
    for (char ch : text) {
        if (ch == ' ') continue;
        if (ch < '0' || ch > '9') return true;
        value = value * 10 + (ch - '0');
    }
    return value < MinimumGuillotineLines(model);
}

bool IsTrainingCnpj(std::string_view cnpj) {
    return cnpj.substr(0, 18) == kTrainingCnpj;
}

void SetTrainingHeader(EditorContents& c) {
    c.companyName = "ECF AUTORIZADO EXCLUSIVAMENTE P/ TREIN/DESENV.";
    c.address = "SEM VALOR FISCAL";
}

HeaderText EditorHeader(const EditorContents& c) {
    return {c.companyName, TrimTrailingBlanks(c.tradeName), c.address};
}

// Line breaks count as blank, so an address of bare CR LF is incomplete; the trade name may be
// empty.
bool HeaderComplete(const EditorContents& c) {
    auto empty = [](std::string_view s) {
        return s.find_first_not_of(" \r\n") == std::string_view::npos;
    };
    return !empty(c.companyName) && !empty(c.address);
}

std::optional<std::string> CheckFieldText(std::string_view fieldName, std::string_view utf8,
                                          bool headerField) {
    std::optional<std::string> bad = FirstUnencodable(utf8);
    // "ÿ" survives the round trip as byte FF, so FirstUnencodable lets it pass and header fields
    // need this extra test.
    if (!bad && headerField && ToWire(utf8).find('\xFF') != std::string::npos) bad = "ÿ";
    if (!bad) return std::nullopt;
    return "O campo \"" + std::string(fieldName) +
           "\" contém um caractere que a impressora não aceita: \"" + *bad + "\".";
}

// Returns the first problem in field order. RecordFromEditor has no way to report a lost
// character, so this check has to come before it.
std::optional<std::string> CheckSavedTexts(const EditorContents& c) {
    for (int i = 0; i < kEditorNameRows; ++i) {
        const std::string row = " (linha " + std::to_string(i + 1) + ")";
        if (auto m = CheckFieldText("Formas de Pagamento" + row, c.payments[i].description))
            return m;
        if (auto m = CheckFieldText("Relatório Gerencial" + row, c.reports[i])) return m;
        if (auto m = CheckFieldText("C N F N V" + row, c.vouchers[i])) return m;
    }
    const std::pair<const char*, const std::string*> fields[] = {
        {"Nome do Programa Aplicativo", &c.applicationName},
        {"Moeda (singular)", &c.currencySingular},
        {"Moeda (plural)", &c.currencyPlural},
        {"Fração (singular)", &c.fractionSingular},
        {"Fração (plural)", &c.fractionPlural},
        {"Identificação da Loja", &c.storeId},
    };
    for (const auto& [name, text] : fields)
        if (auto m = CheckFieldText(name, *text)) return m;
    if (auto m = CheckFieldText("Razão Social", c.companyName, true)) return m;
    if (auto m = CheckFieldText("Nome Fantasia", c.tradeName, true)) return m;
    return CheckFieldText("Endereço/Tel", c.address, true);
}

std::optional<std::string> MissingRequiredFields(const EditorContents& c) {
    // The send run looks at the first 20 characters of the name: blank there is blank.
    const std::string head = c.applicationName.substr(0, std::min<size_t>(20, c.applicationName.size()));
    if (head.find_first_not_of(' ') != std::string::npos) return std::nullopt;
    return "O arquivo foi gravado, mas o campo obrigatório \"Nome do Programa Aplicativo\" "
           "está em branco: \"Enviar Dados\" não aceitará este arquivo.\r\n"
           "Preencha-o em \"Editar Dados\", aba \"Configurações 1\", e salve de novo.";
}

// Truncation, daylight saving, decimals, currency symbol, operator name, code page and emulation
// have no place in the record and are not carried over.
ConfigRecord RecordFromEditor(const EditorContents& c, int model) {
    ConfigRecord r;
    r.modelLabel = ConfigModelLabel(model);
    for (int i = 0; i < kEditorTaxRows; ++i) {
        r.taxRates[i].kind = EncodeFlagCell(c.taxRates[i].kind);
        r.taxRates[i].rate = EncodeRateCell(ToWire(c.taxRates[i].rate));
    }
    for (int i = 0; i < kEditorNameRows; ++i) {
        r.payments[i].bound = EncodeFlagCell(c.payments[i].bound);
        r.payments[i].description = ToWire(c.payments[i].description);
        r.managementReports[i] = ToWire(c.reports[i]);
        r.vouchers[i] = ToWire(c.vouchers[i]);
    }
    r.applicationName = ToWire(c.applicationName);
    r.reserved1 = std::string(42, ' ');
    r.currencySingular = ToWire(c.currencySingular);
    r.currencyPlural = ToWire(c.currencyPlural);
    r.fractionSingular = ToWire(c.fractionSingular);
    r.fractionPlural = ToWire(c.fractionPlural);
    r.storeId = ToWire(c.storeId);
    auto flag = [](bool on) { return on ? '1' : '0'; };
    r.discountOnIssqn = flag(c.issDiscount);
    r.descriptionOneLine = flag(c.oneLineDescription);
    r.quantityZeros = flag(c.quantityZeros);
    r.valueThirdZero = flag(c.valueThirdZero);
    r.headerInAdvance = flag(c.headerInAdvance);
    r.documentSeparation = ToWire(c.separation);
    r.guillotine = flag(c.guillotine);
    r.linesBeforeCut = ToWire(c.guillotineLines);
    // The cut type is written even with the guillotine off: '0' for models without partial cut,
    // otherwise '2' when partial cut is chosen and '1' when it is not.
    r.cutType = IsTr10Group(model) ? '0' : (c.partialCut ? '2' : '1');
    r.companyName = ToWire(c.companyName);
    r.tradeName = ToWire(c.tradeName);
    r.addressBlock = ToWire(c.address);
    r.ecfNumber = "001";
    return r;
}

void ImportRecord(const ConfigRecord& r, int model, EditorContents& c) {
    for (int i = 0; i < kEditorTaxRows; ++i) {
        c.taxRates[i].kind = DecodeTaxKindCell(r.taxRates[i].kind);
        c.taxRates[i].rate = FromWire(DecodeRateCell(r.taxRates[i].rate));
    }
    // The first 'V' row sets the first bound payment: N, N, V gives "03". Without a 'V' the
    // caller's value stays, which is "02" after ClearPayments.
    bool firstBoundFound = false;
    for (int i = 0; i < kEditorNameRows; ++i) {
        const PaymentEntry& p = r.payments[i];
        c.payments[i].bound = DecodeBoundCell(p.bound);
        // An entry whose first ten characters are blank counts as unused and keeps the row's
        // present description, so row 1, which ClearPayments spares, does not lose its name.
        if (!AllBlank(std::string_view(p.description).substr(0, 10)))
            c.payments[i].description = FromWire(p.description);
        if (p.bound == 'V' && !firstBoundFound) {
            c.firstBoundPayment = TwoDigits(i + 1);
            firstBoundFound = true;
        }
        c.reports[i] = FromWire(r.managementReports[i]);
        c.vouchers[i] = FromWire(r.vouchers[i]);
    }
    // Blank padding from the fixed-width fields is removed here; the table names and the store id
    // keep theirs.
    c.applicationName = FromWire(TrimTrailingBlanks(r.applicationName));
    c.currencySingular = FromWire(TrimTrailingBlanks(r.currencySingular));
    c.currencyPlural = FromWire(TrimTrailingBlanks(r.currencyPlural));
    c.fractionSingular = FromWire(TrimTrailingBlanks(r.fractionSingular));
    c.fractionPlural = FromWire(TrimTrailingBlanks(r.fractionPlural));
    c.storeId = FromWire(r.storeId);
    // Only the lowest bit counts: '0' is 30 hex and gives false, '1' is 31 hex and gives true, and
    // raw bytes 0 and 1 read the same way.
    auto lowBit = [](char b) { return (static_cast<unsigned char>(b) & 1) != 0; };
    c.issDiscount = lowBit(r.discountOnIssqn);
    c.oneLineDescription = lowBit(r.descriptionOneLine);
    c.quantityZeros = lowBit(r.quantityZeros);
    c.valueThirdZero = lowBit(r.valueThirdZero);
    c.headerInAdvance = lowBit(r.headerInAdvance);
    c.separation = FromWire(r.documentSeparation);
    c.guillotine = lowBit(r.guillotine);
    c.guillotineLines = FromWire(r.linesBeforeCut);
    // For models without partial cut the stored type is ignored and the editor's choice stays.
    if (!IsTr10Group(model)) c.partialCut = r.cutType == '2';
    c.companyName = FromWire(TrimTrailingBlanks(r.companyName));
    c.tradeName = FromWire(TrimTrailingBlanks(r.tradeName));
    c.address = FromWire(TrimTrailingBlanks(r.addressBlock));
}

}  // namespace orbidex

namespace orbidex {

void ImportIntoEditor(const ConfigRecord& record, int model, bool clearHeader, EditorContents& c) {
    // The copy has to be taken before ClearAllPages, which resets truncation, daylight saving,
    // decimals and the operator name. The record cannot supply these, so without the copy an
    // import would replace them with defaults.
    const EditorContents kept = c;
    ClearAllPages(c, model, clearHeader);
    ImportRecord(record, model, c);
    c.truncation = kept.truncation;
    c.daylightSaving = kept.daylightSaving;
    c.valueDecimals = kept.valueDecimals;
    c.quantityDecimals = kept.quantityDecimals;
    c.currencySymbol = kept.currencySymbol;
    c.currencySymbolMissing = kept.currencySymbolMissing;
    c.operatorName = kept.operatorName;
    c.codePage = kept.codePage;
    c.emulation = kept.emulation;
}

bool ReadEditorConfigFile(const std::string& path, ConfigRecord& record, std::string& message) {
    std::string bytes;
    std::string error;
    // The limit is the record's size, so a longer file is accepted and its rest is not read, while
    // a shorter one gives fewer bytes and is refused by DecodeConfigRecord below.
    if (!ReadFilePrefix(path, kConfigRecordSize, bytes, &error)) {
        message = "Erro ao ler arquivo!\r\n" + error;
        return false;
    }
    if (!DecodeConfigRecord(bytes, record)) {
        // bytes.size() is the file's real length here, because only a file shorter than the limit
        // gets this far.
        message = "Arquivo de configuração inválido!\r\n" + path + ": " +
                  std::to_string(bytes.size()) + " bytes (" + std::to_string(kConfigRecordSize) +
                  " esperados)";
        return false;
    }
    return true;
}

}  // namespace orbidex
