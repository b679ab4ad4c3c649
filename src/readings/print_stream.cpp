/*
 * Turns the printer's control-code stream into plain text with CR LF line ends. A 256-entry table
 * classes each byte met outside an escape sequence, and a small state machine in Feed consumes the
 * sequences with their parameters. That state lives in the converter object, so a sequence may
 * begin in one Feed call and end in a later one, provided the same object gets the chunks in
 * order. The file conversion pushes its chunks through a single converter into an AtomicFileWriter
 * and commits only after the end of the input.
 */
#include "readings/print_stream.h"

#include <cstring>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/file_io.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// What the converter does with a byte outside escape sequences.
enum ByteClass : uint8_t {
    kPlain,     // written (with the wide/expanded mark)
    kDrop,      // dropped
    kNewLine,   // LF
    kShiftOut,  // SO: expanded on
    kDc4,       // expanded off
    kDropTwo,   // dropped with the byte after it
    kDelete,    // 0x7F: a blank
    kPlus,      // 0x80: '+'
    kEscape,
};

// Built at compile time, so classing a byte costs one array lookup. Entries start as kPlain; a
// code that is not listed after that loop is written out as text.
struct ClassTable {
    ByteClass entries[256];
    constexpr ClassTable() : entries() {
        for (auto& e : entries) e = kPlain;
        for (int b : {0x00, 0x0D, 0x0F, 0x12, 0x18, 0x9D, 0x9E, 0xFF}) entries[b] = kDrop;
        entries[0x0A] = kNewLine;
        entries[0x0E] = kShiftOut;
        entries[0x14] = kDc4;
        entries[0x16] = kDropTwo;
        entries[0x1E] = kDropTwo;
        entries[0x7F] = kDelete;
        entries[0x80] = kPlus;
        entries[0x1B] = kEscape;
    }
};
constexpr ClassTable kClasses;

// The literal is split after \xF3 because a hexadecimal escape takes in every hex digit that
// follows it, and the 'd' would become part of the number.
constexpr char kBarcodeLabel[] =
    "C\xF3"
    "d. Barras: ";  // 13 bytes in Windows-1252
// Feed copies and advances by a literal 13, so the build must stop if the label's length changes.
static_assert(sizeof kBarcodeLabel - 1 == 13);

}  // namespace

PrintStreamConverter::PrintStreamConverter(int model)
    : threeByteEscE_(ModelRow(model).boldWithParameter) {}

