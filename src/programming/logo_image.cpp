/*
 * Turns a grey picture into the one-bit dots of a printer logo and packs those dots as a
 * monochrome bitmap. GreyFromRgba composites colour rows over white, FitLogo picks a size within
 * the kind's limits, ScaleGrey resamples to it, and Threshold or Dither sets a bit for each black
 * dot. Scaling is kept apart from the dot step, so one FitPicture result can go through
 * MakeLogoFromFitted again with other options. The functions share no state, and an empty picture
 * passes through as an empty result instead of an error.
 */
#include "programming/logo_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "programming/logo.h"

namespace orbidex {
namespace {

// Rounds a * b / c to the nearest integer, at least 1.
int ScaledSide(int64_t a, int64_t b, int64_t c) {
    // Adding half the divisor before dividing rounds to nearest, and doubling both parts keeps
    // that half whole: 3 * 1 / 2 gives (6 + 2) / 4 = 2. The floor of 1 stops a very thin picture
    // from losing a side altogether.
    return static_cast<int>(std::max<int64_t>(1, (2 * a * b + c) / (2 * c)));
}

struct Tap {
    int index;
    float weight;
};

// For each output index, the source indices it draws from and their weights (summing to 1).
std::vector<std::vector<Tap>> Taps(int from, int to) {
    // Both sizes must be positive. Shrinking 5 dots to 2 has scale 2.5: output 0 takes sources 0
    // and 1 at 0.4 each and source 2 at 0.2, and output 1 takes the other half of source 2.
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
    const double scale = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        auto& t = taps[static_cast<size_t>(i)];
        if (to < from) {
            // Shrinking: each output dot is the average of the source area it covers.
            const double a = i * scale, b = (i + 1) * scale;
            // Rounding can put b slightly above `from` on the last output dot, so the index is
            // bounded separately.
            for (int j = static_cast<int>(a); j < from && j < b; ++j) {
                const double overlap = std::min(b, j + 1.0) - std::max(a, static_cast<double>(j));
                if (overlap > 0) t.push_back({j, static_cast<float>(overlap / scale)});
            }
        } else {
            // Growing (or the same size): linear interpolation between the two nearest dots.
            const double c = (i + 0.5) * scale - 0.5;
            // Dot centres are aligned, so c can fall outside the source. Growing 2 dots to 4,
            // output 0 has c = -0.25, j0 = -1 and f = 0.75; both taps clamp to source 0 and their
            // weights still sum to 1.
            const int j0 = static_cast<int>(std::floor(c));
            const float f = static_cast<float>(c - j0);
            t.push_back({std::clamp(j0, 0, from - 1), 1.0f - f});
            if (f > 0) t.push_back({std::clamp(j0 + 1, 0, from - 1), f});
        }
    }
    return taps;
}

// The float weights sum to 1 only approximately, so a white area can come out slightly off 255;
// rounding absorbs that and the clamp keeps the cast in range.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Only ORs a bit in, so the image must start clear, as Blank leaves it; the coordinates are not
// checked. For x = 10 it sets 0x20 in the row's second byte.
void SetBlack(MonoImage& image, int x, int y) {
    image.bits[static_cast<size_t>(y) * image.BytesPerRow() + static_cast<size_t>(x) / 8] |=
        static_cast<uint8_t>(0x80 >> (x % 8));
}

MonoImage Blank(int width, int height) {
    MonoImage image;
    image.width = width;
    image.height = height;
    image.bits.assign(image.BytesPerRow() * static_cast<size_t>(height), 0);
    return image;
}

}  // namespace

LogoSize MaxLogoSize(LogoKind kind) {
    switch (kind) {
        case LogoKind::Top:
            return {kTopLogoWidth, 100};
        case LogoKind::Promotional:
            return {kTopLogoWidth, 58};
        case LogoKind::Side:
            break;
    }
    return {200, 168};
}

LogoFit FitLogo(LogoKind kind, LogoSize source) {
    const LogoSize max = MaxLogoSize(kind);
    const int64_t w = std::max(1, source.width), h = std::max(1, source.height);
    LogoFit fit;
    // Compares the aspect ratios by cross-multiplying, in 64 bits so that large sides do not
    // overflow. A 1000 x 500 top logo gives 100000 <= 288000, so the picture becomes 200 x 100 on
    // a 576 x 100 canvas.
    if (w * max.height <= h * max.width) {
        // The height limit binds.
        fit.picture = {std::min(max.width, ScaledSide(w, max.height, h)), max.height};
    } else {
        fit.picture = {max.width, std::min(max.height, ScaledSide(h, max.width, w))};
    }
    fit.canvas = fit.picture;
    if (kind != LogoKind::Side) fit.canvas.width = max.width;
    return fit;
}

