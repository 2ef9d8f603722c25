#pragma once
// Rows of the screen as the line and text routines leave them on a screen every pixel of which
// is 0, worked out by the compiler from the same tables: a box drawn unchanged at every visit
// (the main menu's, the file select's) is then one copy of its rows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/lines.h"
#include "graphics/plate_font.h"
#include "state/state.h"

namespace quorvan {

template <uint16_t Top, uint16_t Bottom>
struct BandPicture {
    static constexpr uint16_t kTop = Top;
    static constexpr uint16_t kRows = Bottom - Top + 1;
    std::array<uint8_t, kRows * kScreenWidth> pixels{};
    // The cells the drawing leaves: the last line's end and style, whether the lines flip the
    // dot phase an odd number of times, the drawing colour of the last line or block.
    uint16_t endX = 0, endY = 0;
    uint8_t style = 0, phaseFlip = 0, colour = 0;

    // Solid lines along a row or a column, as drawLineTable draws them.
    constexpr void lines(const FrameLine* table, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const FrameLine& l = table[i];
            if (l.style != 0 || (l.x1 != l.x2 && l.y1 != l.y2)) throw "only solid lines along a row or a column";
            const int left = l.x1 < l.x2 ? l.x1 : l.x2, right = l.x1 < l.x2 ? l.x2 : l.x1;
            const int top = l.y1 < l.y2 ? l.y1 : l.y2, bottom = l.y1 < l.y2 ? l.y2 : l.y1;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x) ink(x, y, l.colour);
            phaseFlip = static_cast<uint8_t>(phaseFlip ^ ((right - left + bottom - top + 1) & 1));
            endX = l.x2, endY = l.y2, style = l.style, colour = l.colour;
        }
    }
    template <size_t N>
    constexpr void lines(const FrameLine (&table)[N]) {
        lines(table, N);
    }
    // A text block as drawTextBlock draws it: five columns of seven rows a glyph.
    template <size_t N>
    constexpr void text(const std::array<uint8_t, N>& block) {
        const int startX = block[0] | block[1] << 8;
        int x = startX, y = block[2] | block[3] << 8;
        for (size_t i = 5; block[i] != kTextEnd; ++i) {
            const uint8_t code = block[i];
            if (code == kNewLine) {
                x = startX;
                y += kLineStep;
                continue;
            }
            if (code < kGlyphCount)
                for (int r = 0; r < kGlyphRows; ++r)
                    for (int k = 0; k < 5; ++k)
                        if (glyphTable[code * kGlyphRows + r] & (0x80 >> k)) ink(x + k, y + r, block[4]);
            x += kGlyphAdvance;
        }
        colour = block[4];
    }

    // The rows over the screen, whose pixels must all be 0 before, and the cells as the
    // drawing sets them.
    void show(State& s) const {
        std::memcpy(s.machine.video.pixels.data() + kTop * kScreenWidth, pixels.data(), pixels.size());
        s.shared.penX = endX;
        s.shared.penY = endY;
        s.graphics.lineEndX = endX;
        s.graphics.lineEndY = endY;
        s.graphics.lineStyle = style;
        s.graphics.dotPhase = static_cast<uint8_t>(s.graphics.dotPhase ^ phaseFlip);
        s.shared.drawColour = colour;
    }

private:
    constexpr void ink(int x, int y, uint8_t c) {
        pixels[static_cast<size_t>(y - Top) * kScreenWidth + static_cast<size_t>(x)] = c & 0x0F;
    }
};

} // namespace quorvan
