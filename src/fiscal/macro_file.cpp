/*
 * Writes the two opening lines of a macro text and turns its command lines back into printer
 * bytes. MacroReader keeps a position in a view of the caller's text, so that text must outlive
 * it; a call decodes one line, moves past its line end and counts it. Frames come out without a
 * check byte, and RewriteMacroFrame then adapts fields to the present printer without changing the
 * length. The check byte must therefore be computed after the rewrite.
 */
#include "fiscal/macro_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "link/command_table.h"
#include "link/exchange.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// Pads with blanks and cuts a longer label, so labels compare whole: "TR-30" with its five blanks
// differs from "TR-30 L/H" with its one.
std::string Label10(std::string_view label) {
    std::string s(label);
    s.resize(10, ' ');
    return s;
}

// The position is tested first because substr throws for one past the end.
bool StartsWithAt(std::string_view text, size_t pos, std::string_view what) {
    return pos <= text.size() && text.substr(pos, what.size()) == what;
}

bool Is(const std::string& frame, Cmd command) {
    const CommandInfo* row = FindCommand(frame);
    return row && row->id == command;
}

// All or nothing: a frame that ends before the field does, or a value shorter than `width`, leaves
// the frame as it was. A longer value gives only its first `width` bytes.
void Overwrite(std::string& frame, size_t offset, std::string_view value, size_t width) {
    if (frame.size() < offset + width || value.size() < width) return;
    std::memcpy(frame.data() + offset, value.data(), width);
}

// -1 stands for a missing or non-digit character; ShiftDecimals then leaves the field alone.
int DecimalDigit(std::string_view decimals, size_t index) {
    if (decimals.size() <= index) return -1;
    char c = decimals[index];
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// "[nnn]" with nnn at most 255. Only this form is a code: a literal '[' of a recorded field
// followed by other bytes (a CR LF above all) stays a '[' instead of swallowing them.
bool IsNumericCode(std::string_view file, size_t pos) {
    // `pos` must not be past the end, since this subtraction is unsigned.
    if (file.size() - pos < 5 || file[pos + 4] != ']') return false;
    for (size_t k = 1; k <= 3; ++k)
        if (file[pos + k] < '0' || file[pos + k] > '9') return false;
    // Both sides have three digits, so text order is number order: "255" passes, "256" does not.
    return file.substr(pos + 1, 3) <= "255";
}

}  // namespace

std::string MacroHeader(int model) {
    return ":" + Label10(ModelRow(model).macroLabel) + "\r\n";
}

std::string MacroDecimalsLine(std::string_view printerDecimals) {
    std::string d(printerDecimals.substr(0, 2));
    // A missing character becomes a blank, which DecimalDigit later reads as -1, so the field it
    // governs is not shifted.
    d.resize(2, ' ');
    return "QV:" + d + "\r\n";
}

bool MacroHeaderAccepted(std::string_view file) {
    if (file.size() < 11 || file[0] != ':') return false;
    std::string_view label = file.substr(1, 10);
    for (const char* accepted : {"TR-10", "TR-30", "TR-20T", "TR-30 L/H"})
        if (label == Label10(accepted)) return true;
    return false;
}

