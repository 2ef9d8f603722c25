/*
 * Gives the pair of character code and scan code that a PC BIOS reports for a key, found by name,
 * by character, or by letter with Ctrl or Alt. Two constant tables carry the data, one for named
 * keys and one for printable characters. Nothing here keeps state between calls.
 */
#include "platform/keyboard.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quorvan {

namespace {

// Rows must stand in the order of NamedKey's values, because keyPressFor uses the value as the
// index; a row out of place would give another key's codes.
struct NamedKeyRow {
    const char* name;
    NamedKey key;
    KeyPress press;
};

// Name in key scripts, key, and its BIOS pair without modifiers.
constexpr NamedKeyRow kNamedKeys[] = {
    {"F1", NamedKey::F1, {0, 0x3B}},
    {"F2", NamedKey::F2, {0, 0x3C}},
    {"F3", NamedKey::F3, {0, 0x3D}},
    {"F4", NamedKey::F4, {0, 0x3E}},
    {"F5", NamedKey::F5, {0, 0x3F}},
    {"F6", NamedKey::F6, {0, 0x40}},
    {"F7", NamedKey::F7, {0, 0x41}},
    {"F8", NamedKey::F8, {0, 0x42}},
    {"F9", NamedKey::F9, {0, 0x43}},
    {"F10", NamedKey::F10, {0, 0x44}},
    {"Up", NamedKey::Up, {0, scan::Up}},
    {"Down", NamedKey::Down, {0, scan::Down}},
    {"Left", NamedKey::Left, {0, scan::Left}},
    {"Right", NamedKey::Right, {0, scan::Right}},
    {"Home", NamedKey::Home, {0, scan::Home}},
    {"End", NamedKey::End, {0, scan::End}},
    {"PgUp", NamedKey::PgUp, {0, scan::PgUp}},
    {"PgDn", NamedKey::PgDn, {0, scan::PgDn}},
    {"Ins", NamedKey::Ins, {0, scan::Ins}},
    {"Del", NamedKey::Del, {0, scan::Del}},
    {"Esc", NamedKey::Esc, {0x1B, scan::Esc}},
    {"Enter", NamedKey::Enter, {0x0D, scan::Enter}},
    {"Backspace", NamedKey::Backspace, {0x08, scan::Backspace}},
    {"Tab", NamedKey::Tab, {0x09, scan::Tab}},
    {"Space", NamedKey::Space, {0x20, scan::Space}},
};

// Scan codes of the US keyboard, by unshifted and shifted character, for 0x20..0x7E.
constexpr std::array<uint8_t, 95> makeCharacterScanTable() {
    std::array<uint8_t, 95> t{};
    // Keys side by side have consecutive scan codes, so a row needs only its first: e is third in
    // the row from 0x10 and gets 0x12, as does E. Both strings must be equally long.
    auto set = [&t](const char* keys, const char* shifted, uint8_t first) {
        for (int i = 0; keys[i]; ++i) {
            t[keys[i] - 0x20] = static_cast<uint8_t>(first + i);
            t[shifted[i] - 0x20] = static_cast<uint8_t>(first + i);
        }
    };
    set("1234567890-=", "!@#$%^&*()_+", 0x02);
    set("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
    set("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
    set("\\", "|", 0x2B);
    set("zxcvbnm,./", "ZXCVBNM<>?", 0x2C);
    t[0] = scan::Space;
    return t;
}
constexpr auto kCharacterScan = makeCharacterScanTable();

// Holds as long as F1 to F10 are the first values of NamedKey.
bool isFunctionKey(NamedKey key) { return key <= NamedKey::F10; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

Modifier functionKeyModifier(bool shift, bool ctrl, bool alt) {
    if (alt) return Modifier::Alt;
    if (ctrl) return Modifier::Ctrl;
    if (shift) return Modifier::Shift;
    return Modifier::None;
}

// Only function keys change with the modifier: F3 with Shift has n = 2 and gets ShiftF1 + 2, while
// Up with Shift stays plain Up.
KeyPress keyPressFor(NamedKey key, Modifier modifier) {
    KeyPress press = kNamedKeys[static_cast<int>(key)].press;
    if (isFunctionKey(key)) {
        const uint8_t n = static_cast<uint8_t>(key);
        switch (modifier) {
        case Modifier::Shift: press.scan = static_cast<uint8_t>(scan::ShiftF1 + n); break;
        case Modifier::Ctrl: press.scan = static_cast<uint8_t>(scan::CtrlF1 + n); break;
        case Modifier::Alt: press.scan = static_cast<uint8_t>(scan::AltF1 + n); break;
        case Modifier::None: break;
        }
    }
    return press;
}

std::optional<KeyPress> keyPressForCharacter(char c) {
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    return KeyPress{static_cast<uint8_t>(c), kCharacterScan[c - 0x20]};
}

// Ctrl+C gives 3, the letter's place in the alphabet, with the scan code of c, 0x2E.
std::optional<KeyPress> keyPressForCtrlLetter(char letter) {
    const char l = lower(letter);
    if (l < 'a' || l > 'z') return std::nullopt;
    return KeyPress{static_cast<uint8_t>(l - 'a' + 1), kCharacterScan[l - 0x20]};
}

// The character code is 0, so only the scan code tells the letters apart: Alt+A is 0 and 0x1E.
std::optional<KeyPress> keyPressForAltLetter(char letter) {
    const char l = lower(letter);
    if (l < 'a' || l > 'z') return std::nullopt;
    return KeyPress{0, kCharacterScan[l - 0x20]};
}

std::optional<NamedKey> namedKeyFromName(std::string_view name) {
    auto sameName = [name](std::string_view other) {
        // Sizes are compared first because std::equal reads as many characters of other as name
        // has.
        return name.size() == other.size() &&
               std::equal(name.begin(), name.end(), other.begin(), [](char a, char b) { return lower(a) == lower(b); });
    };
    for (const auto& row : kNamedKeys)
        if (sameName(row.name)) return row.key;
    return std::nullopt;
}

} // namespace quorvan
