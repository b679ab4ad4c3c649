// Pictures turned into logos, on small synthetic images.
#include "programming/logo_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "programming/logo.h"

using namespace orbidex;

namespace {

GreyImage Grey(int w, int h, const std::function<int(int, int)>& value) {
    GreyImage g;
    g.width = w;
    g.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.pixels.push_back(static_cast<uint8_t>(value(x, y)));
    return g;
}

std::string Dots(const MonoImage& m) {
    std::string s;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) s += m.Black(x, y) ? '#' : '.';
        s += '/';
    }
    return s;
}

// The pixel bytes of a logo stream (top row first), between its head and its check byte.
std::vector<int> StreamPixels(const std::string& stream) {
    std::vector<int> v;
    for (size_t i = 22; i + 3 <= stream.size() - 1; i += 3)
        v.push_back(std::stoi(stream.substr(i, 3)));
    return v;
}

TEST(LogoImage, FitKeepsAspectWithinEachKind) {
    struct Case {
        LogoKind kind;
        LogoSize source;
        LogoSize picture;
        LogoSize canvas;
    } cases[] = {
        {LogoKind::Top, {1152, 200}, {576, 100}, {576, 100}},
        {LogoKind::Top, {1000, 50}, {576, 29}, {576, 29}},    // 28.8 rounds up
        {LogoKind::Top, {100, 100}, {100, 100}, {576, 100}},  // height binds: centred
        {LogoKind::Top, {100000, 1}, {576, 1}, {576, 1}},     // never below one dot
        {LogoKind::Top, {1, 100000}, {1, 100}, {576, 100}},
        {LogoKind::Top, {288, 50}, {576, 100}, {576, 100}},  // small pictures grow
        {LogoKind::Promotional, {576, 58}, {576, 58}, {576, 58}},
        {LogoKind::Promotional, {100, 100}, {58, 58}, {576, 58}},
        {LogoKind::Promotional, {2000, 100}, {576, 29}, {576, 29}},
        {LogoKind::Side, {400, 336}, {200, 168}, {200, 168}},
        {LogoKind::Side, {10, 1000}, {2, 168}, {2, 168}},
        {LogoKind::Side, {1000, 1}, {200, 1}, {200, 1}},
        {LogoKind::Side, {50, 50}, {168, 168}, {168, 168}},
        {LogoKind::Side, {0, 0}, {168, 168}, {168, 168}},  // taken as one dot
    };
    for (const auto& c : cases) {
        LogoFit fit = FitLogo(c.kind, c.source);
        EXPECT_EQ(fit.picture.width, c.picture.width) << c.source.width << "x" << c.source.height;
        EXPECT_EQ(fit.picture.height, c.picture.height) << c.source.width << "x" << c.source.height;
        EXPECT_EQ(fit.canvas.width, c.canvas.width) << c.source.width << "x" << c.source.height;
        EXPECT_EQ(fit.canvas.height, c.canvas.height) << c.source.width << "x" << c.source.height;
    }
}

TEST(LogoImage, GreyFromRgbaPutsTransparencyOnWhitePaper) {
    // Black opaque, black fully transparent, red, half-transparent black; the row has padding.
    const uint8_t rgba[] = {0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 128, 9, 9, 9, 9};
    GreyImage g = GreyFromRgba(rgba, 2, 2, 8 + 2);
    ASSERT_EQ(g.pixels.size(), 4u);
    EXPECT_EQ(g.at(0, 0), 0);
    EXPECT_EQ(g.at(1, 0), 255);
    GreyImage h = GreyFromRgba(rgba, 4, 1, 16);
    EXPECT_EQ(h.at(2, 0), 76);   // red's luma
    EXPECT_EQ(h.at(3, 0), 127);  // half black over white
    EXPECT_TRUE(GreyFromRgba(rgba, 0, 5, 0).pixels.empty());
}

