#pragma once
// Key tables of the editing session: a key byte (a character code, or the scan code of an
// extended key) and its action; the first entry that matches wins, keys not in a table are
// ignored. The extended keys of both modes are one table with a column for each mode.
#include <cstddef>
#include <cstdint>

#include "editor/status_row.h"
#include "state/state.h"

namespace quorvan {

struct KeyAction {
    uint8_t key;
    void (*action)(State&);
};

// Runs the action of `key`, if the table has one, and keeps "<FULL>" up to date after it.
template <size_t N>
bool runKeyAction(State& s, const KeyAction (&table)[N], uint8_t key) {
    for (const auto& entry : table) {
        if (entry.key != key) continue;
        entry.action(s);
        updatePlateFull(s);
        return true;
    }
    return false;
}

// The extended key `scan` in the table of the mode in force.
void runExtendedKey(State& s, uint8_t scan);

} // namespace quorvan
