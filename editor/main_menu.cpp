#include "editor/main_menu.h"

#include <array>
#include <cstring>

#include "graphics/lines.h"
#include "graphics/plate_font.h"
#include "graphics/screen.h"

namespace quorvan {

namespace {

// The box: an inner and an outer rectangle five pixels apart, and the rule under the title.
constexpr FrameLine kMenuBox[] = {
    {160, 80, 470, 80, 7, 0},    // inner top
    {470, 80, 470, 320, 7, 0},   // inner right
    {470, 320, 160, 320, 7, 0},  // inner bottom
    {160, 320, 160, 80, 7, 0},   // inner left
    {155, 75, 475, 75, 7, 0},    // outer top
    {475, 75, 475, 325, 7, 0},   // outer right
    {475, 325, 155, 325, 7, 0},  // outer bottom
    {155, 325, 155, 75, 7, 0},   // outer left
    {160, 125, 470, 125, 7, 0},  // title rule
};

constexpr auto kMenuTitle = makeTextBlock(225, 100, 10, "QUORVAN MAIN MENU");

// One row every 18 pixels: each line ends with two line breaks.
constexpr auto kMenuKeys = makeTextBlock(210, 140, 10,
    "F1 \r\r"
    "F2 \r\r"
    "F3 \r\r"
    "F4 \r\r"
    "F5 \r\r"
    "F6 \r\r"
    "F7 \r\r"
    "F8 \r\r"
    "F9 \r\r"
    "F10\r\r"
);

// Each row text padded with blanks to 29 characters.
constexpr auto kMenuRows = makeTextBlock(235, 140, 14,
    "-- START A SID or STAR PLATE \r\r"  // F1
    "-- START AN AIRPORT PLATE    \r\r"  // F2
    "-- START AN APPROACH PLATE   \r\r"  // F3
    "-- DISPLAY A PLATE FILE      \r\r"  // F4
    "-- LOAD A PLATE FILE         \r\r"  // F5
    "-- SAVE A PLATE FILE         \r\r"  // F6
    "-- RESERVED                  \r\r"  // F7
    "-- RESERVED                  \r\r"  // F8
    "-- RESERVED                  \r\r"  // F9
    "-- QUIT QUORVAN              \r\r"  // F10
);

// The rows of the menu's box, as drawMainMenu leaves them on a screen every pixel of which is 0:
// worked out by the compiler from the same tables, so that the menu shown at every visit of it
// after its mode set is one copy. The box's lines are solid and run along a row or a column.
constexpr uint16_t kBandTop = 75, kBandRows = 325 - 75 + 1; // the outer frame's rows
using MenuBand = std::array<uint8_t, kBandRows * kScreenWidth>;

constexpr void inkBandPixel(MenuBand& band, int x, int y, uint8_t colour) {
    band[static_cast<size_t>(y - kBandTop) * kScreenWidth + static_cast<size_t>(x)] = colour & 0x0F;
}

constexpr void inkBandLine(MenuBand& band, const FrameLine& l) {
    if (l.style != 0 || (l.x1 != l.x2 && l.y1 != l.y2)) throw "only solid lines along a row or a column";
    const int x0 = l.x1 < l.x2 ? l.x1 : l.x2, x1 = l.x1 < l.x2 ? l.x2 : l.x1;
    const int y0 = l.y1 < l.y2 ? l.y1 : l.y2, y1 = l.y1 < l.y2 ? l.y2 : l.y1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) inkBandPixel(band, x, y, l.colour);
}

// As drawTextBlock inks a block's glyphs: five columns of seven rows each, kGlyphAdvance apart.
template <size_t N>
constexpr void inkBandText(MenuBand& band, const std::array<uint8_t, N>& block) {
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
                    if (glyphTable[code * kGlyphRows + r] & (0x80 >> k)) inkBandPixel(band, x + k, y + r, block[4]);
        x += kGlyphAdvance;
    }
}

constexpr MenuBand kMenuBand = [] {
    MenuBand band{};
    for (const FrameLine& l : kMenuBox) inkBandLine(band, l);
    inkBandText(band, kMenuTitle);
    inkBandText(band, kMenuKeys);
    inkBandText(band, kMenuRows);
    return band;
}();

// A solid line flips the dot phase once at each of its positions.
constexpr uint8_t kMenuBoxPhaseFlip = [] {
    int positions = 0;
    for (const FrameLine& l : kMenuBox)
        positions += (l.x1 < l.x2 ? l.x2 - l.x1 : l.x1 - l.x2) + (l.y1 < l.y2 ? l.y2 - l.y1 : l.y1 - l.y2) + 1;
    return static_cast<uint8_t>(positions & 1);
}();

constexpr uint8_t kFirstChoiceScan = 0x3B; // F1
constexpr uint8_t kLastChoiceScan = 0x44;  // F10

} // namespace

void drawMainMenu(State& s) {
    drawLineTable(s, kMenuBox);
    drawTextBlock(s, kMenuTitle.data());
    drawTextBlock(s, kMenuKeys.data());
    drawTextBlock(s, kMenuRows.data());
}

void drawMainMenuOnBlank(State& s) {
    std::memcpy(s.machine.video.pixels.data() + kBandTop * kScreenWidth, kMenuBand.data(), kMenuBand.size());
    // The cells drawMainMenu leaves: the last line's pen, end and style, the dot phase moved on
    // by every line, the last block's colour.
    const FrameLine& last = kMenuBox[std::size(kMenuBox) - 1];
    s.shared.penX = last.x2;
    s.shared.penY = last.y2;
    s.graphics.lineEndX = last.x2;
    s.graphics.lineEndY = last.y2;
    s.graphics.lineStyle = last.style;
    s.graphics.dotPhase = static_cast<uint8_t>(s.graphics.dotPhase ^ kMenuBoxPhaseFlip);
    s.shared.drawColour = kMenuRows[4];
}

void clearMainMenu(State& s) { clearRows(s, kBandTop, kBandRows); }

void showMainMenu(State& s) {
    setGraphicsMode(s);
    drawMainMenuOnBlank(s); // the mode set has just made every pixel 0
    for (;;) {
        const KeyPress key = s.machine.readKey();
        // Only F1..F10 choose; characters, ESC and ENTER among them, and shifted function
        // keys are ignored.
        if (key.character != 0) continue;
        if (key.scan < kFirstChoiceScan || key.scan > kLastChoiceScan) continue;
        s.editor.menuChoice = static_cast<uint16_t>(key.scan - kFirstChoiceScan);
        return;
    }
}

} // namespace quorvan
