#include "graphics/plate_font.h"

#include <array>
#include <cstring>

#include "graphics/pixel_rows.h"
#include "graphics/screen.h"
#include "platform/pixel_bits.h"

namespace quorvan {

void drawGlyphPlain(State& s, uint8_t code, uint16_t x, uint16_t y, uint8_t colour) {
    if (code >= kGlyphCount) return;
    const uint8_t* rows = &glyphTable[code * kGlyphRows];
    for (int r = 0; r < kGlyphRows; ++r)
        for (int k = 0; k < 5; ++k)
            if (rows[r] & (0x80 >> k))
                writePixel(s, static_cast<uint16_t>(x + k), static_cast<uint16_t>(y + r), colour);
}

namespace {
// Each code's seven rows in one word, row 0 in the low byte: one load a glyph.
constexpr std::array<uint64_t, kGlyphCount> kGlyphWords = [] {
    std::array<uint64_t, kGlyphCount> words{};
    for (int code = 0; code < kGlyphCount; ++code)
        for (int r = 0; r < kGlyphRows; ++r) words[code] |= uint64_t{glyphTable[code * kGlyphRows + r]} << (8 * r);
    return words;
}();

} // namespace

void drawGlyph(State& s, uint8_t code, uint16_t x, uint16_t y, uint8_t colour) {
    if (code >= kGlyphCount) return;
    auto& pixels = s.machine.video.pixels;
    const uint32_t at = static_cast<uint32_t>(y) * kScreenWidth + x;
    // A glyph wholly in the picture, with the eight-pixel window of its last row inside the
    // picture too, is inked a row at a time; it sets the same pixels to the same colour as
    // drawGlyphPlain. Near the right or the bottom edge the plain routine clips it.
    if (x + 5 > kScreenWidth || y + kGlyphRows > kVideoRows ||
        at + (kGlyphRows - 1) * kScreenWidth + 8 > pixels.size())
        return drawGlyphPlain(s, code, x, y, colour);
    const uint64_t inks = inkInEveryByte(colour & 0x0F);
    uint8_t* p = pixels.data() + at;
    for (uint64_t rows = kGlyphWords[code]; rows != 0; rows >>= 8, p += kScreenWidth) {
        const uint64_t mask = pixelMask(rows & 0xF8); // five columns
        if (mask == 0) continue;
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        v = (v & ~mask) | (inks & mask);
        std::memcpy(p, &v, sizeof v);
    }
}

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
            drawGlyph(s, *p, x, lineY, colour);
            x = static_cast<uint16_t>(x + kGlyphAdvance);
        }
    }
}

} // namespace quorvan