TEST(LogoImage, GradientThresholdSplitsAtTheLevel) {
    GreyImage gradient = Grey(256, 2, [](int x, int) { return x; });
    for (int level : {0, 1, 100, 128, 255}) {
        MonoImage m = Threshold(gradient, level);
        EXPECT_EQ(m.BlackDots(), static_cast<size_t>(2 * level)) << level;
        if (level > 0) {
            EXPECT_TRUE(m.Black(level - 1, 1));
        }
        EXPECT_FALSE(m.Black(level, 1));
    }
    // A flat histogram splits in its middle.
    int otsu = OtsuThreshold(gradient);
    EXPECT_GE(otsu, 127);
    EXPECT_LE(otsu, 129);
}

TEST(LogoImage, CheckerboardSurvivesThresholdDitherAndHalving) {
    GreyImage checker = Grey(8, 4, [](int x, int y) { return (x + y) % 2 ? 255 : 0; });
    const std::string expected = "#.#.#.#./.#.#.#.#/#.#.#.#./.#.#.#.#/";
    EXPECT_EQ(Dots(Threshold(checker, 128)), expected);
    EXPECT_EQ(Dots(Dither(checker)), expected);  // pure black and white carry no error

    // Cells of 2 x 2 halved: the checkerboard again; single dots halved: an even grey.
    GreyImage big = Grey(16, 8, [](int x, int y) { return (x / 2 + y / 2) % 2 ? 255 : 0; });
    GreyImage halved = ScaleGrey(big, {8, 4});
    EXPECT_EQ(Dots(Threshold(halved, 128)), expected);
    GreyImage fine = ScaleGrey(checker, {4, 2});
    for (uint8_t v : fine.pixels) EXPECT_NEAR(v, 128, 1);
    // Doubled: the original cells come back.
    GreyImage doubled = ScaleGrey(checker, {16, 8});
    EXPECT_EQ(Dots(Threshold(ScaleGrey(doubled, {8, 4}), 128)), expected);
}

TEST(LogoImage, OneDotLineAtEveryWidthRounding) {
    // A side logo 1 to 17 dots wide, and one at the side-logo limit, with only its last dot
    // black: the bitmap passes the logo checks and its stream carries exactly that dot.
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 199, 200}) {
        GreyImage line = Grey(width, 1, [width](int x, int) { return x == width - 1 ? 0 : 255; });
        MonoImage m = Threshold(line, 128);
        ASSERT_EQ(m.BlackDots(), 1u) << width;
        std::string bmp = MonoToBitmap(m);
        ASSERT_EQ(CheckBitmapBytes(bmp, false).error, 0) << width;
        const size_t stride = ((static_cast<size_t>(width) + 7) / 8 + 3) / 4 * 4;
        EXPECT_EQ(bmp.size(), 62 + stride) << width;
        EXPECT_EQ(bmp.substr(54, 8), std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));  // black first
        std::string stream;
        ASSERT_EQ(ConvertBitmapBytes(bmp, false, 0, stream).error, 0);
        std::vector<int> expected((static_cast<size_t>(width) + 7) / 8, 0);
        expected.back() = 0x80 >> ((width - 1) % 8);
        EXPECT_EQ(StreamPixels(stream), expected) << width;

        // All black: every byte full but the last, which keeps only the dots inside the width.
        Invert(m);
        EXPECT_EQ(m.BlackDots(), static_cast<size_t>(width - 1)) << width;
        Invert(m);
        m = Threshold(Grey(width, 1, [](int, int) { return 0; }), 128);
        ASSERT_EQ(ConvertBitmapBytes(MonoToBitmap(m), false, 0, stream).error, 0);
        std::vector<int> full((static_cast<size_t>(width) + 7) / 8, 255);
        if (width % 8) full.back() = 0xFF & (0xFF << (8 - width % 8));
        EXPECT_EQ(StreamPixels(stream), full) << width;
    }
}

TEST(LogoImage, OtsuSeparatesTwoHumps) {
    // Two pure colours: the middle of the range where every split is as good.
    GreyImage pure = Grey(10, 10, [](int x, int) { return x < 3 ? 40 : 200; });
    EXPECT_EQ(OtsuThreshold(pure), 121);
    EXPECT_EQ(Threshold(pure, OtsuThreshold(pure)).BlackDots(), 30u);
    // Two spread humps, unequal in size: the split falls in the valley between them.
    GreyImage humps = Grey(100, 10, [](int x, int y) {
        const int spread = (x * 7 + y * 13) % 31 - 15;
        return x < 30 ? 60 + spread : 190 + spread;
    });
    const int t = OtsuThreshold(humps);
    EXPECT_GT(t, 75);
    EXPECT_LE(t, 175);
    EXPECT_EQ(Threshold(humps, t).BlackDots(), 300u);
    // One grey only: nothing to split, the neutral level.
    EXPECT_EQ(OtsuThreshold(Grey(4, 4, [](int, int) { return 90; })), 128);
}

