/*
 * Checks the menu in two ways: its picture at single pixels, and its choice of a row from the keys
 * pressed. The keys are queued before showMainMenu is called, and each test that shows the menu
 * queues a plain function key last, since other keys do not end it. The results are then read from
 * editor.menuChoice, the drawing colour and the screen's pixels.
 */
#include "editor/main_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "graphics/screen.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

using test::TestState;

// One expected pixel: rule names it in the failure trace, x and y are screen coordinates and
// colour is a colour index. The F1 row's top is at 140, so F10, nine rows of 18 further down,
// starts at 140 + 162 = 302, and its dash at 143 + 162 = 305.
struct MenuPixel {
    const char* rule;
    int x, y;
    uint8_t colour;
};

// Places of the menu picture worked out by hand from its box table and glyphs.
constexpr MenuPixel kMenuPixels[] = {
    {"inner frame top-left corner", 160, 80, 7},
    {"inner frame top edge", 300, 80, 7},
    {"inner frame right edge", 470, 200, 7},
    {"inner frame bottom edge", 300, 320, 7},
    {"outer frame corner", 155, 75, 7},
    {"outer frame far corner", 475, 325, 7},
    {"between the two frames", 157, 200, 0},
    {"title rule", 300, 125, 7},
    {"title Q: first column of its top row is clear", 225, 100, 0},
    {"title Q: top row columns 1..3", 226, 100, 10},
    {"title Q: tail at row 4 column 2", 227, 104, 10},
    {"key column F of F1, top row", 214, 140, 10},
    {"key column 1 of F1", 218, 140, 10},
    {"row text dash of F1 row", 236, 143, 14},
    {"row text dash, row 3 only", 236, 142, 0},
    {"F10 row is 162 rows lower: F", 210, 302, 10},
    {"F10 row: the 1", 218, 302, 10},
    {"F10 row: the slashed 0 stroke", 224, 304, 10},
    {"QUIT row dash", 236, 305, 14},
    {"nothing outside the box", 100, 100, 0},
};

TEST(MainMenu, DrawsTheBoxAndTextsAtTheirPlaces) {
    TestState t;
    drawMainMenu(t.s());
    for (const auto& p : kMenuPixels) {
        SCOPED_TRACE(p.rule);
        EXPECT_EQ(t.pixel(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
    }
    EXPECT_EQ(t.s().shared.drawColour, 14) << "the row texts leave their colour as the drawing colour";
}

TEST(MainMenu, ShowingItSetsTheModeAndTheDrawnPicture) {
    TestState shown, drawn;
    // The other state starts fresh, so the two pictures match only if showing the menu also clears
    // the nines outside the box.
    for (auto& p : shown.machine.video.pixels) p = 9; // whatever was there before
    shown.machine.setDacRegister(1, 1, 2, 3);
    shown.machine.pushKey(keyPressFor(NamedKey::F1));
    showMainMenu(shown.s());
    drawMainMenu(drawn.s());
    EXPECT_TRUE(shown.machine.video.pixels == drawn.machine.video.pixels);
    EXPECT_EQ(shown.machine.video.dac[1].blue, drawn.machine.video.dac[1].blue) << "the mode set's palette";
    EXPECT_EQ(shown.s().shared.drawColour, 14);
}

TEST(MainMenu, OnlyPlainFunctionKeysChoose) {
    TestState t;
    const KeyPress ignored[] = {
        keyPressFor(NamedKey::Esc),  keyPressFor(NamedKey::Enter), *keyPressForCharacter('a'),
        keyPressFor(NamedKey::Up),   keyPressFor(NamedKey::F1, Modifier::Shift),
        keyPressFor(NamedKey::F10, Modifier::Ctrl), keyPressFor(NamedKey::F2, Modifier::Alt),
        keyPressFor(NamedKey::Home),
    };
    // Each of these must be taken from the queue and dropped. F5 then gives 4, its number less
    // one, and the empty queue shows that none was left behind.
    for (const auto& k : ignored) t.machine.pushKey(k);
    t.machine.pushKey(keyPressFor(NamedKey::F5));
    showMainMenu(t.s());
    EXPECT_EQ(t.s().editor.menuChoice, 4);
    EXPECT_FALSE(t.machine.keyWaiting());
}

TEST(MainMenu, FunctionKeysGiveRowsZeroToNine) {
    for (int n = 0; n < 10; ++n) {
        TestState t;
        // Counts up from F1, which needs the enumerators F1 to F10 to follow each other without a
        // gap.
        t.machine.pushKey(keyPressFor(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + n)));
        showMainMenu(t.s());
        EXPECT_EQ(t.s().editor.menuChoice, n) << "F" << n + 1;
    }
}

} // namespace
} // namespace quorvan
