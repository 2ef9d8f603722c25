#pragma once
// The display of a plate, read-only: the viewer's, and the editor's DISPLAY.
#include "state/state.h"

namespace quorvan {

// Up and Down scroll 25 rows, Home and End show the top and the bottom, PgUp and PgDn leaf
// through a SID/STAR plate's text pages; ESC ends it, back on page 1.
void runDisplay(State& s);

} // namespace quorvan
