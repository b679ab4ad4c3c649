/*
 * Converts 1-bit BMP files into the command stream that carries a logo or promotional bitmap to
 * the printer, and turns a logo read back from the printer into a BMP again. CheckBitmapBytes must
 * come first on the way out, because ConvertBitmapBytes relies on its limits for the division by
 * the height and for the row reads. The two directions mirror each other in row order and pixel
 * polarity. The file functions wrap these in-memory steps and write nothing unless the conversion
 * succeeded.
 */
#include "programming/logo.h"

#include <cstdio>
#include <cstring>

#include "link/command_table.h"
#include "link/exchange.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"

namespace orbidex {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderEnd = 54;
constexpr size_t kPixelOffset = 62;  // headers and the two-entry palette

// The casts through uint8_t keep bytes above 0x7F from being sign-extended where char is signed.
// Neither this nor U32 tests the length, so the caller must know that the bytes exist.
uint32_t U16(std::string_view b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1]))
                                             << 8;
}

uint32_t U32(std::string_view b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

void PutU16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void PutU32(std::string& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// Three digits per byte value with no terminating zero (7 is "007"), so PutDecimal has to give the
// length itself. The table is built at compile time.
struct DecimalTable {
    char text[256][3];
    constexpr DecimalTable() : text() {
        for (int i = 0; i < 256; ++i) {
            text[i][0] = static_cast<char>('0' + i / 100);
            text[i][1] = static_cast<char>('0' + i / 10 % 10);
            text[i][2] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DecimalTable kDecimal;

void PutDecimal(std::string& out, uint8_t value) {
    out.append(kDecimal.text[value], 3);
}

// Rounds up to whole bytes: width 576 gives 72, 200 gives 25, 10 gives 2.
size_t BytesPerRow(int32_t width) {
    return (static_cast<size_t>(width) + 7) / 8;
}

}  // namespace

// The first failing test decides the code. Width and height are filled in only after the two
// header tests, in time for the messages of errors 5 and 6, which quote them.
BitmapCheck CheckBitmapBytes(std::string_view bmp, bool promotional) {
    BitmapCheck check;
    if (bmp.size() < 2 || bmp[0] != 'B' || bmp[1] != 'M') {
        check.error = 1;
        return check;
    }
    if (bmp.size() < kInfoHeaderEnd || U32(bmp, kFileHeaderSize) != 40) {
        check.error = 2;
        return check;
    }
    // Read as signed, so a negative height, which BMP uses for top-down rows, fails the range
    // tests below; the conversion relies on bottom-up rows.
    check.width = static_cast<int32_t>(U32(bmp, 18));
    check.height = static_cast<int32_t>(U32(bmp, 22));
    if (U16(bmp, 28) != 1) {
        check.error = 3;
        return check;
    }
    if (U32(bmp, 30) != 0) {
        check.error = 4;
        return check;
    }
    // Only the exact top width gets the top limits; any other width must fit the side limits, so
    // 300 x 50 is error 6.
    if (check.width == kTopLogoWidth) {
        int32_t maxHeight = promotional ? 58 : 100;
        if (check.height < 1 || check.height > maxHeight) check.error = 5;
    } else if (check.width < 1 || check.width > 200 || check.height < 1 || check.height > 168) {
        check.error = 6;
    }
    if (check.error) return check;
    // A file too short for its palette and rows would make the conversion read past its end.
    size_t dataLength = bmp.size() < kPixelOffset ? 0 : bmp.size() - kPixelOffset;
    // The height is at least 1 here, so the division is defined. A 200 x 100 bitmap needs 25 bytes
    // per row, at least 2500 after the palette.
    if (dataLength / static_cast<size_t>(check.height) < BytesPerRow(check.width)) check.error = 2;
    return check;
}

// `promotional` must be the value given to the check, or the text quotes the wrong maximum height
// (58 or 100).
std::string BitmapErrorText(const BitmapCheck& check, bool promotional) {
    std::string size =
        "DETECTADO: " + std::to_string(check.width) + " x " + std::to_string(check.height);
    switch (check.error) {
        case 1:
            return "Arquivo não é do tipo BMP!";
        case 2:
            return "Erro na estrutura do arquivo!";
        case 3:
            return "Arquivo não preto & branco!\r\n(profundidade de cor de 1 bit)";
        case 4:
            return "Arquivo não pode ter compressão!";
        case 5:
            return std::string("Tamanho de pixels inválido para logotipo de TOPO!\r\n") +
                   (promotional ? "PERMITIDO: 576 (fixo) x 58(máx).\r\n"
                                : "PERMITIDO: 576 (fixo) x 100 (máx).\r\n") +
                   size;
        case 6:
            return "Tamanho de pixels inválido para logotipo LATERAL!\r\n"
                   "PERMITIDO: 200 (máx) x 168 (máx).\r\n" +
                   size;
        default:
            return "";
    }
}

BitmapCheck ConvertBitmapBytes(std::string_view bmp, bool promotional, int bitmapNumber,
                               std::string& stream) {
    stream.clear();
    BitmapCheck check = CheckBitmapBytes(bmp, promotional);
    if (check.error) return check;

    // Byte 58 is the first colour byte of palette entry 1. At 255 that entry is taken as white, so
    // the bits are flipped to make set bits the dark ones.
    const bool invert = static_cast<uint8_t>(bmp[54 + 4]) == 255;
    const size_t rows = static_cast<size_t>(check.height);
    const size_t bytesPerRow = BytesPerRow(check.width);
    // The stride includes the padding of BMP rows: 200 x 100 with 2800 pixel bytes gives 28, of
    // which only the first 25 are sent.
    const size_t stride = (bmp.size() - kPixelOffset) / rows;
    const int usedBits = check.width % 8;
    // Width 10 uses 2 bits of its last byte: 0xFF << 6 cut to eight bits is 0xC0, and the padded
    // width is 16.
    const uint8_t lastMask = usedBits == 0 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - usedBits));
    const uint32_t paddedWidth = static_cast<uint32_t>(bytesPerRow * 8);

    stream.reserve(16 + rows * bytesPerRow * 3);
    const CommandInfo& head = Command(promotional ? Cmd::PromotionalBitmap : Cmd::Logo);
    stream += static_cast<char>(head.control);
    stream += head.letter;
    stream += static_cast<char>(head.code);
    if (promotional) {
        char number[8];
        // Keeps the field at two digits: 107 becomes "07" and a negative remainder "00".
        std::snprintf(number, sizeof number, "%02d",
                      bitmapNumber % 100 < 0 ? 0 : bitmapNumber % 100);
        stream += number;
    }
    char count[8];
    // Counts bytes before their expansion to three digits, plus the five for width, height and
    // position. The largest case, 576 x 100, gives 7205 and still fits four digits.
    std::snprintf(count, sizeof count, "%04zu", rows * bytesPerRow + 5);
    stream += count;
    // High byte first: 576 goes out as "002" and "064".
    PutDecimal(stream, static_cast<uint8_t>(paddedWidth >> 8));
    PutDecimal(stream, static_cast<uint8_t>(paddedWidth & 0xFF));
    PutDecimal(stream, static_cast<uint8_t>(static_cast<uint32_t>(check.height) >> 8));
    PutDecimal(stream, static_cast<uint8_t>(check.height & 0xFF));
    PutDecimal(stream, check.width == kTopLogoWidth ? 0 : 1);

    // The file stores rows bottom-up; the printer takes them from the top.
    for (size_t r = rows; r-- > 0;) {
        const char* row = bmp.data() + kPixelOffset + r * stride;
        for (size_t i = 0; i < bytesPerRow; ++i) {
            uint8_t b = static_cast<uint8_t>(row[i]);
            if (invert) b = static_cast<uint8_t>(~b);
            // Masking must follow the inversion, which would otherwise turn zero padding bits into
            // dark dots at the right edge.
            if (i + 1 == bytesPerRow) b &= lastMask;
            PutDecimal(stream, b);
        }
    }
    // The XOR covers everything from the control byte on, so it has to be added last.
    uint8_t xorValue = 0;
    for (char c : stream) xorValue ^= static_cast<uint8_t>(c);
    stream += static_cast<char>(xorValue);
    return check;
}

int CheckBitmap(const std::string& fileName, bool promotional) {
    std::string bmp;
    if (!ReadWholeFile(fileName, bmp)) return 1;
    BitmapCheck check = CheckBitmapBytes(bmp, promotional);
    if (check.error) ShowError(BitmapErrorText(check, promotional));
    return check.error;
}

// `width` and `height` are set once the file has been read, even if the bitmap is then refused. In
// that case `error` is not filled; the returned code gives the reason.
int ConvertBitmap(const std::string& bitmapFile, const std::string& outputFile, bool promotional,
                  int bitmapNumber, int32_t* width, int32_t* height, std::string* error) {
    std::string bmp;
    if (!ReadWholeFile(bitmapFile, bmp, error)) return 1;
    std::string stream;
    BitmapCheck check = ConvertBitmapBytes(bmp, promotional, bitmapNumber, stream);
    if (width) *width = check.width;
    if (height) *height = check.height;
    if (check.error) return check.error;
    if (!WriteFileAtomically(outputFile, stream, error)) return kLogoWriteError;
    return 0;
}

// Only Cmd::Logo counts, not Cmd::PromotionalBitmap.
bool IsLogoStream(std::string_view bytes) {
    const CommandInfo* command = FindCommand(bytes);
    return command && command->id == Cmd::Logo;
}

int CheckLogoStream(const std::string& fileName) {
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes)) return 1;
    if (!IsLogoStream(bytes)) {
        ShowError("Arquivo não é de logotipo!");
        return 1;
    }
    return 0;
}

