#pragma once
// Plate files written byte by byte in the file layout, and the pictures expected of their
// symbols and text, for the session, render, tool and other tests that read plate files.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "graphics/plate_font.h"

namespace quorvan::test {

// A plate file: "KDR", the kind word, then records; the end byte only when asked for.
class PlateBytes {
public:
    explicit PlateBytes(uint16_t kind) : bytes_("KDR") { word(kind); }

    PlateBytes& line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour, uint8_t style = 0) {
        byte(0);
        word(x1), word(y1), word(x2), word(y2);
        byte(colour), byte(style);
        return *this;
    }
    // The clip rectangle in the file's order: right, bottom, left, top.
    PlateBytes& ellipse(uint16_t cx, uint16_t cy, uint16_t rx, uint16_t ry, uint16_t right, uint16_t bottom,
                        uint16_t left, uint16_t top, uint8_t colour) {
        byte(1);
        word(cx), word(cy), word(rx), word(ry), word(right), word(bottom), word(left), word(top);
        byte(colour);
        return *this;
    }
    PlateBytes& symbol(uint16_t x, uint16_t y, uint16_t index, uint8_t colour) {
        byte(2);
        word(x), word(y), word(index);
        byte(colour);
        return *this;
    }
    PlateBytes& fill(uint16_t x, uint16_t y, uint8_t colour) {
        byte(3);
        word(x), word(y);
        byte(colour);
        return *this;
    }
    PlateBytes& text(uint16_t x, uint16_t y, uint16_t page, uint8_t colour, const std::string& chars) {
        byte(4);
        word(x), word(y), word(static_cast<uint16_t>(chars.size())), word(page);
        byte(colour);
        bytes_ += chars;
        return *this;
    }

    std::string withEnd() const { return bytes_ + '\xFF'; }
    const std::string& withoutEnd() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    void byte(uint8_t v) { bytes_ += static_cast<char>(v); }
    void word(uint16_t v) {
        byte(static_cast<uint8_t>(v));
        byte(static_cast<uint8_t>(v >> 8));
    }
    std::string bytes_;
};

// Nine rows of a symbol picture, one word a row, bit 15 the leftmost column.
using SymbolRows = std::array<uint16_t, 9>;

constexpr SymbolRows kEditorSymbol3 = {0x0000, 0x0180, 0x03C0, 0x0660, 0x0DB0, 0x1818, 0x37EC, 0x77EE, 0xFFFF};
constexpr SymbolRows kEditorSymbol4 = {0x0000, 0x0920, 0x0540, 0x0380, 0x1FF0, 0x0380, 0x0540, 0x0920, 0x0000};
constexpr SymbolRows kViewerSymbol3 = {0x0000, 0x0180, 0x03C0, 0x0660, 0x0DB0, 0x1818, 0x37EC, 0x6FF6, 0xFFFF};
constexpr SymbolRows kViewerSymbol4 = {0x1110, 0x0920, 0x0540, 0x0380, 0x3FF8, 0x0380, 0x0540, 0x0920, 0x1110};

inline bool symbolInk(const SymbolRows& rows, int row, int column) { return (rows[row] >> (15 - column)) & 1; }

// Colour index at (x, y) of some picture.
using PixelAt = std::function<uint8_t(int x, int y)>;

// The 16 x 9 cell of a symbol placed at (x, y): its ink in `colour`, the rest `background`.
inline void expectSymbolCell(const PixelAt& at, int x, int y, const SymbolRows& rows, uint8_t colour,
                             uint8_t background = 0) {
    int wrong = 0;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 16; ++c) {
            const uint8_t want = symbolInk(rows, r, c) ? colour : background;
            const uint8_t got = at(x - 8 + c, y - 4 + r);
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "symbol cell pixel (" << x - 8 + c << ", " << y - 4 + r << ") is "
                              << int(got) << ", expected " << int(want);
        }
    EXPECT_EQ(wrong, 0) << "pixels of the symbol cell at (" << x << ", " << y << ") that differ";
}

