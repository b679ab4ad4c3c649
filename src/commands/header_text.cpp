/*
 * Converts the header between the editor's tagged UTF-8 fields and the printer's bytes. On the way
 * out AssembleHeaderText joins the fields and ConvertHeaderTags replaces the tags; on the way back
 * DecodeHeaderText restores the tags and SplitHeaderText cuts the text into fields. The 0xFF
 * separators pass through both conversions unchanged, which is what lets the fields be told apart
 * again.
 */
#include "commands/header_text.h"

#include <array>

#include "platform/encoding.h"
#include "platform/text.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

constexpr char kSeparator = '\xFF';

struct TagBytes {
    std::string_view tag;
    std::string_view bytes;
};

// Four-character tags first, so that "</W>" is never taken for something shorter.
constexpr std::array<TagBytes, 9> kTags{{
    {"</W>", "\x1BW0"},
    {"</S>", "\x1B-0"},
    {"</N>", "\x1BG0"},
    {"</C>", "\x12"},
    {"<W1>", "\x0E"},
    {"<W>", "\x1BW1"},
    {"<S>", "\x1B-1"},
    {"<N>", "\x1BG1"},
    {"<C>", "\x0F"},
}};

// The tag that starts at `text[pos]`, if any.
const TagBytes* TagAt(std::string_view text, size_t pos) {
    // Reads text[pos] unchecked, so pos must lie inside the text; both callers ensure that.
    if (text[pos] != '<') return nullptr;
    for (const auto& t : kTags)
        if (text.substr(pos, t.tag.size()) == t.tag) return &t;
    return nullptr;
}

// Company and trade name are single-line fields, so the line feed that AssembleHeaderText puts
// after each is taken out again here.
std::string WithoutLineBreaks(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

// Cuts wire text to `width` bytes; a tag that the cut would split is dropped whole.
std::string CutField(std::string_view wire, size_t width) {
    if (wire.size() <= width) return std::string(wire);
    size_t cut = width;
    // The longest tag has four characters, so one that is split starts at most three bytes before
    // the cut. At width 60, "</W>" at 58 would end at 62 and the cut moves back to 58; at 56 it
    // ends at 60 and stays.
    for (size_t start = cut >= 3 ? cut - 3 : 0; start < cut; ++start) {
        const TagBytes* tag = TagAt(wire, start);
        if (tag && start + tag->tag.size() > cut) {
            cut = start;
            break;
        }
    }
    if (cut > 0 && wire[cut - 1] == '\r') --cut;  // never half a line break
    return std::string(wire.substr(0, cut));
}

}  // namespace

std::string AssembleHeaderText(const HeaderText& header) {
    std::string out = TrimTrailingBlanks(ToWire(header.companyName));
    // The company's line feed is written even for an empty name, the trade name's only when there
    // is one. Company "A", no trade name and address "B" give A, LF, 0xFF, 0xFF, B, 0xFF.
    out += '\n';
    out += kSeparator;
    std::string trade = TrimTrailingBlanks(ToWire(header.tradeName));
    if (!trade.empty()) {
        out += trade;
        out += '\n';
    }
    out += kSeparator;
    out += TrimTrailingBlanks(ToWire(header.address));
    out += kSeparator;
    return out;
}

std::string ConvertHeaderTags(std::string_view assembled) {
    std::string out;
    out.reserve(assembled.size());
    size_t pos = 0;
    while (pos < assembled.size()) {
        if (const TagBytes* tag = TagAt(assembled, pos)) {
            out += tag->bytes;
            // Steps past the whole tag, so the control bytes put in its place are not scanned
            // again.
            pos += tag->tag.size();
        } else {
            out += assembled[pos++];
        }
    }
    return out;
}

std::string DecodeHeaderText(const uint8_t* data, size_t length, int model) {
    std::string out;
    // The decoder must know whether a parameter follows ESC "E": a wrong choice would show the
    // parameter as text or swallow a character of the header.
    const bool parameterAfterE = ModelRow(model).boldWithParameter;
    size_t pos = 0;
    while (pos < length) {
        const uint8_t b = data[pos];
        switch (b) {
            case 0x0A:
                out += "\r\n";
                ++pos;
                continue;
            // CR is dropped because LF alone already yields "\r\n"; keeping it would double the
            // CR.
            case 0x0D:
            case 0x14:
                ++pos;
                continue;
            case 0x0E:
                out += "<W1>";
                ++pos;
                continue;
            case 0x0F:
                out += "<C>";
                ++pos;
                continue;
            case 0x12:
                out += "</C>";
                ++pos;
                continue;
            // Leaves the switch for the escape handling below; the other cases have already
            // continued the loop.
            case 0x1B:
                break;
            default:
                out += static_cast<char>(b);
                ++pos;
                continue;
        }
        // An escape sequence; one cut short by the end of the data ends the text.
        if (pos + 1 >= length) break;
        const uint8_t code = data[pos + 1];
        const char* off = nullptr;
        const char* on = nullptr;
        switch (code) {
            case 0x0E:
                out += "<W1>";
                pos += 2;
                continue;
            // ESC "F" carries no parameter, so two bytes are consumed. It becomes the same tag as
            // ESC "G" with '0'.
            case 'F':
                out += "</N>";
                pos += 2;
                continue;
            case '-':
                off = "</S>";
                on = "<S>";
                break;
            case 'G':
                off = "</N>";
                on = "<N>";
                break;
            case 'W':
                off = "</W>";
                on = "<W>";
                break;
            case 'E':
                if (!parameterAfterE) {
                    out += "<N>";
                    pos += 2;
                    continue;
                }
                off = "</N>";
                on = "<N>";
                break;
            default:
                pos += 2;
                continue;  // an escape pair we do not know: dropped
        }
        if (pos + 2 >= length) break;
        // Only the digit '0' means off; any other parameter turns the attribute on.
        out += data[pos + 2] == '0' ? off : on;
        pos += 3;
    }
    return out;
}

HeaderText SplitHeaderText(std::string_view decoded) {
    // Fields without a separator of their own stay empty, and text after the third separator is
    // ignored.
    std::array<std::string_view, 3> parts{};
    size_t start = 0;
    for (size_t i = 0; i < parts.size() && start <= decoded.size(); ++i) {
        size_t end = decoded.find(kSeparator, start);
        if (end == std::string_view::npos) end = decoded.size();
        parts[i] = decoded.substr(start, end - start);
        start = end + 1;
    }
    HeaderText header;
    // The cut comes before FromWire, while each character is still one byte, so it cannot split a
    // UTF-8 sequence. Only the address keeps its line breaks.
    header.companyName = FromWire(CutField(WithoutLineBreaks(parts[0]), kHeaderCompanyWidth));
    header.tradeName = FromWire(CutField(WithoutLineBreaks(parts[1]), kHeaderTradeWidth));
    header.address = FromWire(CutField(parts[2], kHeaderAddressWidth));
    return header;
}

}  // namespace orbidex
