/*
 * Checks the functions that turn SDL keyboard events into BIOS pairs. A stroke can arrive both as
 * a key-down event and as text input, and the two tables show how the work is divided:
 * keyPressForKeyDown answers for function, cursor and control keys and for letters with Ctrl or
 * Alt, while keyPressForTextInput answers for plain printable characters. Where one gives a pair
 * for a stroke the other is expected to give nothing, so that a stroke counts once. The last tests
 * cover the helpers for the full-screen key, AltGr text and keypad keys.
 */
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorvan {
namespace {

struct KeyDownCase {
    const char* name;
    SDL_Keycode key;
    uint16_t modifiers;
    // Empty when the key-down event gives no press, which is also the answer for keys whose
    // character comes by text input.
    std::optional<KeyPress> expected;
};

constexpr std::optional<KeyPress> kNothing = std::nullopt;

// Alt wins over Ctrl and Ctrl over Shift: F3 with Ctrl and Shift gives 0x60, which is Ctrl+F1's
// 0x5E plus 2. Ctrl with a letter gives the letter's place in the alphabet, so c gives 3 and z
// gives 26, with or without Shift. NumLock changes nothing for F1, but it decides for the keypad:
// 8 is the Up key without it, and with it gives nothing here because the digit comes as text.
const KeyDownCase kKeyDownCases[] = {
    {"F1", SDLK_F1, KMOD_NONE, KeyPress{0, 0x3B}},
    {"F10", SDLK_F10, KMOD_NONE, KeyPress{0, 0x44}},
    {"Shift+F1", SDLK_F1, KMOD_LSHIFT, KeyPress{0, 0x54}},
    {"Shift+F10", SDLK_F10, KMOD_RSHIFT, KeyPress{0, 0x5D}},
    {"Ctrl+F1", SDLK_F1, KMOD_LCTRL, KeyPress{0, 0x5E}},
    {"Ctrl+F10", SDLK_F10, KMOD_RCTRL, KeyPress{0, 0x67}},
    {"Alt+F1", SDLK_F1, KMOD_LALT, KeyPress{0, 0x68}},
    {"Alt+F10", SDLK_F10, KMOD_LALT, KeyPress{0, 0x71}},
    {"Alt+Ctrl+Shift+F2 is Alt", SDLK_F2, KMOD_LALT | KMOD_LCTRL | KMOD_LSHIFT, KeyPress{0, 0x69}},
    {"Ctrl+Shift+F3 is Ctrl", SDLK_F3, KMOD_LCTRL | KMOD_LSHIFT, KeyPress{0, 0x60}},
    {"F1 with NumLock and CapsLock", SDLK_F1, KMOD_NUM | KMOD_CAPS, KeyPress{0, 0x3B}},
    {"F11", SDLK_F11, KMOD_NONE, kNothing},
    {"Up", SDLK_UP, KMOD_NONE, KeyPress{0, 0x48}},
    {"Down", SDLK_DOWN, KMOD_NONE, KeyPress{0, 0x50}},
    {"Left", SDLK_LEFT, KMOD_NONE, KeyPress{0, 0x4B}},
    {"Right", SDLK_RIGHT, KMOD_NONE, KeyPress{0, 0x4D}},
    {"Shift+Up", SDLK_UP, KMOD_LSHIFT, KeyPress{0, 0x48}},
    {"Home", SDLK_HOME, KMOD_NONE, KeyPress{0, 0x47}},
    {"End", SDLK_END, KMOD_NONE, KeyPress{0, 0x4F}},
    {"PgUp", SDLK_PAGEUP, KMOD_NONE, KeyPress{0, 0x49}},
    {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, KeyPress{0, 0x51}},
    {"Ins", SDLK_INSERT, KMOD_NONE, KeyPress{0, 0x52}},
    {"Del", SDLK_DELETE, KMOD_NONE, KeyPress{0, 0x53}},
    {"Esc", SDLK_ESCAPE, KMOD_NONE, KeyPress{0x1B, 0x01}},
    {"Enter", SDLK_RETURN, KMOD_NONE, KeyPress{0x0D, 0x1C}},
    {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, KeyPress{0x0D, 0x1C}},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, KeyPress{0x08, 0x0E}},
    {"Tab", SDLK_TAB, KMOD_NONE, KeyPress{0x09, 0x0F}},
    {"Alt+Enter", SDLK_RETURN, KMOD_LALT, kNothing},
    {"Alt+keypad Enter", SDLK_KP_ENTER, KMOD_RALT, kNothing},
    {"Space", SDLK_SPACE, KMOD_NONE, kNothing},
    {"a", SDLK_a, KMOD_NONE, kNothing},
    {"Shift+a", SDLK_a, KMOD_LSHIFT, kNothing},
    {"1", SDLK_1, KMOD_NONE, kNothing},
    {"Ctrl+a", SDLK_a, KMOD_LCTRL, KeyPress{1, 0x1E}},
    {"Ctrl+c", SDLK_c, KMOD_LCTRL, KeyPress{3, 0x2E}},
    {"Ctrl+z", SDLK_z, KMOD_RCTRL, KeyPress{26, 0x2C}},
    {"Ctrl+Shift+c", SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, KeyPress{3, 0x2E}},
    {"Ctrl+1", SDLK_1, KMOD_LCTRL, kNothing},
    {"Alt+x", SDLK_x, KMOD_LALT, KeyPress{0, 0x2D}},
    {"Alt+q", SDLK_q, KMOD_RALT, KeyPress{0, 0x10}},
    {"Ctrl+Alt+x is Alt", SDLK_x, KMOD_LALT | KMOD_LCTRL, KeyPress{0, 0x2D}},
    {"Super+x", SDLK_x, KMOD_LGUI, kNothing},
    {"keypad 8 with NumLock", SDLK_KP_8, KMOD_NUM, kNothing},
    {"keypad 8 without NumLock", SDLK_KP_8, KMOD_NONE, KeyPress{0, 0x48}},
    {"keypad 2 without NumLock", SDLK_KP_2, KMOD_NONE, KeyPress{0, 0x50}},
    {"keypad 4 without NumLock", SDLK_KP_4, KMOD_NONE, KeyPress{0, 0x4B}},
    {"keypad 6 without NumLock", SDLK_KP_6, KMOD_NONE, KeyPress{0, 0x4D}},
    {"keypad 7 without NumLock", SDLK_KP_7, KMOD_NONE, KeyPress{0, 0x47}},
    {"keypad 1 without NumLock", SDLK_KP_1, KMOD_NONE, KeyPress{0, 0x4F}},
    {"keypad 9 without NumLock", SDLK_KP_9, KMOD_NONE, KeyPress{0, 0x49}},
    {"keypad 3 without NumLock", SDLK_KP_3, KMOD_NONE, KeyPress{0, 0x51}},
    {"keypad 0 without NumLock", SDLK_KP_0, KMOD_NONE, KeyPress{0, 0x52}},
    {"keypad . without NumLock", SDLK_KP_PERIOD, KMOD_NONE, KeyPress{0, 0x53}},
    {"keypad 5 without NumLock", SDLK_KP_5, KMOD_NONE, kNothing},
    {"keypad + ", SDLK_KP_PLUS, KMOD_NONE, kNothing},
    {"keypad *", SDLK_KP_MULTIPLY, KMOD_NUM, kNothing},
};

TEST(SdlKeysTest, KeyDown) {
    for (const auto& c : kKeyDownCases) {
        // The loop goes on after a failed row, so the trace is what tells which row a failure
        // belongs to.
        SCOPED_TRACE(c.name);
        // Two optionals are equal when both are empty or both hold equal pairs, so one check
        // covers rows with and without a press.
        EXPECT_EQ(keyPressForKeyDown(c.key, c.modifiers), c.expected);
    }
}

struct TextCase {
    const char* name;
    const char* text;
    uint16_t modifiers;
    std::optional<KeyPress> expected;
};

// Accepted text is a single byte, with space (0x20) and tilde (0x7E) as the outermost rows; 0x03
// and 0x7F give nothing. The accented letter is two bytes in UTF-8 and the euro sign three, so
// they give nothing, as "ab" does. Ctrl+1 is taken here because its key-down gives nothing,
// whereas Ctrl+c is refused because its key-down has already given {3, 0x2E}.
const TextCase kTextCases[] = {
    {"A", "A", KMOD_LSHIFT, KeyPress{0x41, 0x1E}},
    {"a", "a", KMOD_NONE, KeyPress{0x61, 0x1E}},
    {"space", " ", KMOD_NONE, KeyPress{0x20, 0x39}},
    {"semicolon", ";", KMOD_NONE, KeyPress{0x3B, 0x27}},
    {"tilde", "~", KMOD_LSHIFT, KeyPress{0x7E, 0x29}},
    {"keypad digit", "8", KMOD_NUM, KeyPress{0x38, 0x09}},
    {"AltGr character", "@", KMOD_MODE, KeyPress{0x40, 0x03}},
    {"Ctrl+digit", "1", KMOD_LCTRL, KeyPress{0x31, 0x02}},
    {"e acute", "\xC3\xA9", KMOD_NONE, kNothing},
    {"euro sign", "\xE2\x82\xAC", KMOD_NONE, kNothing},
    {"two characters", "ab", KMOD_NONE, kNothing},
    {"empty", "", KMOD_NONE, kNothing},
    {"control character", "\x03", KMOD_NONE, kNothing},
    {"DEL", "\x7F", KMOD_NONE, kNothing},
    {"while Alt held", "x", KMOD_LALT, kNothing},
    {"while right Alt held", "x", KMOD_RALT, kNothing},
    {"while Super held", "x", KMOD_RGUI, kNothing},
    {"letter while Ctrl held", "c", KMOD_LCTRL, kNothing},
};

TEST(SdlKeysTest, TextInput) {
    for (const auto& c : kTextCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyPressForTextInput(c.text, c.modifiers), c.expected);
    }
    // A null text must be handled like an empty one, without being read.
    EXPECT_EQ(keyPressForTextInput(nullptr, KMOD_NONE), kNothing);
}

