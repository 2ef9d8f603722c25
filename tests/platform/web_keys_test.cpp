/*
 * Checks how browserKeyDown turns a browser event's key, code and modifier bits into a use and,
 * when that use is Key, a BIOS pair of character and scan code. The table feeds one parameterised
 * test, so a failing row shows up under its own name. Two plain tests follow it: one for
 * Alt+Enter, which has a use of its own, and one that holds named keys against keyPressFor, the
 * table shared with the other key code.
 */
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

namespace quorvan {
namespace {

using namespace browser_modifier;

struct BrowserKeyCase {
    const char* name;
    const char* key;  // KeyboardEvent.key
    const char* code; // KeyboardEvent.code
    unsigned modifiers;
    BrowserKeyUse use;
    // Compared only when use is Key, so the NotOurs rows can leave it as {}.
    KeyPress expected;
};

constexpr auto Key = BrowserKeyUse::Key;
constexpr auto NotOurs = BrowserKeyUse::NotOurs;

// Neighbouring rows often differ in one input to show which one decides. Numpad8 gives {0, 0x48}
// when key is ArrowUp but {'8', 0x09} when key is 8, so code alone is not enough. With Alt it is
// the other way round: KeyX gives 0x2D even where key holds a two-byte UTF-8 letter. AltGr+q gives
// '@' with 0x03, a pair that goes with the character and not with the key's place.
const BrowserKeyCase kCases[] = {
    {"F1", "F1", "F1", 0, Key, {0, 0x3B}},
    {"F5 (not a reload)", "F5", "F5", 0, Key, {0, 0x3F}},
    {"F6 (not the address bar)", "F6", "F6", 0, Key, {0, 0x40}},
    {"F10 (not a menu)", "F10", "F10", 0, Key, {0, 0x44}},
    {"Shift+F1", "F1", "F1", Shift, Key, {0, 0x54}},
    {"Ctrl+F10", "F10", "F10", Ctrl, Key, {0, 0x67}},
    {"Alt+F2", "F2", "F2", Alt, Key, {0, 0x69}},
    {"Alt+Ctrl+Shift+F2 is Alt", "F2", "F2", Alt | Ctrl | Shift, Key, {0, 0x69}},
    {"F11 stays the browser's", "F11", "F11", 0, NotOurs, {}},
    {"Up", "ArrowUp", "ArrowUp", 0, Key, {0, 0x48}},
    {"Down", "ArrowDown", "ArrowDown", 0, Key, {0, 0x50}},
    {"Left", "ArrowLeft", "ArrowLeft", 0, Key, {0, 0x4B}},
    {"Right", "ArrowRight", "ArrowRight", 0, Key, {0, 0x4D}},
    {"Home", "Home", "Home", 0, Key, {0, 0x47}},
    {"End", "End", "End", 0, Key, {0, 0x4F}},
    {"PgUp", "PageUp", "PageUp", 0, Key, {0, 0x49}},
    {"PgDn", "PageDown", "PageDown", 0, Key, {0, 0x51}},
    {"keypad 8 without NumLock", "ArrowUp", "Numpad8", 0, Key, {0, 0x48}},
    {"keypad 8 with NumLock", "8", "Numpad8", 0, Key, {'8', 0x09}},
    {"Esc", "Escape", "Escape", 0, Key, {0x1B, 0x01}},
    {"Enter", "Enter", "Enter", 0, Key, {0x0D, 0x1C}},
    {"keypad Enter", "Enter", "NumpadEnter", 0, Key, {0x0D, 0x1C}},
    {"Backspace (not back)", "Backspace", "Backspace", 0, Key, {0x08, 0x0E}},
    {"Tab (not the next control)", "Tab", "Tab", 0, Key, {0x09, 0x0F}},
    {"Space", " ", "Space", 0, Key, {0x20, 0x39}},
    {"a", "a", "KeyA", 0, Key, {'a', 0x1E}},
    {"Shift+a", "A", "KeyA", Shift, Key, {'A', 0x1E}},
    {"semicolon", ";", "Semicolon", 0, Key, {';', 0x27}},
    {"Alt+x types nothing", "x", "KeyX", Alt, Key, {0, 0x2D}},
    {"Alt+x on a layout where it types another letter", "\xC3\xB8", "KeyX", Alt, Key, {0, 0x2D}},
    {"Alt+1 is left alone", "1", "Digit1", Alt, NotOurs, {}},
    {"AltGr+q types @ (German layout)", "@", "KeyQ", AltGraph, Key, {'@', 0x03}},
    {"AltGr reported as Ctrl+Alt too", "{", "Digit7", AltGraph | Ctrl | Alt, Key, {'{', 0x1A}},
    {"Ctrl+R stays a reload", "r", "KeyR", Ctrl, NotOurs, {}},
    {"Ctrl+Home stays the browser's", "Home", "Home", Ctrl, NotOurs, {}},
    {"Meta+a stays the system's", "a", "KeyA", Meta, NotOurs, {}},
    {"a character beyond ASCII", "\xC3\xA9", "Digit2", 0, NotOurs, {}},
    {"a dead key", "Dead", "BracketLeft", 0, NotOurs, {}},
    {"Shift alone", "Shift", "ShiftLeft", Shift, NotOurs, {}},
};

class BrowserKeyTest : public ::testing::TestWithParam<BrowserKeyCase> {};

TEST_P(BrowserKeyTest, GivesTheBiosPair) {
    const BrowserKeyCase& c = GetParam();
    const BrowserKey k = browserKeyDown(c.key, c.code, c.modifiers);
    EXPECT_EQ(k.use, c.use);
    if (c.use == Key) {
        EXPECT_EQ(k.press.character, c.expected.character);
        EXPECT_EQ(k.press.scan, c.expected.scan);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, BrowserKeyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "Shift+F1" becomes "Shift_F1". Names must still differ afterwards:
                             // "Alt+x" and "Alt x" would clash.
                             std::string n;
                             // The cast matters because isalnum is undefined for a negative char.
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(BrowserKey, AltEnterIsTheFullScreenKey) {
    EXPECT_EQ(browserKeyDown("Enter", "Enter", Alt).use, BrowserKeyUse::FullScreen);
}

TEST(BrowserKey, TakesTheSamePairsAsTheKeyTable) {
    // Every named key's BIOS pair is the shared table's.
    EXPECT_EQ(browserKeyDown("F7", "F7", 0).press, keyPressFor(NamedKey::F7));
    // Delete and Insert have no row in kCases, so these lines alone cover them here.
    EXPECT_EQ(browserKeyDown("Delete", "Delete", 0).press, keyPressFor(NamedKey::Del));
    EXPECT_EQ(browserKeyDown("Insert", "Insert", 0).press, keyPressFor(NamedKey::Ins));
}

} // namespace
} // namespace quorvan
