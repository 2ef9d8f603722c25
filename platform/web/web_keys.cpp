#include "platform/web/web_keys.h"

namespace quorvan {

namespace {

struct BrowserName {
    std::string_view key;
    NamedKey named;
};

// KeyboardEvent.key of the keys that are not characters. A keypad with NumLock off gives
// these names too, so its cursor pad needs no rows of its own.
constexpr BrowserName kBrowserNames[] = {
    {"F1", NamedKey::F1}, {"F2", NamedKey::F2}, {"F3", NamedKey::F3}, {"F4", NamedKey::F4},
    {"F5", NamedKey::F5}, {"F6", NamedKey::F6}, {"F7", NamedKey::F7}, {"F8", NamedKey::F8},
    {"F9", NamedKey::F9}, {"F10", NamedKey::F10},
    {"ArrowUp", NamedKey::Up}, {"ArrowDown", NamedKey::Down}, {"ArrowLeft", NamedKey::Left},
    {"ArrowRight", NamedKey::Right}, {"Home", NamedKey::Home}, {"End", NamedKey::End},
    {"PageUp", NamedKey::PgUp}, {"PageDown", NamedKey::PgDn}, {"Insert", NamedKey::Ins},
    {"Delete", NamedKey::Del}, {"Escape", NamedKey::Esc}, {"Enter", NamedKey::Enter},
    {"Backspace", NamedKey::Backspace}, {"Tab", NamedKey::Tab},
};

bool isFunctionKey(NamedKey k) { return k <= NamedKey::F10; }

// "KeyA".."KeyZ": the letter under the key whatever the layout makes of it with Alt.
std::optional<char> letterOfCode(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>(code[3] - 'A' + 'a');
    return std::nullopt;
}

} // namespace

BrowserKey browserKeyDown(std::string_view key, std::string_view code, unsigned modifiers) {
    using namespace browser_modifier;
    const bool shift = modifiers & Shift, ctrl = modifiers & Ctrl, meta = modifiers & Meta;
    const bool altGraph = modifiers & AltGraph;
    // Some systems report AltGr as Ctrl+Alt besides AltGraph.
    const bool alt = (modifiers & Alt) && !altGraph;
    for (const auto& row : kBrowserNames) {
        if (key != row.key) continue;
        if (isFunctionKey(row.named)) {
            if (meta) return {};
            return {BrowserKeyUse::Key, keyPressFor(row.named, functionKeyModifier(shift, ctrl, alt))};
        }
        if (ctrl || meta) return {};
        if (row.named == NamedKey::Enter && alt) return {BrowserKeyUse::FullScreen, {}};
        if (alt) return {};
        return {BrowserKeyUse::Key, keyPressFor(row.named)};
    }
    if (meta || (ctrl && !altGraph)) return {};
    if (alt) {
        if (const auto letter = letterOfCode(code))
            if (const auto press = keyPressForAltLetter(*letter)) return {BrowserKeyUse::Key, *press};
        return {};
    }
    // One printable ASCII character: what the layout typed.
    if (key.size() != 1) return {};
    if (const auto press = keyPressForCharacter(key[0])) return {BrowserKeyUse::Key, *press};
    return {};
}

} // namespace quorvan
