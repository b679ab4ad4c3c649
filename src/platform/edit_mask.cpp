/*
 * Translates an edit mask into a Qt input mask and turns the text shown in the field into the
 * value to store. ParseEditMask splits off the options and builds two parallel results: the Qt
 * mask string and a list of positions, one for each character on screen. MaskedText later walks
 * those positions beside the shown text to decide which characters are kept. Case marks go only
 * into the Qt string, as they take up no place on screen.
 */
#include "platform/edit_mask.h"

#include <algorithm>

namespace orbidex {
namespace {

// Characters with a meaning in a Qt input mask. A literal found here gets a backslash, so a
// literal D is written as \D.
constexpr std::string_view kQtSpecial = "AaNnXx90Dd#HhBb><!\\{}[]";

}  // namespace

int EditMask::Slots() const {
    return static_cast<int>(
        std::count_if(positions.begin(), positions.end(),
                      [](const Position& p) { return p.kind != Kind::Literal; }));
}

// Counts sign positions too: "#99/L" has four slots, three of them for digits.
int EditMask::DigitSlots() const {
    return static_cast<int>(std::count_if(
        positions.begin(), positions.end(),
        [](const Position& p) { return p.kind == Kind::Digit || p.kind == Kind::DigitOrSign; }));
}

// "!99/00;0;_" gives the Qt mask "00/99;_" with leadingBlanks set, keepLiterals false and '_' as
// the blank. The options are found from the end, so an earlier ';' stays in the body.
EditMask ParseEditMask(std::string_view maskText) {
    EditMask mask;
    if (maskText.empty()) return mask;
    // The two last ';' fields are the options; a mask without them keeps its literals.
    std::string_view body = maskText;
    mask.keepLiterals = true;
    const size_t last = maskText.rfind(';');
    if (last != std::string_view::npos) {
        // With the only ';' at position 0, last - 1 would wrap round and the search would find the
        // same one again.
        const size_t middle = last == 0 ? std::string_view::npos : maskText.rfind(';', last - 1);
        if (middle != std::string_view::npos) {
            body = maskText.substr(0, middle);
            const std::string_view save = maskText.substr(middle + 1, last - middle - 1);
            // Only "0" drops the literals; an empty field or any other text keeps them.
            mask.keepLiterals = save != "0";
            const std::string_view blank = maskText.substr(last + 1);
            mask.blank = blank.empty() ? '_' : blank.front();
        } else {
            // A single ';' sets only the literals option: "99;0" has the body "99" and leaves the
            // blank character unchanged.
            body = maskText.substr(0, last);
            const std::string_view save = maskText.substr(last + 1);
            mask.keepLiterals = save != "0";
        }
    }
    std::string& qt = mask.qtMask;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        EditMask::Position p;
        char qtChar = 0;
        switch (c) {
            case '!':
                mask.leadingBlanks = true;
                continue;
            case '>':
                qt += '>';
                continue;
            case '<':
                // The pair "<>" ends case conversion, which Qt writes as '!'. Both characters are
                // consumed, or the '>' would be read as upper case.
                if (i + 1 < body.size() && body[i + 1] == '>') {
                    qt += '!';
                    ++i;
                } else {
                    qt += '<';
                }
                continue;
            case '0':
                p = {EditMask::Kind::Digit, true};
                // The digits swap meaning between the notations: 0 is the required digit here and
                // 9 the optional one, while Qt has them the other way round.
                qtChar = '9';
                break;
            case '9':
                p = {EditMask::Kind::Digit, false};
                qtChar = '0';
                break;
            case '#':
                p = {EditMask::Kind::DigitOrSign, false};
                qtChar = '#';
                break;
            case 'L':
                p = {EditMask::Kind::Letter, true};
                qtChar = 'A';
                break;
            case 'l':
                p = {EditMask::Kind::Letter, false};
                qtChar = 'a';
                break;
            case 'A':
                p = {EditMask::Kind::Alnum, true};
                qtChar = 'N';
                break;
            case 'a':
                p = {EditMask::Kind::Alnum, false};
                qtChar = 'n';
                break;
            case 'C':
                p = {EditMask::Kind::Any, true};
                qtChar = 'X';
                break;
            case 'c':
                p = {EditMask::Kind::Any, false};
                qtChar = 'x';
                break;
            case '\\':
                // Steps to the escaped character, which the default case reads through body[i]
                // because c still holds the backslash. A backslash at the very end stands for
                // itself.
                if (i + 1 < body.size()) ++i;
                [[fallthrough]];
            default:
                p = {EditMask::Kind::Literal, false, body[i]};
                if (kQtSpecial.find(body[i]) != std::string_view::npos) qt += '\\';
                qt += body[i];
                mask.positions.push_back(p);
                continue;
        }
        mask.positions.push_back(p);
        qt += qtChar;
    }
    // Qt takes the character after ';' as the blank. A mask of marks alone, such as ">", has no
    // positions, and its Qt string is emptied.
    if (!mask.positions.empty()) {
        qt += ';';
        qt += mask.blank;
    } else {
        qt.clear();
    }
    return mask;
}

// With literals kept, "99/99" showing "1_/2_" gives "1 /2 ". With literals dropped, the filled
// characters are joined and the empty slots become spaces on one side, so the length equals the
// number of slots.
std::string MaskedText(const EditMask& mask, std::string_view shown) {
    if (mask.Empty()) return std::string(shown);
    std::string text;
    std::string filled;
    int emptySlots = 0;
    for (size_t i = 0; i < mask.positions.size(); ++i) {
        const EditMask::Position& p = mask.positions[i];
        // Text shorter than the mask counts as blank from there on; characters beyond the last
        // position are ignored.
        const char c = i < shown.size() ? shown[i] : mask.blank;
        if (p.kind == EditMask::Kind::Literal) {
            if (mask.keepLiterals) text += p.literal;
            continue;
        }
        const bool empty = c == mask.blank || c == ' ';
        if (mask.keepLiterals) {
            text += empty ? ' ' : c;
        } else if (empty) {
            ++emptySlots;
        } else {
            filled += c;
        }
    }
    if (mask.keepLiterals) return text;
    // For three slots showing "1_2", the result is " 12" with leadingBlanks and "12 " without; the
    // gap in the middle closes in both cases.
    return mask.leadingBlanks ? std::string(emptySlots, ' ') + filled
                              : filled + std::string(emptySlots, ' ');
}

}  // namespace orbidex
