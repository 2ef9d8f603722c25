#pragma once
// The viewer from start to end.
#include "platform/machine.h"
#include "state/state.h"

namespace quorvan {

// The file select's help lines of the viewer.
extern const uint8_t* const viewerHelpText;

void viewerEntry(State& s);
// The whole program on a machine; a quit request ends it at once. Returns the exit status.
int runPlateViewer(Machine& machine);

} // namespace quorvan