// The read-back starts with width and height, high byte first; the fifth byte is skipped and
// top-down rows follow. `bmp` stays empty on failure.
bool LogoReadBackToBitmap(std::string_view readBack, std::string& bmp) {
    bmp.clear();
    if (readBack.size() < 5) return false;
    const uint32_t width =
        static_cast<uint8_t>(readBack[0]) << 8 | static_cast<uint8_t>(readBack[1]);
    const uint32_t height =
        static_cast<uint8_t>(readBack[2]) << 8 | static_cast<uint8_t>(readBack[3]);
    const size_t bytesPerRow = (width + 7) / 8;
    // For 576 x 100 at least 7205 bytes are needed. The size test above keeps the subtraction from
    // wrapping around.
    if (width == 0 || height == 0 || readBack.size() - 5 < bytesPerRow * height) return false;
    // BMP rows end on a multiple of four bytes: 25 becomes 28, 72 stays.
    const size_t paddedRow = (bytesPerRow + 3) / 4 * 4;
    const uint32_t pixelBytes = static_cast<uint32_t>(paddedRow * height);

    bmp.reserve(kPixelOffset + pixelBytes);
    bmp += "BM";
    PutU32(bmp, pixelBytes + 62);
    PutU32(bmp, 0);
    PutU32(bmp, 62);
    PutU32(bmp, 40);
    PutU32(bmp, width);
    PutU32(bmp, height);
    PutU16(bmp, 1);
    PutU16(bmp, 1);
    PutU32(bmp, 0);
    PutU32(bmp, pixelBytes);
    PutU32(bmp, 3780);
    PutU32(bmp, 3780);
    PutU32(bmp, 0);
    PutU32(bmp, 0);
    // The length is explicit because the palette contains zero bytes. Entry 0 is black and entry 1
    // white, which is why the pixels below are inverted; ConvertBitmapBytes sees 255 at byte 58
    // and flips them back.
    bmp.append("\0\0\0\0\xFF\xFF\xFF\0", 8);
    for (size_t r = height; r-- > 0;) {
        const char* row = readBack.data() + 5 + r * bytesPerRow;
        for (size_t i = 0; i < bytesPerRow; ++i)
            bmp += static_cast<char>(~static_cast<uint8_t>(row[i]));
        // Padding is added after the inversion and stays zero.
        bmp.append(paddedRow - bytesPerRow, '\0');
    }
    return true;
}

// An incomplete read-back returns before the write, so an existing file of that name is left
// alone.
bool WriteLogoBitmap(const std::string& fileName, std::string_view readBack, std::string* error) {
    std::string bmp;
    if (!LogoReadBackToBitmap(readBack, bmp)) {
        if (error) *error = kLogoReadBackIncomplete;
        return false;
    }
    return WriteFileAtomically(fileName, bmp, error);
}

}  // namespace orbidex
