/*
 * Checks the conversion of a captured printer byte stream into plain text, on whole strings, on a
 * converter fed piece by piece, and on files. Control bytes and escape sequences are dropped or
 * turned into text, and line ends become CR LF. Some sequences have a length that depends on the
 * printer model, and the converter keeps its state between Feed calls, so chunk borders must not
 * change the result. The file functions must leave the source as it was when the output cannot be
 * written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "readings/print_stream.h"
#include "shared/printer_model.h"

using namespace orbidex;

namespace {

// Expanded printing is shown by an underscore before each letter, while a space becomes two
// spaces. ESC W switches it by bit 0 of its parameter: 1 and 3 turn it on, 2 turns it off. The bar
// code escapes skip seven bytes and put a label before the digits. The literals are split because
// a hexadecimal escape would otherwise swallow following characters such as A or B.
TEST(PrintStream, ByteAndEscapeRules) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"AB\n", "AB\r\n"},
        {"\x0E"
         "AB\n",
         "_A_B\r\n"},
        {"\x0E"
         "A\nB",
         "_A\r\nB"},  // LF ends expanded
        {"\x0E"
         "A\x14"
         "B",
         "_AB"},  // DC4 ends expanded
        {"\x1BW\x01 X", "  _X"},
        {"\x1BW\x02X", "X"},
        {"\x1BW\x03"
         "A\x1B@B",
         "_AB"},  // ESC @ resets
        {"\x1B"
         "a1234567"
         "123",
         "C\xF3"
         "d. Barras: 123"},
        {"\x1B"
         "b1234567"
         "9",
         "C\xF3"
         "d. Barras: 9"},
        {"\x1BZX", "X"},  // unknown escape: two bytes
        {"\x1B*1X\x1B-1Y\x1B.1Z\x1BG1W", "XYZW"},
        {"\x1B"
         "FA\x1B\x0E"
         "B\x1B\x0F"
         "C",
         "ABC"},
        {std::string("a\0b\rc\x0F\x12\x18\x9D\x9E\xFF"
                     "d",
                     12),
         "abcd"},
        {"\x16Xa\x1EYb", "ab"},
        {"\x7F\x80\x81\xFE", " +\x81\xFE"},
        {"\x0E\x7F\x80", " +"},  // not marked when expanded
        {"\x0E\xE7", "_\xE7"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertPrintStreamBytes(c.in, ModelTR30M), c.out) << c.in;
}

// On the TR10 and TR10USB this escape takes one parameter byte, so the 1 disappears. On the TR30L
// and VEGA2 it takes none, and the 1 is printed as text.
TEST(PrintStream, EscEDependsOnTheModel) {
    EXPECT_EQ(ConvertPrintStreamBytes("\x1B"
                                      "E1AB",
                                      ModelTR10),
              "AB");
    EXPECT_EQ(ConvertPrintStreamBytes("\x1B"
                                      "E1AB",
                                      ModelTR10USB),
              "AB");
    EXPECT_EQ(ConvertPrintStreamBytes("\x1B"
                                      "E1AB",
                                      ModelTR30L),
              "1AB");
    EXPECT_EQ(ConvertPrintStreamBytes("\x1B"
                                      "E1AB",
                                      ModelVEGA2),
              "1AB");
}

// An unfinished sequence at the end gives no output and no error; the text before it is kept.
TEST(PrintStream, SequencesCutShortEndTheConversion) {
    for (const char* in : {"A\x1B", "A\x1BW", "A\x16", "A\x1B*",
                           "A\x1B"
                           "a123"})
        EXPECT_EQ(ConvertPrintStreamBytes(in, ModelTR30M), "A") << in;
}

TEST(PrintStream, AnySplitGivesTheSameText) {
    // Mixes the sequences whose state or remaining bytes must survive a chunk border: expanded
    // mode, a bar code header, a two-byte control and the model-dependent ESC E.
    std::string stream =
        "Cupom\n\x0E"
        "TOTAL\x14 \x1BW\x01"
        "10,00\x1B@\n\x1B"
        "a1234567"
        "789\x16"
        "Z\x1B"
        "E1ok";
    for (int model : {ModelTR10, ModelTR30H}) {
        std::string whole = ConvertPrintStreamBytes(stream, model);
        // Both ends are included, so an empty first or second chunk is tested too. A split between
        // ESC and its letter is the hardest case, since the converter must remember that it is
        // inside a sequence.
        for (size_t split = 0; split <= stream.size(); ++split) {
            PrintStreamConverter converter(model);
            std::string out;
            converter.Feed(reinterpret_cast<const uint8_t*>(stream.data()), split, out);
            converter.Feed(reinterpret_cast<const uint8_t*>(stream.data()) + split,
                           stream.size() - split, out);
            EXPECT_EQ(out, whole) << "split at " << split;
        }
        // One byte at a time.
        PrintStreamConverter converter(model);
        std::string out;
        // Each sequence is now cut at every possible place at once, which a single split cannot
        // do.
        for (char c : stream) converter.Feed(reinterpret_cast<const uint8_t*>(&c), 1, out);
        EXPECT_EQ(out, whole);
    }
}

TEST(PrintStream, FileIsReplacedOnlyWhenComplete) {
    std::string dir =
        std::filesystem::temp_directory_path() / ("orbidex-ps-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = dir + "/mfd.txt";
    // Larger than one read buffer, so the conversion goes through several chunks.
    std::string raw;
    // The shift binds before the comparison, so the loop fills up to 3145728 bytes. One line is 21
    // bytes long, so chunk borders can fall inside a sequence.
    while (raw.size() < 3u << 20)
        raw +=
            "\x0E"
            "LINHA\x14 \x1B"
            "a1234567"
            "123\n";
    ASSERT_TRUE(WriteFileAtomically(path, raw));
    std::string error;
    // Source and target are the same path here, so the download is replaced by its own text.
    ASSERT_TRUE(ConvertPrintStream(path, ModelTR30M, &error)) << error;
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, text));
    EXPECT_EQ(text, ConvertPrintStreamBytes(raw, ModelTR30M));
    // Only mfd.txt may remain in the folder; a leftover temporary file would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);

    EXPECT_FALSE(ConvertPrintStream(dir + "/missing.txt", ModelTR30M, &error));
    EXPECT_EQ(error, dir + "/missing.txt: arquivo ou pasta inexistente");

    // A text that cannot be written leaves the download as it was.
    ASSERT_TRUE(WriteFileAtomically(path, raw));
    // The target's folder does not exist, so the write fails after a readable source was found.
    EXPECT_FALSE(ConvertPrintStreamFile(path, dir + "/no/such/folder.txt", ModelTR30M, &error));
    EXPECT_FALSE(error.empty());
    std::string still;
    ASSERT_TRUE(ReadWholeFile(path, still));
    EXPECT_EQ(still, raw);
    std::filesystem::remove_all(dir);
}

}  // namespace