TEST(LogoImage, DitheringKeepsTheMeanDensity) {
    for (int grey : {0, 32, 64, 100, 128, 192, 224, 255}) {
        MonoImage m = Dither(Grey(64, 64, [grey](int, int) { return grey; }));
        const double share = static_cast<double>(m.BlackDots()) / (64 * 64);
        EXPECT_NEAR(share, 1.0 - grey / 255.0, 0.02) << grey;
    }
    // A gradient dithers darker on its dark side, about half black overall.
    MonoImage g = Dither(Grey(256, 32, [](int x, int) { return x; }));
    EXPECT_NEAR(static_cast<double>(g.BlackDots()) / (256 * 32), 0.5, 0.02);
    size_t leftBlack = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) leftBlack += g.Black(x, y);
    EXPECT_GT(leftBlack, 64u * 32 * 3 / 4);
}

TEST(LogoImage, InvertFlipsDotsButNotThePadding) {
    MonoImage m = Threshold(Grey(12, 2, [](int x, int y) { return x == y ? 0 : 255; }), 128);
    Invert(m);
    EXPECT_EQ(m.BlackDots(), 22u);
    EXPECT_EQ(m.bits, (std::vector<uint8_t>{0x7F, 0xF0, 0xBF, 0xF0}));
    Invert(m);
    EXPECT_EQ(Dots(m), "#.........../.#........../");
}

TEST(LogoImage, PrepareCentresANarrowPictureOnWhitePaper) {
    // A black square on a top logo: 100 x 100 in the middle of 576, margins white even inverted.
    GreyImage square = Grey(50, 50, [](int, int) { return 0; });
    PreparedLogo logo = MakeLogo(square, {LogoKind::Top, -1, false, false});
    ASSERT_EQ(logo.mono.width, 576);
    ASSERT_EQ(logo.mono.height, 100);
    EXPECT_EQ(logo.mono.BlackDots(), 100u * 100);
    EXPECT_TRUE(logo.mono.Black(238, 0));
    EXPECT_TRUE(logo.mono.Black(337, 99));
    EXPECT_FALSE(logo.mono.Black(237, 50));
    EXPECT_FALSE(logo.mono.Black(338, 50));
    PreparedLogo inverted = MakeLogo(square, {LogoKind::Top, -1, false, true});
    EXPECT_EQ(inverted.mono.BlackDots(), 0u);

    // A manual level is used as given; automatic dithering works around the neutral level.
    GreyImage flat = Grey(576, 10, [](int, int) { return 100; });
    EXPECT_EQ(MakeLogo(flat, {LogoKind::Top, 101, false, false}).mono.BlackDots(), 5760u);
    EXPECT_EQ(MakeLogo(flat, {LogoKind::Top, 100, false, false}).mono.BlackDots(), 0u);
    EXPECT_EQ(MakeLogo(flat, {LogoKind::Top, -1, true, false}).threshold, 128);

    // Each kind's result passes that kind's checks.
    GreyImage photo = Grey(640, 480, [](int x, int y) { return (x * y) % 256; });
    for (LogoKind kind : {LogoKind::Top, LogoKind::Side, LogoKind::Promotional}) {
        const bool promo = kind == LogoKind::Promotional;
        std::string bmp = MonoToBitmap(MakeLogo(photo, {kind, -1, true, false}).mono);
        EXPECT_EQ(CheckBitmapBytes(bmp, promo).error, 0);
    }
    EXPECT_TRUE(MakeLogo(GreyImage{}, {}).mono.bits.empty());
    EXPECT_TRUE(MonoToBitmap(MonoImage{}).empty());
}

}  // namespace
