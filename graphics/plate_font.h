#pragma once
// The 5 x 7 plate font: glyphs, one glyph at a time, and fixed multi-line text blocks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "graphics/plate_font_glyphs.h"
#include "state/state.h"

namespace quorvan {

constexpr uint16_t kGlyphAdvance = 6;
constexpr uint16_t kLineStep = 9;
constexpr uint8_t kNewLine = 0x0D;
constexpr uint8_t kTextEnd = 0xFF;

// Inks the set pixels of the code's glyph, its top left at (x, y); codes 0x7E and up draw
// nothing. inkGlyph does it in any picture, drawGlyph in the program's.
void inkGlyph(VideoMemory& video, uint8_t code, uint16_t x, uint16_t y, uint8_t colour);
void drawGlyph(State& s, uint8_t code, uint16_t x, uint16_t y, uint8_t colour);

// A text block: x, y (16 bits each, little-endian), colour, codes, 0x0D new line, 0xFF end.
// Leaves drawColour at the block's colour.
void drawTextBlock(State& s, const uint8_t* block);

// Builds a text block at compile time from a string in which '\r' is a new line.
template <size_t N>
constexpr std::array<uint8_t, N + 5> makeTextBlock(uint16_t x, uint16_t y, uint8_t colour,
                                                   const char (&text)[N]) {
    std::array<uint8_t, N + 5> block{};
    block[0] = static_cast<uint8_t>(x);
    block[1] = static_cast<uint8_t>(x >> 8);
    block[2] = static_cast<uint8_t>(y);
    block[3] = static_cast<uint8_t>(y >> 8);
    block[4] = colour;
    for (size_t i = 0; i + 1 < N; ++i) block[5 + i] = static_cast<uint8_t>(text[i]);
    block[N + 4] = kTextEnd;
    return block;
}

} // namespace quorvan
