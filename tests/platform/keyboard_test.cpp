// The BIOS (character code, scan code) pairs of the PC keyboard.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quorvan {
namespace {

// Gives failure messages the two codes in hexadecimal, the way the tables below write them. Esc
// reads "got (0x1B, 0x01)", 16 characters and the terminator, which fits the buffer.
std::string describe(const KeyPress& k) {
    char text[32];
    std::snprintf(text, sizeof text, "got (0x%02X, 0x%02X)", k.character, k.scan);
    return text;
}

TEST(BiosKeys, FunctionKeysWithEachModifier) {
    // The order matters: the index of a key is added to the first scan code of a row, so F1 has to
    // be at 0 and F10 at 9.
    const NamedKey functionKeys[] = {NamedKey::F1, NamedKey::F2, NamedKey::F3, NamedKey::F4, NamedKey::F5,
                                     NamedKey::F6, NamedKey::F7, NamedKey::F8, NamedKey::F9, NamedKey::F10};
    struct Row {
        const char* rule;
        Modifier modifier;
        // Scan code of F1 with this modifier. The other nine keys follow it without a gap.
        uint8_t firstScan;
    };
    const Row rows[] = {
        {"F1..F10 0x3B..0x44", Modifier::None, 0x3B},
        {"Shift+F1..F10 0x54..0x5D", Modifier::Shift, 0x54},
        {"Ctrl+F1..F10 0x5E..0x67", Modifier::Ctrl, 0x5E},
        {"Alt+F1..F10 0x68..0x71", Modifier::Alt, 0x68},
    };
    for (const auto& row : rows) {
        for (int n = 0; n < 10; ++n) {
            SCOPED_TRACE(std::string(row.rule) + ": F" + std::to_string(n + 1));
            // Function keys carry no character, so the character code is 0 and the scan code alone
            // tells them apart. Ctrl+F2 is 0x5E + 1 = 0x5F.
            const KeyPress expected{0, static_cast<uint8_t>(row.firstScan + n)};
            EXPECT_EQ(keyPressFor(functionKeys[n], row.modifier), expected)
                << describe(keyPressFor(functionKeys[n], row.modifier));
        }
    }
}

TEST(BiosKeys, NamedKeys) {
    struct Row {
        const char* name;
        NamedKey key;
        KeyPress press;
    };
    // A character code of 0 marks a key that types nothing. Esc, Enter, Backspace, Tab and Space
    // have both codes.
    const Row rows[] = {
        {"Up", NamedKey::Up, {0, 0x48}},
        {"Down", NamedKey::Down, {0, 0x50}},
        {"Left", NamedKey::Left, {0, 0x4B}},
        {"Right", NamedKey::Right, {0, 0x4D}},
        {"Home", NamedKey::Home, {0, 0x47}},
        {"End", NamedKey::End, {0, 0x4F}},
        {"PgUp", NamedKey::PgUp, {0, 0x49}},
        {"PgDn", NamedKey::PgDn, {0, 0x51}},
        {"Ins", NamedKey::Ins, {0, 0x52}},
        {"Del", NamedKey::Del, {0, 0x53}},
        {"Esc", NamedKey::Esc, {0x1B, 0x01}},
        {"Enter", NamedKey::Enter, {0x0D, 0x1C}},
        {"Backspace", NamedKey::Backspace, {0x08, 0x0E}},
        {"Tab", NamedKey::Tab, {0x09, 0x0F}},
        {"Space", NamedKey::Space, {0x20, 0x39}},
        {"F1", NamedKey::F1, {0, 0x3B}},
        {"F10", NamedKey::F10, {0, 0x44}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keyPressFor(row.key), row.press) << describe(keyPressFor(row.key));
        const auto named = namedKeyFromName(row.name);
        // Stops the test before the empty optional would be dereferenced on the next line.
        ASSERT_TRUE(named.has_value()) << "the script name of the key";
        EXPECT_EQ(*named, row.key);
    }
    // Names have to match exactly: F0 and F11 lie just outside F1 to F10, and long forms such as
    // Escape and PageUp are refused although Esc and PgUp are known.
    for (const char* unknown : {"", "F0", "F11", "Escape", "PageUp", "Foo"}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(namedKeyFromName(unknown).has_value());
    }
}

TEST(BiosKeys, PrintableCharactersKeepTheirAsciiCode) {
    struct Row {
        char c;
        uint8_t scan;
    };
    const Row rows[] = {{'s', 0x1F}, {'E', 0x12}, {' ', 0x39}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(1, row.c));
        const auto press = keyPressForCharacter(row.c);
        ASSERT_TRUE(press.has_value());
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(*press, (KeyPress{static_cast<uint8_t>(row.c), row.scan}));
    }
    // These are the 95 printable ASCII codes, both ends included. Each needs a key, since `ch` and
    // the strings of a key script rely on getting a value.
    for (int code = 0x20; code <= 0x7E; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        const auto press = keyPressForCharacter(static_cast<char>(code));
        ASSERT_TRUE(press.has_value());
        EXPECT_EQ(press->character, code);
        EXPECT_NE(press->scan, 0) << "typed by a key of the keyboard";
    }
    // A letter and its capital are the same key.
    for (char c = 'a'; c <= 'z'; ++c) {
        SCOPED_TRACE(std::string(1, c));
        // 'e' and 'E' both have to give scan code 0x12. The case of a letter shows only in the
        // character code.
        EXPECT_EQ(keyPressForCharacter(c)->scan, keyPressForCharacter(static_cast<char>(c - 'a' + 'A'))->scan);
    }
}

TEST(BiosKeys, NonPrintableCharactersGiveNothing) {
    for (int code = 0; code < 256; ++code) {
        // Leaves the control codes, 0x7F and the upper half of the byte range. Where char is
        // signed, codes from 128 up arrive as negative values, and those must be refused too.
        if (code >= 0x20 && code <= 0x7E) continue;
        SCOPED_TRACE("code " + std::to_string(code));
        EXPECT_FALSE(keyPressForCharacter(static_cast<char>(code)).has_value());
    }
}

TEST(BiosKeys, CtrlLetterGivesCodesOneToTwentySix) {
    for (char c = 'a'; c <= 'z'; ++c) {
        // Capital and small letter are tried in turn and must agree: Ctrl+c and Ctrl+C both give
        // character 3.
        for (char letter : {c, static_cast<char>(c - 'a' + 'A')}) {
            SCOPED_TRACE(std::string("Ctrl+") + letter);
            const auto press = keyPressForCtrlLetter(letter);
            ASSERT_TRUE(press.has_value());
            EXPECT_EQ(press->character, c - 'a' + 1);
            EXPECT_EQ(press->scan, keyPressForCharacter(c)->scan) << "the letter's key";
        }
    }
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so they catch a range check that is off
    // by one.
    for (char other : {'0', '@', '[', ' ', ';'}) {
        SCOPED_TRACE(std::string("Ctrl+") + other);
        EXPECT_FALSE(keyPressForCtrlLetter(other).has_value());
    }
}

} // namespace
} // namespace quorvan
