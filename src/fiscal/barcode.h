#pragma once
// The barcode screen's rules: the eleven symbologies with their codes, data masks, default
// data and length rules, the width and height limits, and the record PrintBarcode takes.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "commands/vouchers.h"

namespace orbidex {

enum class BarcodeLength { Exact, Even, Any };

struct Symbology {
    const char* item;  // as listed on the screen
    const char* code;  // "01".."11"
    const char* mask;  // MaskEdit notation
    const char* defaultData;
    BarcodeLength rule;
    int length;           // the exact length, or the most characters the mask takes
    bool lettersAllowed;  // letters or digits; otherwise digits only
};

// In the screen's order.
extern const std::array<Symbology, 11> kSymbologies;

// The refusal text of `data` for the symbology at `index` ("Tamanho deve ser de 7
// caracteres!", "Tamanho deve ser par!", "String inválida!"), or nullopt when it may be sent.
std::optional<std::string> CheckBarcodeData(int index, std::string_view data);

// Width clamped to 2..5 (text that is not a number gives 2).
int ClampBarcodeWidth(int width);
// Height: above 200 without vertical becomes 200; else above 80 with vertical 80; else below
// 50 becomes 50.
int ClampBarcodeHeight(int height, bool vertical);

// The record for PrintBarcode; `verticalLines` joined by CR LF.
BarcodeRecord MakeBarcodeRecord(int index, std::string_view data, int width, int height,
                                bool humanReadable, bool vertical, std::string_view verticalText);

}  // namespace orbidex
