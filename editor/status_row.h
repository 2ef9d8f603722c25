#pragma once
// The status items written into the header strip while a plate is edited, in the platform's
// 8 x 16 text cells of text row 0. The coordinate readout is the cursor's (graphics/cursors.h).
#include "state/state.h"

namespace quorvan {

void drawColourSwatch(State& s);
void drawModeTag(State& s);
void showPageTag(State& s);
void clearPageTag(State& s);
void showPlateTag(State& s, uint16_t kind);
// What the editor shows over a plate's frame, outside display-only: the plate tag, the colour
// swatch, the mode tag and the symbol preview.
void drawStatusItems(State& s);
// "<FULL>" at text cells 60..65 while a drawing was refused for want of room in the plate;
// it goes when the stream length changes (a record appended or undone).
void showPlateFull(State& s);
void updatePlateFull(State& s);

} // namespace quorvan
