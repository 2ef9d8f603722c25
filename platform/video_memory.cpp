/*
 * Turns stored colour indices into the ARGB pixels of the shown window. An index passes through
 * the fixed register mapping, then through the DAC, whose 6-bit parts are widened to 8 bits.
 * Nothing converted is kept here, so a changed DAC register or display start takes effect at the
 * next conversion.
 */
#include "platform/video_memory.h"

namespace quorvan {

uint8_t dacRegisterOf(uint8_t colourIndex) {
    colourIndex &= 0x0F;
    if (colourIndex == 6) return 0x14;       // brown, not dark yellow
    if (colourIndex >= 8) return static_cast<uint8_t>(0x38 + colourIndex - 8);
    return colourIndex;
}

namespace {
// The 64 colours of the first 64 DAC registers after the mode set: bits 2, 1, 0 add two
// thirds of red, green, blue, and bits 5, 4, 3 one third.
Rgb6 defaultDacColour(int reg) {
    // Register 0x14 has bits 4 and 2 set: red 42, green 21, blue 0, the brown of index 6.
    auto part = [reg](int high, int low) {
        return static_cast<uint8_t>(((reg >> high) & 1) * 42 + ((reg >> low) & 1) * 21);
    };
    return {part(2, 5), part(1, 4), part(0, 3)};
}
} // namespace

void resetForMode(VideoMemory& video, uint8_t mode) {
    video.pixels.fill(0);
    for (int reg = 0; reg < 256; ++reg) video.dac[reg] = reg < 64 ? defaultDacColour(reg) : Rgb6{};
    video.mode = mode;
    video.displayStart = 0;
    video.textRow = 0;
    video.textColumn = 0;
}

uint32_t shownArgb(const VideoMemory& video, uint8_t colourIndex) {
    const Rgb6& c = video.dac[dacRegisterOf(colourIndex)];
    return 0xFF000000u | static_cast<uint32_t>(scale6to8(c.red)) << 16 |
           static_cast<uint32_t>(scale6to8(c.green)) << 8 | scale6to8(c.blue);
}

void convertShownWindow(const VideoMemory& video, uint32_t* argb) {
    uint32_t colours[16];
    for (uint8_t i = 0; i < 16; ++i) colours[i] = shownArgb(video, i);
    // With a display start of 32000 the window begins at row 400, so its rows from 419 on lie past
    // row 818 and become black.
    const int top = firstShownRow(video);
    for (int row = 0; row < kShownRows; ++row) {
        uint32_t* out = argb + row * kScreenWidth;
        const int y = top + row;
        if (y >= kVideoRows) {
            for (int x = 0; x < kScreenWidth; ++x) out[x] = colours[0] & 0xFF000000u;
            continue;
        }
        const uint8_t* in = video.pixels.data() + y * kScreenWidth;
        for (int x = 0; x < kScreenWidth; ++x) out[x] = colours[in[x]];
    }
}

} // namespace quorvan
