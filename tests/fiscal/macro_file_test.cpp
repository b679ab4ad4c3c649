/*
 * Checks the text form of recorded printer macros in both directions: the header and decimals
 * line, a frame encoded as a line and decoded again, and the changes made to a frame before it is
 * replayed. Expected frames are built with Fs, and Frames drains a MacroReader so that a whole
 * text can be compared with a vector. The reader takes the header, then an optional decimals line,
 * then one frame per line up to the end marker or the end of the text. The rewriting tests leave
 * the reader out and change single frames in place, addressing their digits by fixed offsets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/macro_file.h"
#include "link/exchange.h"
#include "shared/printer_model.h"

using namespace orbidex;

namespace {

// Three bytes stand in front of the fields, so the first field begins at offset 3. The substr
// offsets in the rewriting tests count from there.
std::string Fs(char letter, uint8_t code, const std::string& fields) {
    return std::string{static_cast<char>(FS), letter, static_cast<char>(code)} + fields;
}

// Starts a reader of its own, so a reader the test already holds keeps its position. Next fills
// the same string again, which is why the frame is copied into the vector before the following
// call.
std::vector<std::string> Frames(const std::string& file) {
    MacroReader reader(file);
    std::vector<std::string> frames;
    std::string frame;
    while (reader.Next(frame)) frames.push_back(frame);
    return frames;
}

TEST(MacroFile, HeaderAndDecimalsLine) {
    // Several models share one header name: ModelVEGA3 writes TR-30. The name is padded with
    // blanks to 11 characters including the colon, 13 with CR LF.
    EXPECT_EQ(MacroHeader(ModelTR10USB), ":TR-10     \r\n");
    EXPECT_EQ(MacroHeader(ModelVEGA3), ":TR-30     \r\n");
    EXPECT_EQ(MacroHeader(ModelTR10).size(), kMacroHeaderSize);
    EXPECT_EQ(MacroDecimalsLine("32"), "QV:32\r\n");
    for (const char* ok : {":TR-10     ", ":TR-30     ", ":TR-20T    ", ":TR-30 L/H "})
        EXPECT_TRUE(MacroHeaderAccepted(std::string(ok) + "\r\n")) << ok;
    // Refused are an unlisted variant, a name without its colon, a header cut short, a model name
    // that MacroHeader does not write, and an empty text.
    for (const char* bad : {":TR-30 M   \r\n", "TR-10      \r\n", ":TR-10", ":VEGA 3    \r\n", ""})
        EXPECT_FALSE(MacroHeaderAccepted(bad)) << bad;
}

TEST(MacroFile, RecordedFramesPlayBackUnchanged) {
    // The bytes are chosen to collide with the notation: line ends, FS and ESC inside a field, and
    // brackets that are plain text. The first literal has nine characters but a length of 10, so
    // its closing zero byte goes into the frame too. Explicit lengths keep zero bytes from ending
    // a string early.
    std::vector<std::string> frames = {
        Fs('F', 201, std::string("A\x1C\r\n\xFF[Z]\x1B", 10) + "B"),
        std::string("\x1B\xBE"
                    "01",
                    4),
        Fs('C', 215, "1"),
        Fs('F', 200, std::string("\x00\x01[", 3)),
    };
    std::string file = MacroHeader(ModelTR30M) + MacroDecimalsLine("32");
    for (const auto& f : frames) {
        // The encoder leaves out the last byte of an FS frame. Without this extra byte it would
        // cut a real field byte, and the comparison below would fail. ESC frames are written whole
        // and get none.
        std::string withCheck = f;
        if (static_cast<uint8_t>(f[0]) == FS) withCheck += '\x55';  // the recorder drops it
        file +=
            EncodeMacroLine(reinterpret_cast<const uint8_t*>(withCheck.data()), withCheck.size());
    }
    file += kMacroEndMarker;
    MacroReader reader(file);
    EXPECT_EQ(reader.RecordedDecimals(), "32");
    EXPECT_EQ(Frames(file), frames);
}

TEST(MacroFile, DecoderCodes) {
    // A code is a bracketed name such as FS or CR, or exactly three digits up to 255. So [065]
    // gives 'A', byte 65, while [256], [12] and [0650] stay in the frame as typed.
    struct Case {
        std::string line;
        std::string frame;
    } cases[] = {
        {"[FS]F[201]x\r\n", Fs('F', 201, "x")},
        {"[ESC][190]01\r\n",
         "\x1B\xBE"
         "01"},
        {"[CR][LF][255][FS]\r\n", "\r\n\xFF\x1C"},
        {"[A]\r\n", "[A]"},  // above "255": a plain '['
        {"[256]\r\n", "[256]"},
        {"[007]\r\n", "\x07"},
        {"[065]x\r\n", "Ax"},
        {"[12]x\r\n", "[12]x"},  // only three digits make a code
        {"[0650]\r\n", "[0650]"},
        {"[\r\n", "["},  // a '[' ending a field keeps its line end
        {"ab[", "ab["},  // '[' at the end of the file
        {"ab[1", "ab[1"},
        {"no end of line", "no end of line"},
    };
    for (const auto& c : cases) {
        std::string frame;
        // The returned position must stay inside the text even when the text breaks off within a
        // bracket.
        size_t end = DecodeMacroLine(c.line, 0, frame);
        EXPECT_EQ(frame, c.frame) << c.line;
        EXPECT_LE(end, c.line.size());
    }
}

TEST(MacroFile, FilesWithoutDecimalsLineOrEndMarker) {
    // The second line is already a command here. The reader has to fall back to "32" without
    // swallowing that line as a decimals line.
    std::string noQv = ":TR-20T    \r\n[FS]C[215]1\r\n[FS]C[215]2\r\n";
    MacroReader reader(noQv);
    EXPECT_EQ(reader.RecordedDecimals(), "32");
    EXPECT_EQ(Frames(noQv), (std::vector<std::string>{Fs('C', 215, "1"), Fs('C', 215, "2")}));
    // Stopped while paused: no ":FIM:", the last line without its CR LF still plays.
    std::string noEnd = ":TR-10     \r\nQV:43\r\n[FS]C[215]1\r\n[FS]C[215]9";
    EXPECT_EQ(MacroReader(noEnd).RecordedDecimals(), "43");
    EXPECT_EQ(Frames(noEnd), (std::vector<std::string>{Fs('C', 215, "1"), Fs('C', 215, "9")}));
    // Nothing to play: the end marker right after the decimals line, an empty text, and a header
    // cut before its line end.
    EXPECT_TRUE(Frames(":TR-10     \r\nQV:32\r\n:FIM:").empty());
    EXPECT_TRUE(Frames("").empty());
    EXPECT_TRUE(Frames(":TR-10").empty());
}

// A macro edited on Linux (LF) or on an old Mac (CR) plays as the recorder's own CR LF file:
// the same frames, decimals and line numbers.
TEST(MacroFile, LineEndsLfCrLfAndCrAlike) {
    const std::vector<std::string> lines = {":TR-30     ", "QV:43", "[FS]C[215]1", "[FS]C[215]2",
                                            ":FIM:"};
    const std::vector<std::string> expected = {Fs('C', 215, "1"), Fs('C', 215, "2")};
    for (const char* end : {"\r\n", "\n", "\r"}) {
        // For "\r" the second character is the closing zero, which tells a lone CR from CR LF.
        SCOPED_TRACE(end[0] == '\n' ? "LF" : end[1] ? "CR LF" : "CR");
        std::string file;
        for (const std::string& line : lines) file += line + end;
        MacroReader reader(file);
        EXPECT_EQ(reader.RecordedDecimals(), "43");
        std::string frame;
        ASSERT_EQ(reader.NextBounded(frame, 100), MacroReader::Line::Frame);
        EXPECT_EQ(frame, expected[0]);
        EXPECT_EQ(reader.LineNumber(), 3u);
        ASSERT_TRUE(reader.Next(frame));
        EXPECT_EQ(frame, expected[1]);
        EXPECT_EQ(reader.LineNumber(), 4u);
        EXPECT_FALSE(reader.Next(frame));  // ":FIM:"
        // Without the decimals line, and a last line without its line end.
        const std::string noQv = lines[0] + end + lines[2] + end + lines[3];
        EXPECT_EQ(MacroReader(noQv).RecordedDecimals(), "32");
        EXPECT_EQ(Frames(noQv), expected);
        // A line too long for the buffer is passed over up to its own line end only.
        const std::string longLine = lines[0] + end + std::string(600, 'x') + end + lines[2] + end;
        MacroReader bounded(longLine);
        EXPECT_EQ(bounded.NextBounded(frame, 100), MacroReader::Line::TooLong);
        EXPECT_EQ(bounded.NextBounded(frame, 100), MacroReader::Line::Frame);
        EXPECT_EQ(frame, expected[0]);
    }
    // Mixed ends in one file, and an empty line stays a line of its own.
    const std::string mixed = ":TR-10     \nQV:32\r\n[FS]C[215]1\r[FS]C[215]2\n\n[FS]C[215]3\r\n";
    EXPECT_EQ(Frames(mixed), (std::vector<std::string>{Fs('C', 215, "1"), Fs('C', 215, "2"), "",
                                                       Fs('C', 215, "3")}));
}

TEST(MacroFile, ItemDecimalsFollowThePrinter) {
    // FS F 201: 7 quantity digits at 5-11, 8 unit-value digits at 12-19.
    std::string item = Fs('F', 201,
                          "01"
                          "0001000"
                          "00001234"
                          "rest");
    // The first digit of a decimals pair belongs to the quantity, the second to the unit value.
    // From "32" to "22" the quantity 0001000 (1,000) becomes 0000100 (1,00). From "33" to "32" the
    // value 00001234 loses its last digit and becomes 00000123.
    struct Case {
        const char* recorded;
        const char* current;
        const char* quantity;
        const char* value;
    } cases[] = {
        {"32", "22", "0000100", "00001234"}, {"22", "32", "0010000", "00001234"},
        {"32", "33", "0001000", "00012340"}, {"33", "32", "0001000", "00000123"},
        {"42", "22", "0000010", "00001234"},  // two places
        {"32", "32", "0001000", "00001234"},
    };
    for (const auto& c : cases) {
        std::string frame = item;
        RewriteMacroFrame(frame, c.recorded, c.current, "000000", "000000");
        EXPECT_EQ(frame.substr(5, 7), c.quantity) << c.recorded << "->" << c.current;
        EXPECT_EQ(frame.substr(12, 8), c.value) << c.recorded << "->" << c.current;
        EXPECT_EQ(frame.substr(20), "rest");
    }
    // A payment follows the value digit alone: going from 2 to 3 places turns 00005000 into
    // 00050000, the same 50 in money.
    std::string payment = Fs('F', 238,
                             "01"
                             "00005000");
    RewriteMacroFrame(payment, "32", "33", "", "");
    EXPECT_EQ(payment.substr(5, 8), "00050000");
}

TEST(MacroFile, CooFieldsTakeTheLastDocuments) {
    // The two document numbers differ so that a mix-up shows. FS F 212 takes the fourth argument
    // at offset 7, after four other digits; FS F 218 takes the fifth at offset 3.
    std::string cancel = Fs('F', 212,
                            "1234"
                            "000001"
                            "tail");
    RewriteMacroFrame(cancel, "32", "32", "000777", "000888");
    EXPECT_EQ(cancel.substr(7, 6), "000777");
    EXPECT_EQ(cancel.substr(13), "tail");
    std::string voucher = Fs('F', 218, "000001xx");
    RewriteMacroFrame(voucher, "32", "32", "000777", "000888");
    EXPECT_EQ(voucher.substr(3, 6), "000888");
    // Frames too short for their fields are left alone.
    std::string shortItem = Fs('F', 201, "01000");
    RewriteMacroFrame(shortItem, "32", "22", "000777", "000888");
    EXPECT_EQ(shortItem, Fs('F', 201, "01000"));
    std::string shortCancel = Fs('F', 212, "12");
    RewriteMacroFrame(shortCancel, "32", "32", "000777", "000888");
    EXPECT_EQ(shortCancel, Fs('F', 212, "12"));
}

}  // namespace
