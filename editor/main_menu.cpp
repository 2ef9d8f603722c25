#include "editor/main_menu.h"

#include "graphics/lines.h"
#include "graphics/plate_font.h"
#include "graphics/screen.h"
#include "screens/dialog_box.h"

namespace quorvan {

namespace {

// The menu's box: the double frame, its inner rectangle down to row 320.
constexpr auto kMenuBox = doubleFrame(320);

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

constexpr uint8_t kFirstChoiceScan = scan::F1;
constexpr uint8_t kLastChoiceScan = scan::F10;

} // namespace

void drawMainMenu(State& s) {
    drawLineTable(s, kMenuBox);
    drawTextBlock(s, kMenuTitle.data());
    drawTextBlock(s, kMenuKeys.data());
    drawTextBlock(s, kMenuRows.data());
}

void showMainMenu(State& s) {
    setGraphicsMode(s);
    drawMainMenu(s);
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
