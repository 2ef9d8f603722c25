#include "tools/paper_palette.h"

namespace quorvan {

// Each ink keeps its hue where it can, darkened until it reads on white; the greys stay grey
// and white, the cursor's colour, becomes black. Contrast against white (WCAG) and the
// smallest CIEDE2000 distance between two inks are checked by the tools' tests.
const std::array<Rgb6, 16> kPaperColours = {{
    {63, 63, 63}, //  0 paper            #ffffff
    {1, 8, 32},   //  1 blue, the frames #042081
    {4, 25, 2},   //  2 green            #106508
    {2, 34, 32},  //  3 cyan             #088981
    {23, 2, 0},   //  4 red              #5d0800
    {39, 36, 6},  //  5 olive            #9d9118
    {32, 21, 0},  //  6 brown            #815500
    {36, 36, 36}, //  7 light grey       #919191
    {21, 21, 21}, //  8 dark grey        #555555
    {24, 22, 63}, //  9 light blue       #6159ff
    {5, 42, 12},  // 10 light green      #14aa30
    {0, 26, 45},  // 11 sky blue         #0069b6
    {54, 12, 16}, // 12 light red        #da3040
    {33, 2, 24},  // 13 dark brown-grey  #850861
    {58, 28, 3},  // 14 yellow           #ea710c
    {0, 0, 0},    // 15 white            #000000
}};

// The screen's colours where they read on its black; where they do not (1, 4, 5, 8 and 13
// fall below 3:1), the same hue made lighter, and 9 lighter too so that it stays apart from
// the lifted 1. Contrast against colour 0 (WCAG) and hue (CIELAB) beside each; the smallest
// CIEDE2000 distance between two inks is 16.7, between 4 and 12 (the screen's own: 15.0).
// The tools' tests check all three.
const std::array<Rgb6, 16> kNightColours = {{
    {0, 0, 0},    //  0 black            #000000
    {14, 14, 63}, //  1 blue, the frames #3838ff  3.2  hue 304 (screen 306)
    {0, 42, 0},   //  2 green            #00aa00  6.7  as on the screen
    {0, 42, 42},  //  3 cyan             #00aaaa  7.3  as on the screen
    {52, 6, 4},   //  4 red              #d21810  3.9  hue 39 (screen 40)
    {24, 30, 0},  //  5 olive            #617900  4.2  hue 114 (screen 116)
    {42, 21, 0},  //  6 brown            #aa5500  4.0  as on the screen
    {42, 42, 42}, //  7 light grey       #aaaaaa  9.0  as on the screen
    {25, 25, 25}, //  8 dark grey        #656565  3.6  grey
    {30, 30, 63}, //  9 light blue       #7979ff  6.0  hue 298 (screen 301)
    {21, 63, 21}, // 10 light green      #55ff55 15.8  as on the screen
    {8, 24, 42},  // 11 sky blue         #2061aa  3.4  as on the screen
    {63, 21, 21}, // 12 light red        #ff5555  6.7  as on the screen
    {33, 22, 22}, // 13 dark brown-grey  #855959  3.6  hue 22 (screen 21)
    {48, 48, 8},  // 14 yellow           #c2c220 11.0  as on the screen
    {63, 63, 63}, // 15 white            #ffffff 21.0  as on the screen
}};

void showAtNight(VideoMemory& video) {
    for (uint8_t i = 0; i < 16; ++i) video.dac[dacRegisterOf(i)] = kNightColours[i];
}

void showOnPaper(VideoMemory& video) {
    for (uint8_t i = 0; i < 16; ++i) video.dac[dacRegisterOf(i)] = kPaperColours[i];
}

std::array<std::array<uint8_t, 3>, 16> eightBitColours(const std::array<Rgb6, 16>& colours) {
    std::array<std::array<uint8_t, 3>, 16> out{};
    for (size_t i = 0; i < 16; ++i) out[i] = {scale6to8(colours[i].red), scale6to8(colours[i].green), scale6to8(colours[i].blue)};
    return out;
}

bool paletteNamed(const std::string& name, Palette& palette) {
    if (name == "screen") {
        palette = Palette::Screen;
        return true;
    }
    if (name == "paper") {
        palette = Palette::Paper;
        return true;
    }
    return false;
}

} // namespace quorvan