GreyImage GreyFromRgba(const uint8_t* rgba, int width, int height, size_t stride) {
    GreyImage grey;
    if (width <= 0 || height <= 0 || !rgba) return grey;
    grey.width = width;
    grey.height = height;
    grey.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // The stride is in bytes and may exceed 4 * width, so each row is located from it rather
        // than by running on from the previous one.
        const uint8_t* p = rgba + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            // Rec. 601 luma, then over white paper by the alpha.
            const uint32_t luma = (299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u;
            const uint32_t a = p[3];
            grey.pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>((luma * a + 255u * (255u - a) + 127u) / 255u);
        }
    }
    return grey;
}

GreyImage ScaleGrey(const GreyImage& source, LogoSize size) {
    GreyImage out;
    if (source.width <= 0 || source.height <= 0 || size.width <= 0 || size.height <= 0) return out;
    out.width = size.width;
    out.height = size.height;
    out.pixels.resize(static_cast<size_t>(size.width) * size.height);
    if (size.width == source.width && size.height == source.height) {
        out.pixels = source.pixels;
        return out;
    }
    // The weights depend on one axis only, so each list is built once and reused for all rows or
    // columns.
    const auto across = Taps(source.width, size.width);
    const auto down = Taps(source.height, size.height);
    // Across first: the intermediate is the output's width times the source's height.
    std::vector<float> rows(static_cast<size_t>(size.width) * source.height);
    // The intermediate stays in floats, so rounding to a byte happens once, after both passes.
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* in = source.pixels.data() + static_cast<size_t>(y) * source.width;
        float* row = rows.data() + static_cast<size_t>(y) * size.width;
        for (int x = 0; x < size.width; ++x) {
            float v = 0;
            for (const Tap& t : across[static_cast<size_t>(x)]) v += t.weight * in[t.index];
            row[x] = v;
        }
    }
    for (int y = 0; y < size.height; ++y) {
        uint8_t* row = out.pixels.data() + static_cast<size_t>(y) * size.width;
        for (int x = 0; x < size.width; ++x) {
            float v = 0;
            for (const Tap& t : down[static_cast<size_t>(y)])
                v += t.weight * rows[static_cast<size_t>(t.index) * size.width + x];
            row[x] = ToByte(v);
        }
    }
    return out;
}

// Tries each split t, with greys below t on the black side just as Threshold uses it, and keeps
// the one with the largest variance between the two sides. An empty image has no valid split and
// gets the same 128 as a single grey.
int OtsuThreshold(const GreyImage& image) {
    std::array<double, 256> histogram{};
    for (uint8_t v : image.pixels) histogram[v] += 1;
    const double total = static_cast<double>(image.pixels.size());
    double sumAll = 0;
    for (int i = 0; i < 256; ++i) sumAll += i * histogram[static_cast<size_t>(i)];
    double best = -1, wB = 0, sumB = 0;
    int first = -1, last = -1;
    for (int t = 1; t < 256; ++t) {
        wB += histogram[static_cast<size_t>(t - 1)];
        sumB += (t - 1) * histogram[static_cast<size_t>(t - 1)];
        const double wF = total - wB;
        // A side without dots has no mean, and dividing by its weight would be a division by zero.
        if (wB == 0 || wF == 0) continue;
        const double diff = sumB / wB - (sumAll - sumB) / wF;
        const double between = wB * wF * diff * diff;
        // The tolerance makes splits that differ only by rounding count as ties. With only 0 and
        // 255 present, t = 1 to 255 all tie, and the middle is (1 + 255 + 1) / 2 = 128.
        if (between > best * (1 + 1e-12)) {
            best = between;
            first = last = t;
        } else if (between >= best * (1 - 1e-12)) {
            last = t;
        }
    }
    // One grey level only: nothing to separate.
    if (first < 0) return 128;
    // Where the split is equally good over a range (two pure colours), take its middle.
    return (first + last + 1) / 2;
}

size_t MonoImage::BlackDots() const {
    size_t n = 0;
    // Counts whole bytes, which is right only while the padding bits past the width are clear.
    for (uint8_t b : bits) n += static_cast<size_t>(std::popcount(b));
    return n;
}

MonoImage Threshold(const GreyImage& image, int level) {
    MonoImage mono = Blank(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) < level) SetBlack(mono, x, y);
    return mono;
}

