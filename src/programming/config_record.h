#pragma once
// ConfigRecord: the 1582-byte programming-data record of a ".c2k" configuration file. Every
// text is Windows-1252 bytes, blank-padded to its field's width when written.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace orbidex {

constexpr size_t kConfigRecordSize = 1582;

struct TaxRateEntry {
    char kind = 'N';            // 'S' service tax (ISS), 'N' goods tax (ICMS)
    std::string rate = "////";  // four digits in hundredths of a percent; "////" no rate
};

struct PaymentEntry {
    char bound = 'V';         // 'V' may carry a linked voucher, 'N' not
    std::string description;  // 15 bytes; blanks: unused
};

struct ConfigRecord {
    std::string version = "02.00";
    std::string modelLabel;  // 10 bytes, see ConfigModelLabel
    std::array<TaxRateEntry, 16> taxRates;
    std::array<PaymentEntry, 20> payments;
    std::array<std::string, 20> managementReports;  // 15 bytes each
    std::array<std::string, 20> vouchers;           // 15 bytes each
    std::string applicationName;                    // 42
    std::string reserved1;                          // 42 blanks
    std::string currencySingular = "Real";
    std::string currencyPlural = "Reais";
    std::string fractionSingular = "Centavo";
    std::string fractionPlural = "Centavos";
    std::string storeId;  // 4
    char discountOnIssqn = '0';
    char descriptionOneLine = '0';
    char quantityZeros = '0';
    char valueThirdZero = '0';
    char headerInAdvance = '0';
    std::string documentSeparation = "01";  // 2 digits
    char guillotine = '0';
    std::string linesBeforeCut = "05";  // 2 digits
    char cutType = '0';
    std::string reserved2 = std::string(19, '0');
    std::string companyName;   // 60
    std::string tradeName;     // 60
    std::string addressBlock;  // 140, lines separated by CR LF
    std::string ecfNumber = "001";
};

// The model group label written at offset 5 ("TR-10/20", "TR-30", "VEGA 3", "VEGA 1/2"),
// blank-padded to 10; ten blanks when no model is known.
std::string ConfigModelLabel(int model);

// The record a freshly opened editor saves for `model`.
ConfigRecord FreshConfigRecord(int model);

// The 1582 bytes of the record.
std::string EncodeConfigRecord(const ConfigRecord& record);

// Takes every field at its fixed offset; nothing is validated. False (record untouched) when
// the data is shorter than 1582 bytes. Bytes beyond 1582 are ignored.
bool DecodeConfigRecord(std::string_view bytes, ConfigRecord& record);

// Reads a ".c2k" file. A file shorter than the record is refused; `error` says why.
bool ReadConfigFile(const std::string& path, ConfigRecord& record, std::string* error = nullptr);
// Writes the record atomically; the write is checked.
bool WriteConfigFile(const std::string& path, const ConfigRecord& record,
                     std::string* error = nullptr);

// The editor's rate cell ("07,50%", "//,//%") to the four stored characters: the two characters
// before the comma and the two after it, blanks turned to '0'.
std::string EncodeRateCell(std::string_view cell);
// The four stored characters back to a cell: "0750" -> "07,50%".
std::string DecodeRateCell(std::string_view rate);
// The flag columns of the editor's grids: "    S"/"    N" and "    V"/"    N".
char EncodeFlagCell(std::string_view cell);
std::string DecodeTaxKindCell(char stored);  // 'S' -> "    S", anything else "    N"
std::string DecodeBoundCell(char stored);    // 'V' -> "    V", anything else "    N"

// The per-printer copy: application folder + "c2k/NS" + serial (trailing blanks removed, only
// safe characters kept) + ".c2k".
std::string SerialFileName(std::string_view applicationFolder, std::string_view printerSerial);

}  // namespace orbidex
