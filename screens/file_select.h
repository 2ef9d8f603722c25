#pragma once
// The file select dialog: the plate files of the current directory one at a time.
#include <cstdint>

#include "state/state.h"

namespace quorvan {

// The editor's help lines; the viewer passes its own.
extern const uint8_t* const kEditorSelectHelp;

// Selected (true) with the chosen entry in the find record, or aborted.
bool runFileSelect(State& s, const uint8_t* helpBlock = kEditorSelectHelp);
// The box, its title and the help lines.
void drawFileSelect(State& s, const uint8_t* helpBlock);
// The find record's name into loadName.
void copyLoadName(State& s);

} // namespace quorvan
