#pragma once
// The editor from start to end: start-up, the main loop over the menu choices, QUIT.
#include "platform/machine.h"
#include "state/state.h"

namespace quorvan {

void resetEditingSession(State& s);
// Runs until QUIT; the caller ends the program.
void mainEntry(State& s);
// Its two steps: the title and the user's symbols; then the main menu and its choices, until QUIT.
void startUp(State& s);
void runMainMenu(State& s);

// The whole program on a machine: a quit request from the machine ends it as QUIT does,
// keeping unsaved drawing first. Returns the exit status.
int runPlateEditor(Machine& machine);

} // namespace quorvan
