#pragma once
// Reading a picture file for a logo with Qt's image readers: PNG, JPEG, GIF (its first frame),
// BMP of any header, and SVG drawn at the size the logo takes (where Qt Svg is: not on Windows,
// where an SVG is refused with a reason). The conversion itself is core
// (programming/logo_image.h); this is only the decoding, shared by the screen and orbidexctl.
#include <QImage>
#include <QString>
#include <string>

#include "programming/logo_image.h"

namespace orbidex {

// Pictures larger than this are refused before they are decoded.
constexpr int kMaxPictureSide = 16000;
constexpr qint64 kMaxPicturePixels = 40'000'000;
constexpr qint64 kMaxSvgFileSize = 8 * 1024 * 1024;
// A picture file is read whole before it is decoded.
constexpr size_t kMaxPictureFileSize = 256u * 1024 * 1024;

// The picture formats read, for messages.
#ifdef ORBIDEX_SVG
constexpr char kLogoPictureFormats[] = "PNG, JPEG, GIF, BMP ou SVG";
#else
constexpr char kLogoPictureFormats[] = "PNG, JPEG, GIF ou BMP";
#endif

struct LogoPicture {
    QImage image;   // RGBA, straight alpha; null when refused
    QString error;  // why it was refused, in Portuguese
    bool svg = false;
};

// Reads `path` (a regular file; an SVG that uses other files is refused). An SVG has no pixels of
// its own: it is drawn at the size a logo of `kind` takes (its own aspect kept), so read it again
// when the kind changes.
LogoPicture ReadLogoPicture(const QString& path, LogoKind kind);

// The picture in grey, transparency on white.
GreyImage GreyOf(const QImage& image);

// A picture file made into the printer's logo command stream the way "orbidexctl logo" does
// with its defaults (a top logo, the threshold chosen by the picture). Empty when it worked;
// otherwise why not, in Portuguese.
std::string PictureToLogoStream(const std::string& path, std::string& stream);

}  // namespace orbidex
