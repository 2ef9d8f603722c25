// The paper palette: white paper, and fifteen inks that read on it (WCAG contrast of 3:1 at
// least against white) and that a reader tells apart (CIEDE2000 distance between any two). The
// night palette: a black background, and fifteen inks of the screen's hues that read on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/video_memory.h"
#include "tools/paper_palette.h"

namespace quorvan {
namespace {

struct Lab {
    double L, a, b;
};

double linear(uint8_t c8) {
    const double c = c8 / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// WCAG 2's relative luminance, and the contrast ratio of two colours.
double luminance(const Rgb6& c) {
    return 0.2126 * linear(scale6to8(c.red)) + 0.7152 * linear(scale6to8(c.green)) + 0.0722 * linear(scale6to8(c.blue));
}
double contrast(const Rgb6& one, const Rgb6& two) {
    const double a = luminance(one), b = luminance(two);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
double contrastOnWhite(const Rgb6& c) { return contrast(c, {63, 63, 63}); }

// sRGB to CIELAB under D65.
Lab labOf(const Rgb6& c) {
    const double r = linear(scale6to8(c.red)), g = linear(scale6to8(c.green)), b = linear(scale6to8(c.blue));
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The hue angle of CIELAB's a and b, 0 to 360 degrees, and the chroma.
double hueOf(const Lab& c) {
    const double h = std::atan2(c.b, c.a) * 180 / std::numbers::pi;
    return h < 0 ? h + 360 : h;
}
double chromaOf(const Lab& c) { return std::hypot(c.a, c.b); }

double degrees(double radians) { return radians * 180 / std::numbers::pi; }
double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// CIEDE2000 as Sharma, Wu and Dalal set it out ("The CIEDE2000 colour-difference formula:
// implementation notes, supplementary test data and mathematical observations", 2005).
double ciede2000(const Lab& one, const Lab& two) {
    const double c1 = std::hypot(one.a, one.b), c2 = std::hypot(two.a, two.b), cMean = (c1 + c2) / 2;
    const double g = 0.5 * (1 - std::sqrt(std::pow(cMean, 7) / (std::pow(cMean, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + g) * one.a, a2 = (1 + g) * two.a;
    const double cp1 = std::hypot(a1, one.b), cp2 = std::hypot(a2, two.b);
    auto hue = [](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        const double h = degrees(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(one.b, a1), h2 = hue(two.b, a2);
    const double dL = two.L - one.L, dC = cp2 - cp1;
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2));
    const double lMean = (one.L + two.L) / 2, cpMean = (cp1 + cp2) / 2;
    double hMean = h1 + h2;
    if (cp1 * cp2 != 0) {
        if (std::abs(h1 - h2) <= 180) hMean = (h1 + h2) / 2;
        else if (h1 + h2 < 360) hMean = (h1 + h2 + 360) / 2;
        else hMean = (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(radians(hMean - 30)) + 0.24 * std::cos(radians(2 * hMean)) +
                     0.32 * std::cos(radians(3 * hMean + 6)) - 0.20 * std::cos(radians(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double rc = 2 * std::sqrt(std::pow(cpMean, 7) / (std::pow(cpMean, 7) + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sc = 1 + 0.045 * cpMean, sh = 1 + 0.015 * cpMean * t;
    const double rt = -std::sin(radians(2 * dTheta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

TEST(PaperPalette, TheFormulaGivesTheDistancesOfItsPublishedTestData) {
    struct Pair {
        Lab one, two;
        double distance;
    };
    const Pair pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},                  // pair 1
        {{50, 0, 0}, {50, -1, 2}, 2.3669},                                    // pair 7
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},                               // pair 17
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644}, // pair 25
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},      // pair 34
    };
    for (const Pair& p : pairs) EXPECT_NEAR(ciede2000(p.one, p.two), p.distance, 5e-5);
}

TEST(PaperPalette, ColourZeroIsWhitePaper) {
    EXPECT_EQ(kPaperColours[0].red, 63);
    EXPECT_EQ(kPaperColours[0].green, 63);
    EXPECT_EQ(kPaperColours[0].blue, 63);
}

TEST(PaperPalette, EveryInkHasAContrastOfThreeToOneOnWhite) {
    for (int ink = 1; ink < 16; ++ink)
        EXPECT_GE(contrastOnWhite(kPaperColours[ink]), 3.0) << "colour " << ink;
}

// The smallest distance between two inks, 16.9, between colours 9 and 11 (light blue and sky
// blue); a distance of 2 is about as much as a reader sees side by side.
TEST(PaperPalette, NoTwoInksAreAlike) {
    double least = 1e9;
    int first = 0, second = 0;
    for (int i = 1; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j) {
            const double d = ciede2000(labOf(kPaperColours[i]), labOf(kPaperColours[j]));
            if (d < least) least = d, first = i, second = j;
        }
    EXPECT_NEAR(least, 16.94, 0.01) << "colours " << first << " and " << second;
    EXPECT_EQ(first, 9);
    EXPECT_EQ(second, 11);
}

TEST(PaperPalette, ThePictureShowsThePaperColoursAndKeepsItsPixels) {
    VideoMemory video;
    resetForMode(video, kGraphicsMode);
    for (uint8_t i = 0; i < 16; ++i) storePixel(video, i, 0, i);
    const auto pixels = video.pixels;
    showOnPaper(video);
    EXPECT_EQ(video.pixels, pixels);
    for (uint8_t i = 0; i < 16; ++i) {
        const Rgb6& c = kPaperColours[i];
        EXPECT_EQ(shownArgb(video, i), 0xFF000000u | uint32_t{scale6to8(c.red)} << 16 |
                                           uint32_t{scale6to8(c.green)} << 8 | scale6to8(c.blue))
            << "colour " << int(i);
    }
}

TEST(PaperPalette, ItsNamesAreScreenAndPaper) {
    Palette p = Palette::Paper;
    EXPECT_TRUE(paletteNamed("screen", p));
    EXPECT_EQ(p, Palette::Screen);
    EXPECT_TRUE(paletteNamed("paper", p));
    EXPECT_EQ(p, Palette::Paper);
    for (const char* wrong : {"", "Paper", "white", "screen "}) EXPECT_FALSE(paletteNamed(wrong, p)) << wrong;
}

// The colours the programs show, by colour index: the mode's default palette through the
// attribute mapping, with the plate palette's five registers (5, 1, 13, 14 and 11) set.
constexpr Rgb6 kScreenColours[16] = {
    {0, 0, 0},   {0, 0, 38},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {10, 13, 0},  {42, 21, 0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {8, 24, 42}, {63, 21, 21}, {12, 9, 9}, {48, 48, 8}, {63, 63, 63},
};

TEST(NightPalette, ColourZeroIsTheScreensBlack) {
    EXPECT_EQ(kNightColours[0].red, 0);
    EXPECT_EQ(kNightColours[0].green, 0);
    EXPECT_EQ(kNightColours[0].blue, 0);
}

// On the screen, 1, 5 and 13 are below 1.6:1 on black, 4 and 8 below 3:1.
TEST(NightPalette, EveryInkHasAContrastOfThreeToOneOnItsBackground) {
    for (int ink : {1, 4, 5, 8, 13}) EXPECT_LT(contrast(kScreenColours[ink], kScreenColours[0]), 3.0) << "colour " << ink;
    for (int ink = 1; ink < 16; ++ink)
        EXPECT_GE(contrast(kNightColours[ink], kNightColours[0]), 3.0) << "colour " << ink;
}

// A chart reads the same at night: each coloured ink within 5 degrees of its screen hue, and
// the greys grey; the inks are the screen's but those too dark on its black and 9, lifted with 1
// to stay apart from it.
TEST(NightPalette, EachInkKeepsItsScreenHue) {
    for (int ink = 1; ink < 16; ++ink) {
        SCOPED_TRACE("colour " + std::to_string(ink));
        const Lab screen = labOf(kScreenColours[ink]), night = labOf(kNightColours[ink]);
        if (chromaOf(screen) < 1) {
            EXPECT_LT(chromaOf(night), 1);
        } else {
            double turn = std::abs(hueOf(night) - hueOf(screen));
            EXPECT_LE(std::min(turn, 360 - turn), 5.0);
        }
        const bool lifted = ink == 1 || ink == 4 || ink == 5 || ink == 8 || ink == 9 || ink == 13;
        const bool same = kNightColours[ink].red == kScreenColours[ink].red &&
                          kNightColours[ink].green == kScreenColours[ink].green &&
                          kNightColours[ink].blue == kScreenColours[ink].blue;
        EXPECT_NE(same, lifted);
        if (lifted) {
            EXPECT_GT(luminance(kNightColours[ink]), luminance(kScreenColours[ink]));
        }
    }
}

// The smallest distance between two inks, 16.7, between colours 4 and 12 (red and light red):
// more than the screen's own smallest, 15.0 between 9 and 11.
TEST(NightPalette, NoTwoInksAreAlike) {
    auto least = [](const auto& colours, int& first, int& second) {
        double d = 1e9;
        for (int i = 1; i < 16; ++i)
            for (int j = i + 1; j < 16; ++j)
                if (const double e = ciede2000(labOf(colours[i]), labOf(colours[j])); e < d) d = e, first = i, second = j;
        return d;
    };
    int first = 0, second = 0;
    EXPECT_NEAR(least(kScreenColours, first, second), 15.01, 0.01);
    EXPECT_EQ(first, 9);
    EXPECT_EQ(second, 11);
    EXPECT_NEAR(least(kNightColours, first, second), 16.74, 0.01);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 12);
}

TEST(NightPalette, ThePictureShowsTheNightColoursAndKeepsItsPixels) {
    VideoMemory video;
    resetForMode(video, kGraphicsMode);
    for (uint8_t i = 0; i < 16; ++i) storePixel(video, i, 0, i);
    const auto pixels = video.pixels;
    showAtNight(video);
    EXPECT_EQ(video.pixels, pixels);
    for (uint8_t i = 0; i < 16; ++i) {
        const Rgb6& c = kNightColours[i];
        EXPECT_EQ(shownArgb(video, i), 0xFF000000u | uint32_t{scale6to8(c.red)} << 16 |
                                           uint32_t{scale6to8(c.green)} << 8 | scale6to8(c.blue))
            << "colour " << int(i);
    }
}

} // namespace
} // namespace quorvan