// Grows `out` to the worst case, writes through a raw pointer and trims the excess at the end.
// `data` must not point into `out`, since the resize can move its storage.
void PrintStreamConverter::Feed(const uint8_t* data, size_t size, std::string& out) {
    // At most two output bytes per input byte, except the bar-code label (13 for 9).
    size_t base = out.size();
    // Two per byte covers a marked character or a line end. The 16 spare bytes cover a label whose
    // sequence began in an earlier call: a last skipped byte arriving alone writes 13, within 1 *
    // 2 + 16 = 18.
    out.resize(base + size * 2 + 16);
    char* w = out.data() + base;
    const uint8_t* p = data;
    const uint8_t* stop = data + size;
    while (p < stop) {
        switch (state_) {
            case State::Normal: {
                if (!wide_ && !expanded_) {
                    // Fast path: plain text needs no per-byte state.
                    while (p < stop && kClasses.entries[*p] == kPlain)
                        *w++ = static_cast<char>(*p++);
                    // Leaves the switch before the read below could go past the end of the chunk.
                    if (p == stop) break;
                }
                uint8_t b = *p++;
                switch (kClasses.entries[b]) {
                    case kPlain:
                        // Each character takes two columns here: "AB" becomes "_A_B" and a space
                        // becomes two blanks.
                        if (wide_ || expanded_) *w++ = b == ' ' ? ' ' : '_';
                        *w++ = static_cast<char>(b);
                        break;
                    case kDrop:
                        break;
                    case kNewLine:
                        *w++ = '\r';
                        *w++ = '\n';
                        // A line end stops expanded print but not wide print, which lasts until
                        // ESC 'W' or ESC '@'. The table drops CR, so CR LF in the stream still
                        // gives one line end.
                        expanded_ = false;
                        break;
                    case kShiftOut:
                        expanded_ = true;
                        break;
                    case kDc4:
                        expanded_ = false;
                        break;
                    case kDropTwo:
                        state_ = State::Skip;
                        skip_ = 1;
                        break;
                    case kDelete:
                        *w++ = ' ';
                        break;
                    case kPlus:
                        *w++ = '+';
                        break;
                    case kEscape:
                        state_ = State::Escape;
                        break;
                }
                break;
            }
            case State::Escape: {
                uint8_t code = *p++;
                state_ = State::Normal;
                switch (code) {
                    case 0x40:
                        wide_ = false;
                        expanded_ = false;
                        break;
                    case '*':
                    case '-':
                    case '.':
                    case 'G':
                        state_ = State::Skip;
                        skip_ = 1;
                        break;
                    case 'W':
                        state_ = State::EscapeW;
                        break;
                    case 'E':
                        // On models with a parameter it must be skipped or it would appear in the
                        // text; on the others the next byte is already text.
                        if (threeByteEscE_) {
                            state_ = State::Skip;
                            skip_ = 1;
                        }
                        break;
                    case 'a':
                    case 'b':
                        state_ = State::Skip;
                        skip_ = 7;
                        barcodeAfterSkip_ = true;
                        break;
                    default:
                        break;  // ESC 'F', SO, SI and unknown codes: two bytes
                }
                break;
            }
            case State::EscapeW:
                // Only the low bit counts: 1 and '1' (0x31) turn wide on, 0 and '0' (0x30) turn it
                // off.
                wide_ = (*p++ & 1) != 0;
                state_ = State::Normal;
                break;
            case State::Skip: {
                // Drops what this chunk holds and keeps the rest for later: with 7 to skip and 3
                // bytes left, skip_ stays at 4 for the next Feed.
                size_t n = static_cast<size_t>(stop - p) < static_cast<size_t>(skip_)
                               ? static_cast<size_t>(stop - p)
                               : static_cast<size_t>(skip_);
                p += n;
                skip_ -= static_cast<int>(n);
                if (skip_ == 0) {
                    state_ = State::Normal;
                    if (barcodeAfterSkip_) {
                        // The label replaces the whole sequence; one cut short writes nothing.
                        std::memcpy(w, kBarcodeLabel, 13);
                        w += 13;
                        barcodeAfterSkip_ = false;
                    }
                }
                break;
            }
        }
    }
    out.resize(static_cast<size_t>(w - out.data()));
}

std::string ConvertPrintStreamBytes(std::string_view stream, int model) {
    PrintStreamConverter converter(model);
    std::string out;
    converter.Feed(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), out);
    return out;
}

// A failed read or write returns before Commit, the step that puts the text in place.
bool ConvertPrintStreamFile(const std::string& inputFile, const std::string& outputFile, int model,
                            std::string* error) {
    std::optional<SystemFile> input = SystemFile::Open(inputFile, SystemFile::Mode::Read, error);
    if (!input) return false;
    AtomicFileWriter writer(outputFile);
    if (!writer.Open()) {
        if (error) *error = writer.Error();
        return false;
    }
    constexpr size_t kChunk = 1 << 20;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
    std::string text;
    // Matches the largest size Feed asks for, so the text buffer need not grow between chunks.
    text.reserve(kChunk * 2 + 16);
    PrintStreamConverter converter(model);
    for (;;) {
        std::string reason;
        const long long n = input->Read(buffer.get(), kChunk, &reason);
        if (n < 0) {
            if (error) *error = inputFile + ": " + reason;
            return false;
        }
        if (n == 0) break;
        text.clear();
        converter.Feed(buffer.get(), static_cast<size_t>(n), text);
        if (!writer.Write(text)) {
            if (error) *error = writer.Error();
            return false;
        }
    }
    // The input is closed before the commit because both names may be the same file, and on some
    // systems an open file cannot be replaced.
    input.reset();
    if (!writer.Commit()) {
        if (error) *error = writer.Error();
        return false;
    }
    return true;
}

bool ConvertPrintStream(const std::string& fileName, int model, std::string* error) {
    return ConvertPrintStreamFile(fileName, fileName, model, error);
}

}  // namespace orbidex
