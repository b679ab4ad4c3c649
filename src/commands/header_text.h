#pragma once
// HeaderText: the header (cliché) as the operator edits it, with its attribute tags
// (HeaderTag: <W> </W> <W1> <S> </S> <N> </N> <C> </C>), and its conversion to and from the
// printer's control bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbidex {

// The editor's three fields (UTF-8); the address lines are separated by "\r\n".
struct HeaderText {
    std::string companyName;
    std::string tradeName;
    std::string address;

    bool operator==(const HeaderText&) const = default;
};

// Field widths of the editor, in characters.
constexpr size_t kHeaderCompanyWidth = 60;
constexpr size_t kHeaderTradeWidth = 60;
constexpr size_t kHeaderAddressWidth = 140;

// Wire form before tag conversion: company name (trailing blanks removed), LF, 0xFF; trade
// name, LF, 0xFF (only 0xFF when empty); address block, 0xFF. Windows-1252.
std::string AssembleHeaderText(const HeaderText& header);

// Replaces every HeaderTag by its control bytes; any other byte (a "<" that starts no tag,
// 0xFF, CR, LF) is copied.
std::string ConvertHeaderTags(std::string_view assembled);

// Turns the data of register "132" back into tagged text (Windows-1252, 0xFF separators kept).
// The TR-10/20 group sends ESC "E" with a parameter byte; the other models without one.
std::string DecodeHeaderText(const uint8_t* data, size_t length, int model);

// Splits decoded text at its 0xFF separators into the editor's fields (UTF-8), each cut to its
// field's width without leaving half a tag behind.
HeaderText SplitHeaderText(std::string_view decoded);

}  // namespace orbidex
