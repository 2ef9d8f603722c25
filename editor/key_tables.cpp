#include "editor/key_tables.h"

#include "editor/drawing_tools.h"
#include "editor/editing_session.h"
#include "editor/text_tool.h"
#include "graphics/screen.h"
#include "graphics/symbols.h"
#include "platform/keyboard.h"

namespace quorvan {

namespace {

struct ExtendedKey {
    uint8_t scan;
    void (*graphics)(State&); // nullptr: not a key of graphics mode
    void (*text)(State&);     // nullptr: not a key of text mode
};

// The extended-key tables of graphics mode (14 keys) and text mode (14 keys).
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

} // namespace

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

} // namespace quorvan
