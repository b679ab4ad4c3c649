/*
 * Converts text between UTF-8 and Windows-1252, one direction per public function. Going out,
 * ToWire decodes each UTF-8 sequence to a code point and ByteFor finds its byte; coming in,
 * FromWire looks bytes 0x80 to 0x9F up in kHigh and AppendUtf8 encodes the result. Both directions
 * share that one table, so a byte read in and written back is unchanged. Nothing here reports
 * failure: input that cannot be converted leaves a '?' in the output.
 */
#include "platform/encoding.h"

#include <cstdint>

namespace orbidex {
namespace {

// Code points of bytes 0x80..0x9F; the undefined ones keep their C1 value.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the longest form needed, since callers pass only kHigh entries or single bytes.
// U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ASCII and 0xA0 to 0xFF are the same number in both sets; the rest is searched in kHigh, where
// the index gives the byte: U+2019 sits at index 18, so 0x92.
char ByteFor(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string ToWire(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<uint8_t>(utf8[i]);
        char32_t cp;
        size_t extra;
        if (b < 0x80) {
            cp = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            out += '?';  // stray continuation or invalid lead byte
            ++i;
            continue;
        }
        if (i + extra >= utf8.size()) {  // truncated sequence at the end
            out += '?';
            break;
        }
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            auto c = static_cast<uint8_t>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Only the lead byte is consumed, so the byte that broke the sequence is read again as a
        // possible start: C3 41 gives "?A".
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        // A four-byte character matches nothing in ByteFor and so becomes a single '?'.
        out += ByteFor(cp);
        i += extra + 1;
    }
    return out;
}

std::string FromWire(std::string_view wire) {
    std::string out;
    out.reserve(wire.size() + wire.size() / 4);
    for (char c : wire) {
        auto b = static_cast<uint8_t>(c);
        if (b < 0x80)
            out += c;
        else if (b < 0xA0)
            AppendUtf8(out, kHigh[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

}  // namespace orbidex
