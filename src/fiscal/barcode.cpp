/*
 * Holds the table of barcode symbologies, checks the operator's data against it and builds the
 * record that PrintBarcode sends. CheckBarcodeData comes first, since MakeBarcodeRecord takes the
 * index and data as given and only brings width and height into range.
 */
#include "fiscal/barcode.h"

#include <algorithm>
#include <cctype>

namespace orbidex {

// Variable-length masks: 30 or 44 optional positions, 9 a digit, a a letter or digit, blank
// in empty positions.
const std::array<Symbology, 11> kSymbologies = {{
    {"EAN-13", "01", "000000000000;1;", "789000000001", BarcodeLength::Exact, 12, false},
    {"EAN-8", "02", "0000000;1;", "0000000", BarcodeLength::Exact, 7, false},
    {"UPC-A", "08", "00000000000;1;", "00000000000", BarcodeLength::Exact, 11, false},
    {"CODE 11", "11", "999999999999999999999999999999;1; ", "123456", BarcodeLength::Any, 30,
     false},
    {"CODE 39", "06", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;1; ", "ABC123", BarcodeLength::Any, 30, true},
    {"CODE 93", "07", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;1; ", "ABC123", BarcodeLength::Any, 30, true},
    {"CODE 128", "05", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;1; ", "abcABC123",
     BarcodeLength::Any, 44, true},
    {"CODABAR", "09", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;1; ", "123456", BarcodeLength::Any, 30, true},
    {"MSI", "10", "999999999999999999999999999999;1; ", "123456", BarcodeLength::Any, 30, false},
    {"INTERLEAVED 2 OF 5", "04", "99999999999999999999999999999999999999999999;1; ", "123456",
     BarcodeLength::Even, 44, false},
    {"STANDARD 2 OF 5", "03", "999999999999999999999999999999;1; ", "123456", BarcodeLength::Any,
     30, false},
}};

std::optional<std::string> CheckBarcodeData(int index, std::string_view data) {
    if (index < 0 || index >= static_cast<int>(kSymbologies.size())) return "String inválida!";
    const Symbology& s = kSymbologies[static_cast<size_t>(index)];
    // The length rules run first so the operator gets the specific text: empty EAN-8 data is told
    // that 7 characters are needed.
    if (s.rule == BarcodeLength::Exact && static_cast<int>(data.size()) != s.length)
        return "Tamanho deve ser de " + std::to_string(s.length) + " caracteres!";
    if (s.rule == BarcodeLength::Even && data.size() % 2 != 0) return "Tamanho deve ser par!";
    // Empty data has an even length and also passes the Any rule, so it needs a test of its own.
    if (data.empty()) return "String inválida!";
    // The mask keeps typing within the set; a text put in some other way is checked here too.
    bool valid = static_cast<int>(data.size()) <= s.length &&
                 std::all_of(data.begin(), data.end(), [&](char c) {
                     // The character functions are undefined for negative values, which a plain
                     // char can hold for accented letters.
                     unsigned char u = static_cast<unsigned char>(c);
                     return std::isdigit(u) || (s.lettersAllowed && std::isalpha(u));
                 });
    if (!valid) return "String inválida!";
    return std::nullopt;
}

int ClampBarcodeWidth(int width) {
    return std::clamp(width, 2, 5);
}

int ClampBarcodeHeight(int height, bool vertical) {
    // The upper limit depends on the orientation: 120 stays 120 without vertical text but becomes
    // 80 with it.
    if (height > 200 && !vertical) return 200;
    if (height > 80 && vertical) return 80;
    if (height < 50) return 50;
    return height;
}

BarcodeRecord MakeBarcodeRecord(int index, std::string_view data, int width, int height,
                                bool humanReadable, bool vertical, std::string_view verticalText) {
    BarcodeRecord record;
    record.vertical = vertical;
    // The index must be one that CheckBarcodeData accepts.
    record.symbology = kSymbologies[static_cast<size_t>(index)].code;
    // The clamp to 2..5 is what lets the width be written as a single digit.
    record.width = static_cast<char>('0' + ClampBarcodeWidth(width));
    std::string h = std::to_string(ClampBarcodeHeight(height, vertical));
    // After clamping the height has two or three digits, so 3 - h.size() cannot wrap: 80 becomes
    // "080".
    record.height = std::string(3 - h.size(), '0') + h;
    record.humanReadable = humanReadable;
    record.data = std::string(data);
    // Dropped when not vertical, because PrintBarcodeFrame checks the size and content of this
    // text even then and could refuse the barcode over text it would not print.
    record.verticalText = vertical ? std::string(verticalText) : std::string();
    return record;
}

}  // namespace orbidex