namespace {

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The position after the line end at `pos`: CR LF, LF or CR alike (the recorder writes CR LF,
// an editor on Linux LF).
size_t SkipLineEnd(std::string_view file, size_t pos) {
    if (pos >= file.size()) return pos;
    if (file[pos] == '\n') return pos + 1;
    if (file[pos] != '\r') return pos;
    return pos + 1 < file.size() && file[pos + 1] == '\n' ? pos + 2 : pos + 1;
}

size_t LineEndAt(std::string_view file, size_t pos) {
    while (pos < file.size() && !IsLineEnd(file[pos])) ++pos;
    return pos;
}

}  // namespace

// A text shorter than the 11 header bytes starts at its own end, not past it.
MacroReader::MacroReader(std::string_view file) : file_(file) {
    // The header is one line (":" and the 10-character label).
    pos_ = SkipLineEnd(file_, LineEndAt(file_, std::min<size_t>(file_.size(), 11)));
    if (StartsWithAt(file_, pos_, "QV:") && file_.size() >= pos_ + 5) {
        decimals_ = std::string(file_.substr(pos_ + 3, 2));
        pos_ = SkipLineEnd(file_, LineEndAt(file_, pos_ + 5));
        line_ = 2;
    } else {
        decimals_ = "32";
    }
}

// The empty test comes first because size() - 1 would wrap round on an empty text.
bool MacroReader::AtEnd() const {
    // The end marker, or the last byte of the file reached.
    return file_.empty() || pos_ >= file_.size() - 1 || StartsWithAt(file_, pos_, kMacroEndMarker);
}

// An empty line also returns true, with an empty frame, so callers must test the frame before
// reading its first byte.
bool MacroReader::Next(std::string& frame) {
    if (AtEnd()) return false;
    pos_ = SkipLineEnd(file_, DecodeMacroLine(file_, pos_, frame));
    ++line_;
    return true;
}

// With `maxFrame` 10, a line of 55 characters makes at least 11 bytes and is skipped with an empty
// frame; one of 54 may still fit, so it is decoded and then measured.
MacroReader::Line MacroReader::NextBounded(std::string& frame, size_t maxFrame) {
    if (AtEnd()) return Line::End;
    const size_t end = LineEndAt(file_, pos_);
    // No notation is longer than five characters per byte.
    if ((end - pos_) / 5 > maxFrame) {
        frame.clear();
        pos_ = SkipLineEnd(file_, end);
        ++line_;
        return Line::TooLong;
    }
    Next(frame);
    // TooLong from here leaves the decoded bytes in `frame`, unlike the skip above, so callers
    // must go by the result and not by an empty frame.
    return frame.size() > maxFrame ? Line::TooLong : Line::Frame;
}

size_t DecodeMacroLine(std::string_view file, size_t pos, std::string& frame) {
    frame.clear();
    while (pos < file.size() && !IsLineEnd(file[pos])) {
        char c = file[pos];
        if (c != '[') {
            frame += c;
            ++pos;
            continue;
        }
        if (StartsWithAt(file, pos, "[ESC]")) {
            frame += static_cast<char>(ESC);
            pos += 5;
        } else if (StartsWithAt(file, pos, "[FS]")) {
            frame += static_cast<char>(FS);
            pos += 4;
        } else if (StartsWithAt(file, pos, "[CR]")) {
            frame += '\r';
            pos += 4;
        } else if (StartsWithAt(file, pos, "[LF]")) {
            frame += '\n';
            pos += 4;
        } else if (StartsWithAt(file, pos, "[255]")) {
            frame += static_cast<char>(0xFF);
            pos += 5;
        } else if (IsNumericCode(file, pos)) {
            // "[065]" gives 0 + 60 + 5 = 65, the byte 'A'.
            int value =
                (file[pos + 1] - '0') * 100 + (file[pos + 2] - '0') * 10 + (file[pos + 3] - '0');
            frame += static_cast<char>(value);
            pos += 5;
        } else {
            frame += '[';
            ++pos;
        }
    }
    return pos < file.size() ? pos : file.size();
}

void ShiftDecimals(std::string& frame, size_t offset, size_t width, int from, int to) {
    if (from < 0 || to < 0 || from == to || frame.size() < offset + width) return;
    std::string field = frame.substr(offset, width);
    int places = to - from;
    size_t n = static_cast<size_t>(places > 0 ? places : -places);
    // A shift as wide as the field leaves no recorded digit; taking it here also keeps `width - n`
    // below from wrapping round.
    if (n >= width) {
        field.assign(width, '0');
    } else if (places > 0) {
        // From 2 to 3 places "0001500" becomes "0015000"; leading digits pushed out are lost
        // without notice.
        field = field.substr(n) + std::string(n, '0');
    } else {
        // From 3 to 2 places "0001500" becomes "0000150"; the last digits are cut, not rounded.
        field = std::string(n, '0') + field.substr(0, width - n);
    }
    frame.replace(offset, width, field);
}

void RewriteMacroFrame(std::string& frame, std::string_view recordedDecimals,
                       std::string_view currentDecimals, std::string_view lastDocumentCoo,
                       std::string_view lastVoucherCoo) {
    const int recordedQty = DecimalDigit(recordedDecimals, 0);
    const int recordedValue = DecimalDigit(recordedDecimals, 1);
    const int currentQty = DecimalDigit(currentDecimals, 0);
    const int currentValue = DecimalDigit(currentDecimals, 1);
    if (Is(frame, Cmd::OpenVoucher)) {
        Overwrite(frame, 7, lastDocumentCoo, 6);
    } else if (Is(frame, Cmd::ReverseVoucher)) {
        Overwrite(frame, 3, lastVoucherCoo, 6);
    } else if (Is(frame, Cmd::SellItem)) {
        // The quantity ends where the value starts (5 + 7 = 12), and as the width is kept, this
        // shift does not move the value.
        ShiftDecimals(frame, 5, 7, recordedQty, currentQty);
        ShiftDecimals(frame, 12, 8, recordedValue, currentValue);
    } else if (Is(frame, Cmd::SellTicketItem)) {
        ShiftDecimals(frame, 5, 8, recordedValue, currentValue);
    }
}

}  // namespace orbidex
