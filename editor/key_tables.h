#pragma once
// Key tables of the editing session: the graphics character table, the text character table and
// the extended-key tables of both modes. A key byte is a character code, or the scan code of an
// extended key; the first entry that matches wins, keys not in a table are ignored.
#include <cstdint>
#include <optional>

#include "state/state.h"

namespace quorvan {

// The graphics character `character`: runs its action, if the table has one, and keeps
// "<FULL>" up to date after it.
void runGraphicsCharacterKey(State& s, uint8_t character);

// The extended key `scan` in the table of the mode in force, with "<FULL>" kept up to date.
void runExtendedKey(State& s, uint8_t scan);

// What an entry of the text character table does: the text key loop carries it out, since
// typing needs the character and leaving ends the loop.
enum class TextKeyAction : uint8_t { Leave, Type, Backspace };

// The text character table's entry for `character`; nothing for a key the table lacks.
std::optional<TextKeyAction> textCharacterAction(uint8_t character);

} // namespace quorvan
