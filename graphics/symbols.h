#pragma once
// Chart symbols: user.shp, the selection and its preview, and stamping a symbol at the
// crosshair.
#include "state/state.h"

namespace quorvan {

// Adds up to 25 symbols from user.shp in the current directory; a missing file adds none.
void loadUserSymbols(State& s);
void selectNextSymbol(State& s);
// The selected symbol, white on black, at rows 3..11, columns 128..143.
void drawSymbolPreview(State& s);
bool symbolFitsRegion(const State& s);
// Stamps currentSymbol in drawColour with its reference point (column 8 of row 4) at the
// crosshair. It records nothing and checks nothing: the symbol tool does both.
void placeSymbol(State& s);
// currentSymbol's set pixels in drawColour with its top left at the pen, which ends at the
// left column one row below the symbol.
void stampSymbol(State& s);

} // namespace quorvan
