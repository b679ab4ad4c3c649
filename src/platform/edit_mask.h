#pragma once
// Edit masks in the notation the screens are specified in: "mask;1;_" where the middle field
// says whether the literal characters belong to the field's text and the last one is the
// character shown in empty positions. MaskEdit translates these for the windowing library;
// the rules for what a field's text is live here, without Qt.
#include <string>
#include <string_view>
#include <vector>

namespace orbidex {

struct EditMask {
    enum class Kind { Literal, Digit, DigitOrSign, Letter, Alnum, Any };
    struct Position {
        Kind kind = Kind::Literal;
        bool required = false;
        char literal = 0;  // Literal positions only
    };
    std::vector<Position> positions;
    bool keepLiterals = false;   // ";1"
    bool leadingBlanks = false;  // "!" in the mask
    char blank = '_';
    std::string qtMask;  // the same mask in Qt's input-mask notation ("" when no mask)

    bool Empty() const { return positions.empty(); }
    int Slots() const;       // positions that take a character
    int DigitSlots() const;  // positions that take a digit
};

// Parses "00,00%;1;" style masks; "" gives an empty mask (a plain edit).
EditMask ParseEditMask(std::string_view maskText);

// The field's text from what is on screen (one character per position, the blank character
// in empty ones): literals kept or dropped as the mask says; empty positions become blanks,
// moved to the front with "!" when the literals are dropped.
std::string MaskedText(const EditMask& mask, std::string_view shown);

}  // namespace orbidex
