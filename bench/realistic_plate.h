#pragma once
// The plates the replay benchmarks time, built in code, and one replay as the viewer does it.
// Plain routines over the state, with no benchmark or picture library, so that the native
// benchmarks and the web page's benchmark time the same plate the same way.
#include <cstdint>
#include <string>

#include "state/state.h"

namespace quorvan {

// Four line records around the box.
void appendRectangle(State& s, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);
// One text record of `chars` (not empty) on `page`.
void appendText(State& s, uint16_t x, uint16_t y, uint16_t page, const std::string& chars);

// A SID/STAR plate as a chart maker would draw it: 320 records (frame, route lines, a few
// large fills, circles, symbols, labels and a page of text).
void buildRealisticPlate(State& s);

// The viewer's replay: a cleared screen, the frame, every record. The view cells that replay
// changes start each round as the viewer starts. Expects displayOnly set.
void replayOnce(State& s);

} // namespace quorvan
