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

void showOnPaper(VideoMemory& video) {
    for (uint8_t i = 0; i < 16; ++i) video.dac[dacRegisterOf(i)] = kPaperColours[i];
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
