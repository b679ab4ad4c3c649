/*
 * Checks how bitmaps become printer logo streams and how logos read back from the printer become
 * bitmaps again. MakeBmp builds a bitmap in memory from a BmpShape, CheckBitmapBytes or
 * ConvertBitmapBytes takes it, and Values turns the decimal digits of the resulting stream back
 * into numbers. ReadBackOf recasts a stream in the read-back layout, so that a logo can be
 * followed out to the printer form and back. The tests at the end work on files in a temporary
 * folder, with dialogs recorded instead of shown.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "programming/editor_logo.h"
#include "programming/logo.h"
#include "support/bitmaps.h"

using namespace orbidex;
using orbidex::test::BmpShape;
using orbidex::test::MakeBmp;

namespace {

// The sizes are signed because negative widths and heights are among the cases; everything else
// keeps the defaults of BmpShape.
BmpShape Sized(int32_t w, int32_t h) {
    BmpShape shape;
    shape.width = w;
    shape.height = h;
    return shape;
}

// The three-digit values of a stream between its head and its check byte.
std::vector<int> Values(const std::string& stream, size_t from) {
    std::vector<int> v;
    // The bound leaves out the check byte: an 8 x 2 stream has 29 bytes, so from 22 the loop reads
    // at 22 and 25 and stops at 28. The size is unsigned and would wrap on an empty stream, so the
    // stream must hold at least one byte.
    for (size_t i = from; i + 3 <= stream.size() - 1; i += 3)
        v.push_back(std::stoi(stream.substr(i, 3)));
    return v;
}

TEST(Logo, SizeAndFormatRules) {
    // Width 576 selects the top-logo rule, with a height of 1 to 100, or to 58 for a promotional
    // logo, and a bad height gives 5. Other widths fall under the side rule of at most 200 x 168
    // and give 6, so 577 is a side logo that is too wide. Zero and negative sizes fail under the
    // same two codes.
    struct Case {
        BmpShape shape;
        bool promo;
        int error;
    } cases[] = {
        {Sized(576, 100), false, 0}, {Sized(576, 101), false, 5}, {Sized(576, 59), true, 5},
        {Sized(576, 58), true, 0},   {Sized(200, 168), false, 0}, {Sized(201, 100), false, 6},
        {Sized(577, 50), false, 6},  {Sized(1, 1), false, 0},     {Sized(576, 0), false, 5},
        {Sized(576, -10), false, 5}, {Sized(-8, 10), false, 6},   {Sized(200, 169), false, 6},
    };
    for (const auto& c : cases) {
        BitmapCheck check = CheckBitmapBytes(MakeBmp(c.shape), c.promo);
        EXPECT_EQ(check.error, c.error)
            << c.shape.width << "x" << c.shape.height << " promo " << c.promo;
    }
    BmpShape fourBit = Sized(100, 10);
    fourBit.bitsPerPixel = 4;
    EXPECT_EQ(CheckBitmapBytes(MakeBmp(fourBit), false).error, 3);
    BmpShape rle = Sized(100, 10);
    rle.compression = 1;
    EXPECT_EQ(CheckBitmapBytes(MakeBmp(rle), false).error, 4);
    std::string notBmp = MakeBmp(Sized(8, 8));
    notBmp[0] = 'X';
    EXPECT_EQ(CheckBitmapBytes(notBmp, false).error, 1);
    std::string oldHeader = MakeBmp(Sized(8, 8));
    // Offset 14 holds the low byte of the info header's own size, so 12 announces the old short
    // header in place of the 40-byte one.
    oldHeader[14] = 12;
    EXPECT_EQ(CheckBitmapBytes(oldHeader, false).error, 2);
    // Truncated anywhere: a clear error, never a read past the end.
    std::string full = MakeBmp(Sized(200, 168));
    // The cuts fall around the boundaries of the format: the two signature bytes, the headers
    // ending at 54 and the palette ending at 62. The last one leaves 4199 bytes of rows, one less
    // than 168 rows of 25 bytes need even without padding.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{20}, size_t{53}, size_t{61},
                       size_t{62}, size_t{62 + 25 * 168 - 1}})
        EXPECT_NE(CheckBitmapBytes(full.substr(0, cut), false).error, 0) << cut;
}

TEST(Logo, ErrorTexts) {
    BitmapCheck top = CheckBitmapBytes(MakeBmp(Sized(576, 101)), false);
    EXPECT_EQ(BitmapErrorText(top, false),
              "Tamanho de pixels inválido para logotipo de TOPO!\r\nPERMITIDO: 576 (fixo) x 100 "
              "(máx).\r\n"
              "DETECTADO: 576 x 101");
    BitmapCheck promo = CheckBitmapBytes(MakeBmp(Sized(576, 59)), true);
    EXPECT_EQ(
        BitmapErrorText(promo, true),
        "Tamanho de pixels inválido para logotipo de TOPO!\r\nPERMITIDO: 576 (fixo) x 58(máx).\r\n"
        "DETECTADO: 576 x 59");
    BitmapCheck side = CheckBitmapBytes(MakeBmp(Sized(201, 100)), false);
    EXPECT_EQ(
        BitmapErrorText(side, false),
        "Tamanho de pixels inválido para logotipo LATERAL!\r\nPERMITIDO: 200 (máx) x 168 (máx).\r\n"
        "DETECTADO: 201 x 100");
    // The depth message quotes no size, so the two zeros after the code do not show up in it.
    EXPECT_EQ(BitmapErrorText({3, 0, 0}, false),
              "Arquivo não preto & branco!\r\n(profundidade de cor de 1 bit)");
}

TEST(Logo, SmallSideLogoStreamExactly) {
    // 8 x 2, stored bottom row first: bottom 0x0F, top 0xF0 (white second: inverted).
    BmpShape shape = Sized(8, 2);
    // The first argument is the stored row, counted from the bottom. Inverted, the top row 0xF0
    // becomes 15 and the bottom row 0x0F becomes 240, and the stream puts the top row first.
    shape.pixel = [](size_t r, size_t) { return r == 0 ? 0x0F : 0xF0; };
    std::string stream;
    ASSERT_EQ(ConvertBitmapBytes(MakeBmp(shape), false, 0, stream).error, 0);
    // The length 0007 counts the two row bytes plus five values: two for the width, two for the
    // height and the head byte 001.
    std::string body =
        std::string("\x1CM\xD1", 3) + "0007" + "000008" + "000002" + "001" + "015" + "240";
    // The check byte is the XOR of all bytes before it, the three command bytes included.
    uint8_t x = 0;
    for (char c : body) x ^= static_cast<uint8_t>(c);
    EXPECT_EQ(stream, body + static_cast<char>(x));
}

TEST(Logo, TwelvePixelRowsKeepOnlyTheirBits) {
    BmpShape shape = Sized(12, 3);
    shape.whiteSecond = false;  // no inversion: stored bits print as they are
    shape.pixel = [](size_t, size_t) { return 0xFF; };
    std::string stream;
    ASSERT_EQ(ConvertBitmapBytes(MakeBmp(shape), false, 0, stream).error, 0);
    EXPECT_EQ(stream.substr(3, 4), "0011");    // 3 rows x 2 bytes + 5
    EXPECT_EQ(stream.substr(7, 6), "000016");  // width rounded up to 16
    // Twelve dots leave four in the second byte, so its 0xFF is cut to 0xF0, which is 240. The
    // first byte of each row is full and stays 255.
    EXPECT_EQ(Values(stream, 22), (std::vector<int>{255, 240, 255, 240, 255, 240}));
}

TEST(Logo, PaletteDecidesInversion) {
    for (bool whiteSecond : {true, false}) {
        BmpShape shape = Sized(8, 1);
        shape.whiteSecond = whiteSecond;
        // With white as the second colour a set bit means white, while the stream marks black
        // dots, so 0x3C goes out as 0xC3. With black second the bits already have the right sense.
        shape.pixel = [](size_t, size_t) { return 0x3C; };
        std::string stream;
        ASSERT_EQ(ConvertBitmapBytes(MakeBmp(shape), false, 0, stream).error, 0);
        EXPECT_EQ(Values(stream, 22), std::vector<int>{whiteSecond ? 0xC3 : 0x3C});
    }
}

TEST(Logo, TopLogoAndPromotionalHeads) {
    std::string stream;
    ASSERT_EQ(ConvertBitmapBytes(MakeBmp(Sized(576, 1)), false, 0, stream).error, 0);
    // One row of 576 dots is 72 bytes, and 72 + 5 gives 0077. The width is split into high and low
    // byte, 2 * 256 + 64 = 576, and the head byte is 000 here where a side logo has 001.
    EXPECT_EQ(stream.substr(0, 22),
              std::string("\x1CM\xD1", 3) + "0077" + "002064" + "000001" + "000");
    EXPECT_EQ(stream.size(), 22u + 72 * 3 + 1);

    ASSERT_EQ(ConvertBitmapBytes(MakeBmp(Sized(576, 58)), true, 3, stream).error, 0);
    // The literal is split after \x1C because C is a hexadecimal digit and would be read as part
    // of the escape. The head is two digits longer than a top logo's, for the logo number 03, and
    // the length is 58 * 72 + 5 = 4181.
    EXPECT_EQ(stream.substr(0, 24), std::string("\x1C"
                                                "C\xD8",
                                                3) +
                                        "03" + "4181" + "002064" + "000058" + "000");
    uint8_t x = 0;
    for (size_t i = 0; i + 1 < stream.size(); ++i) x ^= static_cast<uint8_t>(stream[i]);
    EXPECT_EQ(static_cast<uint8_t>(stream.back()), x);
}

// What the printer keeps of a stream, in the read-back layout: width, height, a head byte, rows.
std::string ReadBackOf(const std::string& stream) {
    // Seven skips the three command bytes and the four length digits. A promotional stream has two
    // more digits before its length, so this helper fits the top and side form alone.
    std::vector<int> v = Values(stream, 7);
    std::string out;
    out += static_cast<char>(v[0]);
    out += static_cast<char>(v[1]);
    out += static_cast<char>(v[2]);
    out += static_cast<char>(v[3]);
    out += static_cast<char>(v[4]);
    for (size_t i = 5; i < v.size(); ++i) out += static_cast<char>(v[i]);
    return out;
}

TEST(Logo, ReadBackBecomesABitmapThatConvertsBack) {
    BmpShape shape = Sized(200, 100);
    // The value changes with both row and column, so swapped rows or shifted bytes would show in
    // the comparisons below.
    shape.pixel = [](size_t r, size_t i) { return static_cast<uint8_t>(r * 7 + i * 13); };
    std::string original = MakeBmp(shape);
    std::string stream;
    ASSERT_EQ(ConvertBitmapBytes(original, false, 0, stream).error, 0);

    std::string bmp;
    ASSERT_TRUE(LogoReadBackToBitmap(ReadBackOf(stream), bmp));
    ASSERT_EQ(bmp.size(), 62u + 28 * 100);  // rows of 25 data bytes and 3 zero bytes
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The file size is stored low byte first: 2862 is 0x0B2E, so the two bytes are 0x2E and 0x0B.
    EXPECT_EQ(static_cast<uint8_t>(bmp[2]) | static_cast<uint8_t>(bmp[3]) << 8, 62 + 2800);
    EXPECT_EQ(bmp.substr(62 + 25, 3), std::string(3, '\0'));
    EXPECT_EQ(bmp.substr(54, 8), std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));
    // This holds only if both the row order and the inversion are undone: the stream runs from the
    // top with black as 1, the bitmap from the bottom with white as 1.
    EXPECT_EQ(bmp.substr(62), original.substr(62));  // same rows, same bits

    std::string again;
    ASSERT_EQ(ConvertBitmapBytes(bmp, false, 0, again).error, 0);
    EXPECT_EQ(again, stream);
}

TEST(Logo, ReadBackShorterThanItsHeadIsRefused) {
    std::string bmp;
    EXPECT_FALSE(LogoReadBackToBitmap("", bmp));
    // The explicit length keeps the zero bytes, which would otherwise end the string. The head
    // announces 200 x 100, which needs 2500 row bytes.
    EXPECT_FALSE(LogoReadBackToBitmap(std::string("\x00\xC8\x00\x64\x00", 5), bmp));  // no rows
    // A width of 65535 needs 8192 bytes a row, so the hundred bytes given are far too few for the
    // announced size.
    EXPECT_FALSE(
        LogoReadBackToBitmap(std::string("\xFF\xFF\xFF\xFF\x00", 5) + std::string(100, 'x'), bmp));
    EXPECT_FALSE(LogoReadBackToBitmap(std::string("\x00\x00\x00\x01\x00", 5), bmp));  // zero width
    // The smallest complete case: 8 x 1 needs exactly one row byte after the five bytes of the
    // head.
    EXPECT_TRUE(LogoReadBackToBitmap(std::string("\x00\x08\x00\x01\x00\x81", 6), bmp));
}

// A logo that came back short from the printer is a reading problem: said so, in Portuguese,
// and no file is written (not "Erro ao gravar arquivo!").
TEST(Logo, IncompleteReadBackIsNotAFileError) {
    // The process id in the name keeps test processes running at the same time off each other's
    // file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("orbidex-logo-" + std::to_string(::getpid()) + ".bmp"))
                                 .string();
    std::string message;
    EXPECT_FALSE(SaveLogoReadBack(path, std::string("\x00\xC8\x00\x64\x00", 5), message));
    EXPECT_EQ(message, kLogoReadBackIncomplete);
    EXPECT_FALSE(std::filesystem::exists(path));
    std::string error;
    EXPECT_FALSE(WriteLogoBitmap(path, "", &error));
    EXPECT_EQ(error, kLogoReadBackIncomplete);
}

class LogoFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("orbidex-logo-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
    RecordingDialogs dialogs_;
    // Declared after dialogs_, so that it is built after and destroyed before the recorder it
    // refers to.
    ScopedDialogs scoped_{dialogs_};
};

TEST_F(LogoFiles, BinStreamCheck) {
    // A command and a length with no pixels behind them are accepted, so a result of 0 says
    // nothing about the rest of the stream.
    ASSERT_TRUE(WriteFileAtomically(dir_ + "/ok.bin", std::string("\x1CM\xD1", 3) + "0077"));
    ASSERT_TRUE(WriteFileAtomically(dir_ + "/promo.bin", std::string("\x1C"
                                                                     "C\xD8",
                                                                     3) +
                                                             "01"));
    ASSERT_TRUE(WriteFileAtomically(dir_ + "/short.bin", std::string("\x1CM", 2)));
    EXPECT_EQ(CheckLogoStream(dir_ + "/ok.bin"), 0);
    EXPECT_TRUE(dialogs_.Messages().empty());
    // A missing file gives the same code 1 as a wrong one but shows no message; the caller has to
    // tell the user.
    EXPECT_EQ(CheckLogoStream(dir_ + "/missing.bin"), 1);
    EXPECT_TRUE(dialogs_.Messages().empty());
    EXPECT_EQ(CheckLogoStream(dir_ + "/promo.bin"), 1);
    EXPECT_EQ(CheckLogoStream(dir_ + "/short.bin"), 1);
    auto shown = dialogs_.Messages();
    // One message each for the promotional and the two-byte file, in the order of the calls.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Erro");
    EXPECT_EQ(shown[0].text, "Arquivo não é de logotipo!");
}

TEST_F(LogoFiles, CheckShowsTheFirstFailedRuleAndConvertWrites) {
    ASSERT_TRUE(WriteFileAtomically(dir_ + "/big.bmp", MakeBmp(Sized(576, 101))));
    EXPECT_EQ(CheckBitmap(dir_ + "/big.bmp", false), 5);
    EXPECT_EQ(CheckBitmap(dir_ + "/none.bmp", false), 1);
    auto shown = dialogs_.Messages();
    ASSERT_EQ(shown.size(), 1u);  // the missing file shows nothing
    EXPECT_EQ(shown[0].icon, DialogIcon::Error);

    ASSERT_TRUE(WriteFileAtomically(dir_ + "/ok.bmp", MakeBmp(Sized(12, 3))));
    int32_t w = 0, h = 0;
    EXPECT_EQ(ConvertBitmap(dir_ + "/ok.bmp", dir_ + "/ok.bin", false, 0, &w, &h), 0);
    // The reported width is that of the bitmap, not the 16 that the stream carries after rounding
    // up to whole bytes.
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(CheckLogoStream(dir_ + "/ok.bin"), 0);
    std::string error;
    // The bitmap is the one that has just converted, so the write into a folder that does not
    // exist is what fails. The size pointers may be null.
    EXPECT_EQ(ConvertBitmap(dir_ + "/ok.bmp", dir_ + "/no/such/dir.bin", false, 0, nullptr, nullptr,
                            &error),
              kLogoWriteError);
    EXPECT_FALSE(error.empty());
}

}  // namespace
