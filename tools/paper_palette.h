#pragma once
// The paper palette: pictures of plates for print and for reading on white. Colour 0 becomes
// the white of the paper and each of the 15 inks a colour that reads on it (a contrast of at
// least 3:1 against white, and no two inks alike); the guide shows the table. And the night
// palette of a published set's pages: the screen's black, its inks of each hue lifted where
// they are too dark to read on it.
#include <array>
#include <string>

#include "platform/video_memory.h"

namespace quorvan {

enum class Palette {
    Screen, // the colours the programs show
    Paper,
};

// The sixteen colours on paper, as 6-bit DAC values, colour 0 first.
extern const std::array<Rgb6, 16> kPaperColours;

// Shows the picture in `video` in the paper palette: the DAC registers the sixteen colours
// are shown through get the paper colours. The pixels stay as they are.
void showOnPaper(VideoMemory& video);

// The sixteen colours at night, as 6-bit DAC values, colour 0 first: every ink at least 3:1
// against colour 0, each of the screen's hue.
extern const std::array<Rgb6, 16> kNightColours;

// Shows the picture in `video` in the night palette; the pixels stay as they are.
void showAtNight(VideoMemory& video);

// The colours as 8-bit red, green and blue (v * 255 / 63, as the DAC shows them), colour 0
// first: the palette of a picture's PNG or PDF image in them.
std::array<std::array<uint8_t, 3>, 16> eightBitColours(const std::array<Rgb6, 16>& colours);

// Shows the picture in `palette`: the paper colours, or as the program left it.
inline void showIn(VideoMemory& video, Palette palette) {
    if (palette == Palette::Paper) showOnPaper(video);
}

// "screen" or "paper"; false for any other word.
bool paletteNamed(const std::string& name, Palette& palette);

} // namespace quorvan
