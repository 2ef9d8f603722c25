/*
 * Inks glyphs pixel by pixel over whatever the picture holds, and walks a text block code by code
 * with its position kept in 16 bits.
 */
#include "graphics/plate_font.h"

#include "graphics/screen.h"

namespace quorvan {

void inkGlyph(VideoMemory& video, uint8_t code, uint16_t x, uint16_t y, uint8_t colour) {
    for (int r = 0; r < kGlyphRows; ++r)
        for (int k = 0; k < kGlyphColumns; ++k)
            if (glyphInks(code, r, k)) storePixel(video, static_cast<uint16_t>(x + k), static_cast<uint16_t>(y + r), colour);
}

void drawGlyph(State& s, uint8_t code, uint16_t x, uint16_t y, uint8_t colour) { inkGlyph(s.machine.video, code, x, y, colour); }

// The 0xFF after the five header bytes is the only thing that stops the loop, so a block must have
// one.
void drawTextBlock(State& s, const uint8_t* block) {
    const uint16_t startX = static_cast<uint16_t>(block[0] | block[1] << 8);
    uint16_t lineY = static_cast<uint16_t>(block[2] | block[3] << 8);
    const uint8_t colour = block[4];
    s.shared.drawColour = colour;
    uint16_t x = startX;
    for (const uint8_t* p = block + 5; *p != kTextEnd; ++p) {
        if (*p == kNewLine) {
            x = startX;
            lineY = static_cast<uint16_t>(lineY + kLineStep);
        } else {
            // A code without a glyph, such as 0x7E, inks nothing but still moves x by 6.
            drawGlyph(s, *p, x, lineY, colour);
            x = static_cast<uint16_t>(x + kGlyphAdvance);
        }
    }
}

} // namespace quorvan
