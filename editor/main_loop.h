#pragma once
// The editor from start to end: start-up, the main loop over the menu choices, QUIT.
#include "platform/machine.h"
#include "state/state.h"

namespace quorvan {

void resetEditingSession(State& s);
// A cleared screen and, for menu rows 0..2, that kind's frame with the status items.
void showNewPlate(State& s, uint16_t choice);
// Runs until QUIT; the caller ends the program. With `firstPlate` (a name the machine's files
// open), that plate is loaded after the title as LOAD loads a chosen file, and edited; the
// machine is told it shows `firstPlateName` (the file's own name), or `firstPlate` without one.
void mainEntry(State& s, const char* firstPlate = nullptr, const char* firstPlateName = nullptr);
// Its steps: the title and the user's symbols; then the main menu and its choices, until QUIT.
void startUp(State& s);
void runMainMenu(State& s);

// The whole program on a machine: a quit request from the machine ends it as QUIT does,
// keeping unsaved drawing first. Returns the exit status.
int runPlateEditor(Machine& machine, const char* firstPlate = nullptr, const char* firstPlateName = nullptr);
// The same in a state record the caller made (the web page asks it whether drawing is unsaved).
int runPlateEditor(State& s, const char* firstPlate = nullptr, const char* firstPlateName = nullptr);

} // namespace quorvan
