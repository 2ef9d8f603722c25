#pragma once
// Text mode: typing lines of plate-font text into glyph cells, one text record per run.
#include <cstdint>

#include "state/state.h"

namespace quorvan {

// Runs until ESC or F2, with no text record left open.
void textKeyLoop(State& s);
void typeCharacter(State& s, uint8_t code);
void backspace(State& s);

void textOriginUp(State& s);
void textOriginDown(State& s);
void textOriginLeft(State& s);
void textOriginRight(State& s);
void nextTextPageKey(State& s);
void previousTextPageKey(State& s);

// The page tag for the region in force: shown in the SID/STAR page area, cleared elsewhere.
void updatePageTag(State& s);

} // namespace quorvan
