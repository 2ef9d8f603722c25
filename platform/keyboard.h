#pragma once
// The PC keyboard as the BIOS hands it to a program: a character code and a scan code
// per key press. Extended keys (function keys, arrows, ...) have character code 0.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvan {

struct KeyPress {
    uint8_t character = 0;
    uint8_t scan = 0;
    bool operator==(const KeyPress&) const = default;
};

namespace scan {
constexpr uint8_t Esc = 0x01;
constexpr uint8_t Backspace = 0x0E;
constexpr uint8_t Tab = 0x0F;
constexpr uint8_t Enter = 0x1C;
constexpr uint8_t Space = 0x39;
constexpr uint8_t F1 = 0x3B;      // F1..F10: 0x3B..0x44
constexpr uint8_t F2 = 0x3C;
constexpr uint8_t F3 = 0x3D;
constexpr uint8_t F4 = 0x3E;
constexpr uint8_t F5 = 0x3F;
constexpr uint8_t F6 = 0x40;
constexpr uint8_t F7 = 0x41;
constexpr uint8_t F8 = 0x42;
constexpr uint8_t F9 = 0x43;
constexpr uint8_t F10 = 0x44;
constexpr uint8_t ShiftF1 = 0x54; // Shift+F1..F10: 0x54..0x5D
constexpr uint8_t CtrlF1 = 0x5E;  // Ctrl+F1..F10: 0x5E..0x67
constexpr uint8_t AltF1 = 0x68;   // Alt+F1..F10: 0x68..0x71
constexpr uint8_t Home = 0x47;
constexpr uint8_t Up = 0x48;
constexpr uint8_t PgUp = 0x49;
constexpr uint8_t Left = 0x4B;
constexpr uint8_t Right = 0x4D;
constexpr uint8_t End = 0x4F;
constexpr uint8_t Down = 0x50;
constexpr uint8_t PgDn = 0x51;
constexpr uint8_t Ins = 0x52;
constexpr uint8_t Del = 0x53;
} // namespace scan

// Character codes of the keys that type a control character.
namespace character {
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t Enter = 0x0D;
constexpr uint8_t Esc = 0x1B;
} // namespace character

// Modifiers held with a key, as far as the BIOS codes depend on them.
enum class Modifier : uint8_t { None, Shift, Ctrl, Alt };

// The keys that are not plain characters, named as key scripts name them.
enum class NamedKey : uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
    Esc, Enter, Backspace, Tab, Space,
};

// The one modifier that counts for a function key when several are held: the BIOS gives Alt
// precedence over Ctrl, and Ctrl over Shift.
Modifier functionKeyModifier(bool shift, bool ctrl, bool alt);

// The BIOS pair of a named key with a modifier. Shift, Ctrl and Alt change the scan codes of
// the function keys only; the others give the same pair whatever is held.
KeyPress keyPressFor(NamedKey key, Modifier modifier = Modifier::None);

// The BIOS pair of a typed printable ASCII character (0x20..0x7E), with the scan code of the
// key that types it on a US keyboard; nothing for any other code.
std::optional<KeyPress> keyPressForCharacter(char c);

// Ctrl+letter: control code 1..26 with the letter's scan code; Alt+letter: code 0 with the
// letter's scan code. Nothing for a character that is not a letter.
std::optional<KeyPress> keyPressForCtrlLetter(char letter);
std::optional<KeyPress> keyPressForAltLetter(char letter);

// Key names of key scripts ("F1", "Esc", "PgDn", ...), in any case: "esc" and "ESC" are Esc.
std::optional<NamedKey> namedKeyFromName(std::string_view name);

} // namespace quorvan