MonoImage Dither(const GreyImage& image, int level) {
    MonoImage mono = Blank(image.width, image.height);
    const size_t w = static_cast<size_t>(std::max(0, image.width));
    // The error carried to this row and the next, with a spare cell on each side.
    std::vector<float> here(w + 2, 0.0f), next(w + 2, 0.0f);
    for (int y = 0; y < image.height; ++y) {
        // After the swap this buffer still holds the errors of the row just finished.
        std::fill(next.begin(), next.end(), 0.0f);
        for (int x = 0; x < image.width; ++x) {
            const size_t c = static_cast<size_t>(x) + 1;
            const float v = image.at(x, y) + here[c];
            const bool black = v < level;
            if (black) SetBlack(mono, x, y);
            const float error = v - (black ? 0.0f : 255.0f);
            // A grey of 100 at level 128 turns black and leaves an error of 100: 43.75 goes right,
            // 18.75 below left, 31.25 below and 6.25 below right. Shares that land in the spare
            // cells are dropped.
            here[c + 1] += error * 7 / 16;
            next[c - 1] += error * 3 / 16;
            next[c] += error * 5 / 16;
            next[c + 1] += error * 1 / 16;
        }
        std::swap(here, next);
    }
    return mono;
}

void Invert(MonoImage& image) {
    const size_t perRow = image.BytesPerRow();
    const int used = image.width % 8;
    // With width 10 the last byte has 2 used bits and the mask is 0xC0; without it, inverting
    // would turn the padding black.
    const uint8_t lastMask = used == 0 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - used));
    for (size_t i = 0; i < image.bits.size(); ++i) {
        image.bits[i] = static_cast<uint8_t>(~image.bits[i]);
        if (i % perRow == perRow - 1) image.bits[i] &= lastMask;
    }
}

GreyImage FitPicture(const GreyImage& source, LogoKind kind) {
    if (source.width <= 0 || source.height <= 0) return {};
    return ScaleGrey(source, FitLogo(kind, {source.width, source.height}).picture);
}

PreparedLogo MakeLogoFromFitted(const GreyImage& picture, const LogoOptions& options) {
    PreparedLogo logo;
    if (picture.width <= 0 || picture.height <= 0) return logo;
    // Any negative threshold means automatic. The resolved level is stored in the result so the
    // caller can show it.
    logo.threshold = options.threshold >= 0 ? std::min(options.threshold, 255)
                     : options.dither       ? 128
                                            : OtsuThreshold(picture);
    MonoImage dots =
        options.dither ? Dither(picture, logo.threshold) : Threshold(picture, logo.threshold);
    // Has to come before the picture is placed on the canvas, or the margins would turn black as
    // well.
    if (options.invert) Invert(dots);
    // Top logos and promotional bitmaps are always as wide as the paper.
    const int canvasWidth =
        options.kind == LogoKind::Side ? picture.width : MaxLogoSize(options.kind).width;
    if (canvasWidth == picture.width) {
        logo.mono = std::move(dots);
        return logo;
    }
    // Centred on white paper; the margins stay white whatever the options.
    logo.mono = Blank(canvasWidth, picture.height);
    // The picture must not be wider than the canvas, which holds for what FitPicture returns for
    // the same kind. An odd remainder goes to the right: 201 dots leave 187 on the left and 188 on
    // the right.
    const int left = (canvasWidth - picture.width) / 2;
    for (int y = 0; y < dots.height; ++y)
        for (int x = 0; x < dots.width; ++x)
            if (dots.Black(x, y)) SetBlack(logo.mono, left + x, y);
    return logo;
}

PreparedLogo MakeLogo(const GreyImage& source, const LogoOptions& options) {
    return MakeLogoFromFitted(FitPicture(source, options.kind), options);
}

std::string MonoToBitmap(const MonoImage& image) {
    std::string bmp;
    if (image.width <= 0 || image.height <= 0 || image.width > 0xFFFF || image.height > 0xFFFF ||
        image.bits.size() < image.BytesPerRow() * static_cast<size_t>(image.height))
        return bmp;
    // The read-back's own form: width and height high byte first, a spare head byte, then the
    // rows from the top with a set bit for black.
    std::string readBack;
    readBack.reserve(5 + image.bits.size());
    // Each side takes two bytes, hence the 0xFFFF limit above; 576 is written as 2, 64.
    readBack += static_cast<char>(image.width >> 8);
    readBack += static_cast<char>(image.width & 0xFF);
    readBack += static_cast<char>(image.height >> 8);
    readBack += static_cast<char>(image.height & 0xFF);
    readBack += '\0';
    readBack.append(reinterpret_cast<const char*>(image.bits.data()), image.bits.size());
    LogoReadBackToBitmap(readBack, bmp);
    return bmp;
}

}  // namespace orbidex
