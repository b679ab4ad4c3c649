#pragma once
// Any picture turned into a printer logo: scaled to the size of its kind, turned to grey, then
// to one bit per dot by a threshold (fixed or Otsu's) or by Floyd-Steinberg dithering, and
// written as the monochrome bitmap the logo read-back writes, so every logo path takes it.
// Plain pixel buffers only; decoding image files is the callers' business.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orbidex {

enum class LogoKind { Top, Side, Promotional };

struct LogoSize {
    int width = 0;
    int height = 0;
};

// The largest picture of each kind: top logo 576 x 100, promotional bitmap 576 x 58 (both
// exactly 576 wide), side logo 200 x 168.
LogoSize MaxLogoSize(LogoKind kind);

// The size a picture of `source` pixels takes as a logo of `kind`, aspect kept: top logos and
// promotional bitmaps are made 576 wide (the picture is fitted within 576 x the kind's height
// limit and centred on a white canvas when the height limit binds); a side logo is fitted within
// 200 x 168. `picture` is the scaled picture itself, `canvas` the logo's size.
struct LogoFit {
    LogoSize canvas;
    LogoSize picture;
};
LogoFit FitLogo(LogoKind kind, LogoSize source);

// 8-bit grey, 0 black to 255 white, rows top-down without padding.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Non-premultiplied RGBA rows (R, G, B, A per pixel) to grey; transparent parts show as white
// paper, as they do on a receipt.
GreyImage GreyFromRgba(const uint8_t* rgba, int width, int height, size_t stride);

// Resamples to `size`: averages the covered area when shrinking, interpolates when growing.
GreyImage ScaleGrey(const GreyImage& source, LogoSize size);

// Otsu's threshold: dots darker than the returned level (grey < level) are black.
int OtsuThreshold(const GreyImage& image);

// One bit per dot, rows top-down, (width + 7) / 8 bytes a row, leftmost dot the highest bit,
// a set bit black; bits past the width are clear.
struct MonoImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;
    size_t BytesPerRow() const { return (static_cast<size_t>(width) + 7) / 8; }
    bool Black(int x, int y) const {
        return bits[static_cast<size_t>(y) * BytesPerRow() + static_cast<size_t>(x) / 8] &
               (0x80 >> (x % 8));
    }
    size_t BlackDots() const;
};

// Black where grey < level.
MonoImage Threshold(const GreyImage& image, int level);
// Floyd-Steinberg error diffusion around `level` (128 is the neutral one).
MonoImage Dither(const GreyImage& image, int level = 128);
void Invert(MonoImage& image);

struct LogoOptions {
    LogoKind kind = LogoKind::Top;
    int threshold = -1;  // 0-255; -1 automatic (Otsu, or 128 with dithering)
    bool dither = false;
    bool invert = false;
};

struct PreparedLogo {
    MonoImage mono;
    int threshold = 0;  // the level used
};

// The whole conversion of a grey picture of any size. An empty source gives an empty logo.
PreparedLogo MakeLogo(const GreyImage& source, const LogoOptions& options);
// The same in two steps, for a screen that redraws as the options change: the picture scaled
// for the kind (the slow part), then the dots of that scaled picture.
GreyImage FitPicture(const GreyImage& source, LogoKind kind);
PreparedLogo MakeLogoFromFitted(const GreyImage& picture, const LogoOptions& options);

// The logo as a monochrome bitmap file: 40-byte info header, black first in the palette, rows
// bottom-up padded to four bytes (the read-back writer's layout). Empty for an empty image.
std::string MonoToBitmap(const MonoImage& image);

}  // namespace orbidex
