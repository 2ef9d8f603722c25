#pragma once
// The viewer from start to end.
#include "platform/machine.h"
#include "state/state.h"

namespace quorvan {

// The file select's help lines of the viewer; and of the viewer of a published chart set (the
// web edition in a site), which says where ESC goes there instead of "return to DOS".
extern const uint8_t* const viewerHelpText;
extern const uint8_t* const chartSetHelpText;

// With `firstPlate` (a name the machine's files open), that plate is shown first, as ENTER at
// the file select would show it; ESC then brings the file select. The machine is told which
// plate is shown: by `firstPlateName` (the file's own name), or `firstPlate` without one. The
// file select shows `helpText`.
void viewerEntry(State& s, const char* firstPlate = nullptr, const char* firstPlateName = nullptr,
                 const uint8_t* helpText = viewerHelpText);
// The whole program on a machine; a quit request ends it at once. Returns the exit status.
int runPlateViewer(Machine& machine, const char* firstPlate = nullptr, const char* firstPlateName = nullptr);
// The same in a state record the caller made for the viewer (the web page asks it which text
// page is shown).
int runPlateViewer(State& s, const char* firstPlate = nullptr, const char* firstPlateName = nullptr,
                   const uint8_t* helpText = viewerHelpText);

} // namespace quorvan
