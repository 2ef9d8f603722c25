/*
 * Runs the read-only view as a loop over single key presses. ESC sets the shared page back to 1
 * and returns; other keys without a character are matched by scan code against a table whose
 * actions scroll the view or turn a text page. A key missing from the table changes nothing.
 */
#include "screens/display.h"

#include "document/replay.h"
#include "graphics/screen.h"

namespace quorvan {

namespace {

// Only SID/STAR plates have text pages.
void turnPage(State& s, void (*step)(State&)) {
    if (s.plate.plateKind() != 0) return;
    step(s);
    clearPageArea(s);
    redrawPageText(s);
}

struct DisplayKey {
    uint8_t scan;
    void (*action)(State&);
};

// The extended keys of the display; every other key is ignored.
constexpr DisplayKey kDisplayKeys[] = {
    {scan::Up, scrollViewUp},
    {scan::Down, scrollViewDown},
    {scan::Home, scrollViewTop},
    {scan::End, scrollViewBottom},
    {scan::PgUp, [](State& s) { turnPage(s, nextTextPage); }},
    {scan::PgDn, [](State& s) { turnPage(s, previousTextPage); }},
};

} // namespace

void runDisplay(State& s) {
    for (;;) {
        const KeyPress key = s.machine.readKey();
        if (key.character == character::Esc) {
            s.shared.currentPage = 1;
            return;
        }
        // A scan code counts only when the character is 0, so a typing key never reaches the
        // table.
        if (key.character != 0) continue;
        for (const auto& k : kDisplayKeys) {
            if (k.scan == key.scan) {
                k.action(s);
                break;
            }
        }
    }
}

} // namespace quorvan
