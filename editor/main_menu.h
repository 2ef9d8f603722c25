#pragma once
// The main menu: a double-framed box with ten rows, chosen with F1..F10.
#include "state/state.h"

namespace quorvan {

constexpr uint16_t kQuitChoice = 9;
constexpr uint16_t kSaveChoice = 5;
constexpr uint16_t kLoadChoice = 4;
constexpr uint16_t kDisplayChoice = 3;

void drawMainMenu(State& s);
// The same over a screen every pixel of which is 0, as a mode set leaves it: the rows of the
// box copied whole from the picture drawMainMenu draws there, the cells set as it sets them.
void drawMainMenuOnBlank(State& s);
// Sets the graphics mode, shows the menu and waits for F1..F10; the row goes to menuChoice
// (0..9).
void showMainMenu(State& s);
// Right after showMainMenu, the screen holds the menu alone: clearing the rows of its box leaves
// it as clearScreen does.
void clearMainMenu(State& s);

} // namespace quorvan
