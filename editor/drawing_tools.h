#pragma once
// The drawing keys of graphics mode: s, e, c, r, f and F3.
#include "state/state.h"

namespace quorvan {

void lineStart(State& s);
void lineEnd(State& s);
void circleCentre(State& s);
void circleRadius(State& s);
void fillAtCursor(State& s);
void placeSymbolAtCursor(State& s);

} // namespace quorvan
