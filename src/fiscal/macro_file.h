#pragma once
// Macro files (".b2k"): a header with the model family, the decimals line, one line per
// recorded command (EncodeMacroLine, link/exchange.h) and the end marker; and the player's side:
// the header check, the line decoder and the rewrites of fields that depend on the printer.
#include <cstddef>
#include <string>
#include <string_view>

namespace orbidex {

constexpr std::string_view kMacroEndMarker = ":FIM:";
constexpr size_t kMacroHeaderSize = 13;  // ":", 10-character label, CR LF

// ":" + "TR-10" (models 1 to 3) or "TR-30" (every other model) in 10 characters + CR LF.
std::string MacroHeader(int model);
// "QV:" + the two PrinterDecimals characters + CR LF.
std::string MacroDecimalsLine(std::string_view printerDecimals);

// True when the first 11 bytes are ":" and one of TR-10, TR-30, TR-20T, TR-30 L/H in 10
// characters.
bool MacroHeaderAccepted(std::string_view file);

// Walks the command lines of a macro file held in memory. Lines end in CR LF, LF or CR alike.
class MacroReader {
  public:
    // Starts a pass: after the header, and after the decimals line when there is one.
    explicit MacroReader(std::string_view file);

    // The recorded decimals: quantity then value ("32" when the file has no decimals line).
    const std::string& RecordedDecimals() const { return decimals_; }

    // Decodes the next command into `frame` (without check byte); false at ":FIM:" or at the
    // file's last byte.
    bool Next(std::string& frame);

    // Like Next, but a line whose frame would pass `maxFrame` bytes is passed over unread
    // (TooLong) instead of being decoded whole.
    enum class Line { Frame, End, TooLong };
    Line NextBounded(std::string& frame, size_t maxFrame);
    // The file line (1-based) of the command Next or NextBounded took last.
    size_t LineNumber() const { return line_; }

  private:
    bool AtEnd() const;

    std::string_view file_;
    size_t pos_;
    std::string decimals_;
    size_t line_ = 1;
};

// Decodes one line starting at `pos` up to its line end (CR or LF, or the end of the data) into
// `frame`; returns the position of that line end. "[ESC]" 27, "[FS]" 28, "[CR]" 13, "[LF]" 10, "[255]" 255,
// "[nnn]" (three digits, at most 255) the byte nnn; any other '[' is itself.
size_t DecodeMacroLine(std::string_view file, size_t pos, std::string& frame);

// The player's rewrites of a decoded frame (no check byte yet):
//  FS F 212 gets lastDocumentCoo at bytes 7-12, FS F 218 lastVoucherCoo at bytes 3-8;
//  FS F 201 quantity (bytes 5-11) and unit value (12-19), FS F 238 value (5-12) are moved to the
//  current printer's decimals. Decimals are quantity then value.
void RewriteMacroFrame(std::string& frame, std::string_view recordedDecimals,
                       std::string_view currentDecimals, std::string_view lastDocumentCoo,
                       std::string_view lastVoucherCoo);

// Moves a fixed-width digit field from `from` to `to` decimal places (a '0' appended per place
// gained, a '0' put in front per place lost).
void ShiftDecimals(std::string& frame, size_t offset, size_t width, int from, int to);

}  // namespace orbidex
