#pragma once
// The data editor's logo actions without the widgets: the chosen file checked and turned into
// the stream the printer takes, and the logo read back written as a bitmap.
#include <string>

namespace orbidex {

// The logo files are a few kilobytes (a top logo stream is about 21 600 bytes); anything far
// larger is the wrong file and is refused before it is read.
constexpr size_t kMaxLogoFileSize = 1u << 20;

struct LogoUpload {
    enum class Kind { Refused, NothingToSend, Send };
    Kind kind = Kind::Refused;
    std::string stream;  // the complete FS M 209 / FS C 216 frame (Kind::Send)
};

// btLogotipoClick's checks of the chosen file: a name containing ".bmp" is checked as a bitmap
// and converted in memory (no temporary file), one containing ".bin" as a stored logo stream;
// any other name goes on but sends nothing. A refused file has had its message shown.
LogoUpload PrepareLogoUpload(const std::string& path, bool promotional, int bitmapNumber);

// btLerLogotipoClick's last step: the read-back written as a bitmap, atomically (an existing
// file of that name stays untouched on failure). False with `message` shown-ready on failure.
bool SaveLogoReadBack(const std::string& path, const std::string& readBack, std::string& message);

// The help texts of "?" (title "LOGOTIPO (.BMP)"); the promotional one has no "TOPO" line.
std::string LogoHelpText(bool promotional);

}  // namespace orbidex
