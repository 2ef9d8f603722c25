#pragma once
// The main menu: a double-framed box with ten rows, chosen with F1..F10.
#include "state/state.h"

namespace quorvan {

constexpr uint16_t kQuitChoice = 9;
constexpr uint16_t kSaveChoice = 5;
constexpr uint16_t kLoadChoice = 4;
constexpr uint16_t kDisplayChoice = 3;

void drawMainMenu(State& s);
// Sets the graphics mode, shows the menu and waits for F1..F10; the row goes to menuChoice
// (0..9).
void showMainMenu(State& s);

} // namespace quorvan
