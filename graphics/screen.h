#pragma once
// The virtual screen: mode set, pixel write and read, clears, the plate palette, and the
// display start with the four 25-row scroll steps.
#include <cstddef>
#include <cstdint>

#include "state/state.h"

namespace quorvan {

constexpr int kClearedRows = 750;  // clearScreen blanks rows 0..749; row 750 holds frame edges
constexpr int kScrollStepRows = 25;
constexpr uint16_t kViewTopStart = 80;       // row 1
constexpr uint16_t kViewBottomStart = 22000; // row 275
constexpr uint8_t kViewSteps = 11;

struct PixelAddress {
    uint16_t offset; // y * 80 + x / 8, in 16 bits
    uint8_t mask;    // 0x80 >> (x mod 8)
};

PixelAddress pixelAddress(uint16_t x, uint16_t y);

// The adapter keeps the colour's four bits in its four planes; the picture keeps the index.
// Every drawing path goes through these two, so they are inline.
inline void writePixel(State& s, uint16_t x, uint16_t y, uint8_t colour) { storePixel(s.machine.video, x, y, colour); }
inline uint8_t readPixel(const State& s, uint16_t x, uint16_t y) { return loadPixel(s.machine.video, x, y); }

// One DAC setting of a palette: the register of a colour index gets a 6-bit colour.
struct PaletteEntry {
    uint8_t colourIndex, red, green, blue;
};
void setPaletteEntries(State& s, const PaletteEntry* entries, size_t count);

void setGraphicsMode(State& s);
void clearScreen(State& s);
void clearRows(State& s, uint16_t first, uint16_t count);
void setPlatePalette(State& s);

void setDisplayStart(State& s);
void scrollViewUp(State& s);
void scrollViewDown(State& s);
void scrollViewTop(State& s);
void scrollViewBottom(State& s);

} // namespace quorvan
