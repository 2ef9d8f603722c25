#pragma once
// The title sequence of plate-editor: the title picture decoded onto the screen row by row,
// the sky faded to night, one key, and the screen cleared again.
#include <cstddef>
#include <cstdint>

#include "state/state.h"

namespace quorvan {

// Records the video mode in force into savedVideoMode, shows the title until a key is pressed
// and leaves graphics mode 0x12 set with a clear screen and the default palette.
void showTitlePicture(State& s);

// The header values of a picture in the title's layout, and the decoder's initial state.
void readTitleHeader(TitleCells& t, const uint8_t* picture, size_t size);

// Decodes the code stream onto the screen, a row at a time from row 0 down, and stops with the
// code that completes the picture's last row.
void decodeTitlePicture(State& s);
// rowBuffer to screen row pictureRow as writePixel stores it (the low four bits of each pixel),
// then on to the next row.
void flushPictureRow(State& s);

void setTitlePalette(State& s);
// 55 settings of the sky (colour 4) and the edges (colour 11), 54 waits between them.
void fadeTitlePalette(State& s);
// At least 2 timer ticks.
void waitTicks(State& s);

} // namespace quorvan