TEST(SdlKeysTest, FullScreenToggle) {
    // Either Enter key works with either Alt key. The key-down table expects nothing for these
    // same strokes, so the toggle does not also type an Enter.
    EXPECT_TRUE(isFullScreenToggle(SDLK_RETURN, KMOD_LALT));
    EXPECT_TRUE(isFullScreenToggle(SDLK_KP_ENTER, KMOD_RALT));
    EXPECT_FALSE(isFullScreenToggle(SDLK_RETURN, KMOD_NONE));
    EXPECT_FALSE(isFullScreenToggle(SDLK_RETURN, KMOD_LCTRL));
    EXPECT_FALSE(isFullScreenToggle(SDLK_x, KMOD_LALT));
}

TEST(SdlKeysTest, AltGrText) {
    // The text differs from the key's own character, which is the sign that right Alt acted as
    // AltGr. The euro row shows that this holds even for text that has no BIOS pair.
    EXPECT_TRUE(isAltGrText(SDLK_q, KMOD_RALT, "@"));             // German AltGr+q
    EXPECT_TRUE(isAltGrText(SDLK_7, KMOD_RALT, "{"));             // German AltGr+7
    EXPECT_TRUE(isAltGrText(SDLK_e, KMOD_RALT, "\xE2\x82\xAC")); // German AltGr+e
    // Here the text is just the key's own letter, so right Alt is a plain Alt. The next line shows
    // that a capital made by Shift counts as the same letter.
    EXPECT_FALSE(isAltGrText(SDLK_x, KMOD_RALT, "x"));            // US right Alt+x
    EXPECT_FALSE(isAltGrText(SDLK_x, KMOD_RALT | KMOD_LSHIFT, "X"));
    // Right Alt has to be held without left Alt or Ctrl; the same q and "@" are refused in these
    // rows on account of the modifiers alone.
    EXPECT_FALSE(isAltGrText(SDLK_q, KMOD_LALT, "@"));
    EXPECT_FALSE(isAltGrText(SDLK_q, KMOD_RALT | KMOD_LALT, "@"));
    EXPECT_FALSE(isAltGrText(SDLK_q, KMOD_RALT | KMOD_LCTRL, "@"));
    EXPECT_FALSE(isAltGrText(SDLK_q, KMOD_NONE, "@"));
    EXPECT_FALSE(isAltGrText(SDLK_q, KMOD_RALT, ""));
    EXPECT_FALSE(isAltGrText(SDLK_q, KMOD_RALT, nullptr));
}

TEST(SdlKeysTest, KeypadKeys) {
    EXPECT_TRUE(isKeypadKey(SDLK_KP_0));
    EXPECT_TRUE(isKeypadKey(SDLK_KP_PERIOD));
    EXPECT_TRUE(isKeypadKey(SDLK_KP_MINUS));
    // Keypad Enter is left out: its key-down gives {0x0D, 0x1C} whether or not NumLock is on,
    // unlike the digits.
    EXPECT_FALSE(isKeypadKey(SDLK_KP_ENTER));
    EXPECT_FALSE(isKeypadKey(SDLK_0));
    EXPECT_FALSE(isKeypadKey(SDLK_UP));
}

} // namespace
} // namespace quorvan
