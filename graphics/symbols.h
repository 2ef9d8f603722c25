#pragma once
// Chart symbols: the built-in pictures, user.shp, the selection and its preview, and placing
// a symbol at the crosshair.
#include "state/state.h"

namespace quorvan {

// Adds up to 25 symbols from user.shp in the current directory; a missing file adds none.
void loadUserSymbols(State& s);
void selectNextSymbol(State& s);
// The selected symbol, white on black, at rows 3..11, columns 128..143.
void drawSymbolPreview(State& s);
// The same one pixel at a time: the reference drawSymbolPreview's row writes are held to.
void drawSymbolPreviewPlain(State& s);
bool symbolFitsRegion(const State& s);
// Stamps currentSymbol at the crosshair in drawColour. Outside replay it must fit the region
// and have room in the plate, and is recorded before it is drawn; false when refused.
bool placeSymbol(State& s);
// currentSymbol's set pixels in drawColour with its top left at the pen, which ends at the
// left column one row below the symbol.
void stampSymbol(State& s);
// The same one pixel at a time: the reference stampSymbol's row-at-a-time blit is held to.
void stampSymbolPlain(State& s);

} // namespace quorvan
