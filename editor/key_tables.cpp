#include "editor/key_tables.h"

#include <array>
#include <cstddef>

#include "editor/drawing_tools.h"
#include "editor/editing_session.h"
#include "editor/status_row.h"
#include "editor/text_tool.h"
#include "graphics/screen.h"
#include "graphics/symbols.h"
#include "platform/keyboard.h"

namespace quorvan {

namespace {

struct CharacterKey {
    uint8_t character;
    void (*action)(State&);
};

// The graphics character table (12 keys).
constexpr CharacterKey kGraphicsCharacterKeys[] = {
    {'s', lineStart},    {'S', lineStart},    // line start
    {'e', lineEnd},      {'E', lineEnd},      // line end
    {'c', circleCentre}, {'C', circleCentre}, // circle centre
    {'r', circleRadius}, {'R', circleRadius}, // circle radius
    {'f', fillAtCursor}, {'F', fillAtCursor}, // fill
    {character::Esc, leaveSession},           // ESC
};

struct ExtendedKey {
    uint8_t scan;
    void (*graphics)(State&); // nullptr: not a key of graphics mode
    void (*text)(State&);     // nullptr: not a key of text mode
};

// The extended-key tables of graphics mode (14 keys) and text mode (14 keys), one column each.
constexpr ExtendedKey kExtendedKeys[] = {
    {scan::F1, nextColour, nextColour},
    {scan::Up, crosshairUp, textOriginUp},
    {scan::Down, crosshairDown, textOriginDown},
    {scan::Left, crosshairLeft, textOriginLeft},
    {scan::Right, crosshairRight, textOriginRight},
    {scan::PgUp, nullptr, nextTextPageKey},
    {scan::PgDn, nullptr, previousTextPageKey},
    {scan::F7, scrollViewUp, scrollViewUp},
    {scan::F8, scrollViewDown, scrollViewDown},
    {scan::F9, scrollViewTop, scrollViewTop},
    {scan::F10, scrollViewBottom, scrollViewBottom},
    {scan::F5, nextRegion, nextRegion},
    {scan::F2, switchMode, switchMode},
    {scan::F4, selectNextSymbol, nullptr},
    {scan::F3, placeSymbolAtCursor, nullptr},
    {scan::F6, undoKey, undoKey},
};

struct TextKey {
    uint8_t character;
    TextKeyAction action;
};

// The text character table (81 keys), in its order: ESC; A to Z; space; backspace; a to z;
// space; backspace; 0 to 9; then the punctuation the plate font has.
constexpr std::array<TextKey, 81> makeTextCharacterTable() {
    std::array<TextKey, 81> t{};
    size_t n = 0;
    auto add = [&](const char* codes) {
        for (const char* p = codes; *p; ++p) {
            const auto code = static_cast<uint8_t>(*p);
            const TextKeyAction action = code == character::Esc         ? TextKeyAction::Leave
                                         : code == character::Backspace ? TextKeyAction::Backspace
                                                                        : TextKeyAction::Type;
            t[n++] = {code, action};
        }
    };
    add("\x1b");
    add("ABCDEFGHIJKLMNOPQRSTUVWXYZ \b");
    add("abcdefghijklmnopqrstuvwxyz \b");
    add("0123456789");
    add("!;:./()+-{}|^&");
    return t;
}
constexpr auto kTextCharacterKeys = makeTextCharacterTable();

} // namespace

void runGraphicsCharacterKey(State& s, uint8_t character) {
    for (const auto& key : kGraphicsCharacterKeys) {
        if (key.character != character) continue;
        key.action(s);
        updatePlateFull(s);
        return;
    }
}

void runExtendedKey(State& s, uint8_t scan) {
    for (const auto& key : kExtendedKeys) {
        if (key.scan != scan) continue;
        void (*action)(State&) = s.editor.editMode == EditMode::Graphics ? key.graphics : key.text;
        if (action == nullptr) return;
        action(s);
        updatePlateFull(s);
        return;
    }
}

std::optional<TextKeyAction> textCharacterAction(uint8_t character) {
    for (const auto& key : kTextCharacterKeys) {
        if (key.character == character) return key.action;
    }
    return std::nullopt;
}

} // namespace quorvan
