#include "editor/main_menu.h"

#include "editor/band_picture.h"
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

// The menu as drawMainMenu draws it on a blank screen.
constexpr auto kMenuPicture = [] {
    BandPicture<75, 325> p; // the outer frame's rows
    p.lines(kMenuBox);
    p.text(kMenuTitle);
    p.text(kMenuKeys);
    p.text(kMenuRows);
    return p;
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

void drawMainMenuOnBlank(State& s) { kMenuPicture.show(s); }

void clearMainMenu(State& s) { clearRows(s, kMenuPicture.kTop, kMenuPicture.kRows); }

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
