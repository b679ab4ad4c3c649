/*
 * Pads UTF-8 text with blanks by counting characters instead of bytes; longer text comes back
 * uncut.
 */
#include "cli/columns.h"

namespace orbidex::cli {

std::string PadColumns(std::string_view utf8, size_t columns) {
    size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a character: "é" is C3 A9 and counts once.
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    std::string out(utf8);
    if (characters < columns) out.append(columns - characters, ' ');
    return out;
}

}  // namespace orbidex::cli
