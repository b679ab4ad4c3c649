#pragma once
// Logo files: the checks of a monochrome Windows bitmap, its conversion into the printer's logo
// command stream (FS M 209, or FS C 216 for a promotional bitmap), the check of a stored ".bin"
// stream, and the logo read back from the printer written as a ".bmp".
#include <cstdint>
#include <string>
#include <string_view>

namespace orbidex {

// 0 when accepted; 1 not a bitmap, 2 bad structure, 3 not 1 bit per pixel, 4 compressed,
// 5 bad top-logo size, 6 bad side-logo size.
struct BitmapCheck {
    int error = 0;
    int32_t width = 0;
    int32_t height = 0;
};

constexpr int kTopLogoWidth = 576;

// Runs the checks on a bitmap file's bytes without converting.
BitmapCheck CheckBitmapBytes(std::string_view bmp, bool promotional);
// The message of an error (empty for 0).
std::string BitmapErrorText(const BitmapCheck& check, bool promotional);

// Checks and converts; `stream` receives the command stream with its check byte.
BitmapCheck ConvertBitmapBytes(std::string_view bmp, bool promotional, int bitmapNumber,
                               std::string& stream);

// check bitmap: shows the message of the first failed rule (title "Erro") and returns the error
// number; a file that cannot be opened gives 1 without a message.
int CheckBitmap(const std::string& fileName, bool promotional);

// convert bitmap: writes the stream to `outputFile`; returns the error number, or 7 when the
// output cannot be written (then `error` holds the system's message). Shows no message.
int ConvertBitmap(const std::string& bitmapFile, const std::string& outputFile, bool promotional,
                  int bitmapNumber, int32_t* width = nullptr, int32_t* height = nullptr,
                  std::string* error = nullptr);
constexpr int kLogoWriteError = 7;

// True when a stored stream starts with FS, 'M', 209.
bool IsLogoStream(std::string_view bytes);
// check logo stream: 1 without a message when the file cannot be opened, 1 with "Arquivo não é
// de logotipo!" when it is not a logo stream, 0 otherwise.
int CheckLogoStream(const std::string& fileName);

// A logo read back from the printer (width and height high byte first, a fifth head byte, then
// the rows from the top) as a monochrome bitmap file. False when the data is shorter than the
// head and rows it announces, or the size is zero.
bool LogoReadBackToBitmap(std::string_view readBack, std::string& bmp);
// Why a logo read back from the printer cannot be saved: a reading problem, not a file one.
constexpr const char* kLogoReadBackIncomplete =
    "Logotipo lido da impressora incompleto: os dados recebidos não formam uma imagem.\r\n"
    "Nada foi gravado; leia o logotipo novamente.";
// write bitmap: converts and writes atomically.
bool WriteLogoBitmap(const std::string& fileName, std::string_view readBack,
                     std::string* error = nullptr);

}  // namespace orbidex