inline bool glyphInk(uint8_t code, int row, int column) {
    if (code >= kGlyphCount || column > 4) return false;
    return (glyphTable[code * kGlyphRows + row] >> (7 - column)) & 1;
}

// The cells of a line of text from (x, y), 6 pixels a character, 7 rows: the plate font's
// ink in `colour`, every other pixel of the cells `background`.
inline void expectTextCells(const PixelAt& at, int x, int y, const std::string& text, uint8_t colour,
                            uint8_t background = 0) {
    int wrong = 0;
    for (size_t i = 0; i < text.size(); ++i)
        for (int r = 0; r < kGlyphRows; ++r)
            for (int k = 0; k < 6; ++k) {
                const int px = x + 6 * static_cast<int>(i) + k;
                const uint8_t want = glyphInk(static_cast<uint8_t>(text[i]), r, k) ? colour : background;
                const uint8_t got = at(px, y + r);
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << "text '" << text << "' pixel (" << px << ", " << y + r << ") is " << int(got)
                                  << ", expected " << int(want);
            }
    EXPECT_EQ(wrong, 0) << "pixels of the text '" << text << "' at (" << x << ", " << y << ") that differ";
}

// Pixels of a rectangle (inclusive) that are not colour 0.
inline int inkedPixels(const PixelAt& at, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) n += at(x, y) != 0;
    return n;
}

struct PageText {
    uint16_t page;
    uint16_t y;
    uint8_t colour;
    const char* text;
};

// Page 0 text in the route panel, page-tagged text in the page area, each page its own row.
inline const PageText kPageTexts[] = {
    {0, 100, 2, "ROUTE TEXT 0"},
    {1, 547, 3, "PAGE ONE"},
    {3, 556, 4, "PAGE THREE"},
    {5, 565, 5, "PAGE FIVE"},
};

// A plate of `kind` holding the texts above.
inline std::string pagedPlate(uint16_t kind) {
    PlateBytes p(kind);
    for (const auto& t : kPageTexts) p.text(t.page == 0 ? 10 : 4, t.y, t.page, t.colour, t.text);
    return p.withEnd();
}

// How many pixels the text inks in the plate font.
inline int inkOf(const std::string& text) {
    int n = 0;
    for (char c : text)
        for (int row = 0; row < 7; ++row)
            for (int k = 0; k < 5; ++k) n += glyphInk(static_cast<uint8_t>(c), row, k);
    return n;
}

// One random record onto `p`: an ellipse with a clip rectangle of its own (which bounds the
// fills after it), a fill, a solid or dotted line (which goes on from the dot phase of the line
// before), a symbol, or text of page 0 to 3.
inline void addRandomRecord(PlateBytes& p, std::mt19937& random) {
    auto pick = [&](int lo, int hi) { return static_cast<uint16_t>(std::uniform_int_distribution<int>(lo, hi)(random)); };
    const auto colour = static_cast<uint8_t>(pick(1, 14));
    switch (pick(0, 5)) {
    case 0: p.line(pick(0, 639), pick(0, 750), pick(0, 639), pick(0, 750), colour, static_cast<uint8_t>(pick(0, 1))); break;
    case 1: {
        const uint16_t left = pick(0, 600), top = pick(0, 700);
        p.ellipse(pick(20, 620), pick(30, 720), pick(2, 150), pick(2, 150), pick(left + 1, 639), pick(top + 1, 750), left,
                  top, colour);
        break;
    }
    case 2:
    case 3: p.fill(pick(1, 638), pick(20, 749), colour); break;
    case 4: p.symbol(pick(8, 630), pick(24, 740), pick(0, 23), colour); break;
    default: p.text(pick(0, 600), pick(20, 740), pick(0, 3), colour, "RWY 27"); break;
    }
}

// A plate of a random kind holding 4 to 24 random records.
inline std::string randomPlate(std::mt19937& random) {
    PlateBytes p(static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 2)(random)));
    for (int n = std::uniform_int_distribution<int>(4, 24)(random); n > 0; --n) addRandomRecord(p, random);
    return p.withEnd();
}

} // namespace quorvan::test
