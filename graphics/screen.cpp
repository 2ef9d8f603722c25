/*
 * Carries out clears, palette settings and scrolling on the machine's video, and keeps the view's
 * position in the graphics state. A scroll changes displayStart there first, and setDisplayStart
 * then hands it to the machine. Once scrollViewTop or scrollViewBottom has set the two step
 * counters, their sum stays at 11, because each step takes one from one counter and adds it to the
 * other.
 */
#include "graphics/screen.h"

#include <algorithm>
#include <iterator>

namespace quorvan {

// For x = 10, y = 2 the offset is 2 * 80 + 1 = 161 and the mask 0x20.
PixelAddress pixelAddress(uint16_t x, uint16_t y) {
    return {static_cast<uint16_t>(y * kBytesPerRow + x / 8), static_cast<uint8_t>(0x80 >> (x % 8))};
}

void setGraphicsMode(State& s) { s.machine.setVideoMode(kGraphicsMode); }

void clearScreen(State& s) { clearRows(s, 0, kClearedRows); }

void clearRows(State& s, uint16_t first, uint16_t count) {
    auto& pixels = s.machine.video.pixels;
    uint32_t begin = static_cast<uint32_t>(first) * kScreenWidth;
    uint32_t end = begin + static_cast<uint32_t>(count) * kScreenWidth;
    // Both ends are clamped, so rows past the picture are dropped and a range wholly outside it
    // becomes an empty fill.
    if (begin > pixels.size()) begin = pixels.size();
    if (end > pixels.size()) end = pixels.size();
    std::fill(pixels.begin() + begin, pixels.begin() + end, uint8_t{0});
}

void setPaletteEntries(State& s, const PaletteEntry* entries, size_t count) {
    for (size_t i = 0; i < count; ++i)
        s.machine.setDacRegister(dacRegisterOf(entries[i].colourIndex), entries[i].red, entries[i].green, entries[i].blue);
}

namespace {
// The five colours a plate is drawn in, set in this order.
constexpr PaletteEntry kPlatePalette[] = {
    {5, 10, 13, 0},   // olive
    {1, 0, 0, 38},    // blue
    {13, 12, 9, 9},   // dark brown-grey
    {14, 48, 48, 8},  // yellow
    {11, 8, 24, 42},  // sky blue
};
} // namespace

void setPlatePalette(State& s) { setPaletteEntries(s, kPlatePalette, std::size(kPlatePalette)); }

void setDisplayStart(State& s) { s.machine.setDisplayStart(s.graphics.displayStart); }

void scrollViewUp(State& s) {
    auto& g = s.graphics;
    // The step counter alone limits the scroll; displayStart is not checked.
    if (g.viewStepsUp == 0) return;
    ++g.viewStepsDown;
    --g.viewStepsUp;
    // The start moves 25 * 80 = 2000 in all, handed over after each row.
    for (int i = 0; i < kScrollStepRows; ++i) {
        g.displayStart -= kBytesPerRow;
        setDisplayStart(s);
    }
}

void scrollViewDown(State& s) {
    auto& g = s.graphics;
    if (g.viewStepsDown == 0) return;
    ++g.viewStepsUp;
    --g.viewStepsDown;
    for (int i = 0; i < kScrollStepRows; ++i) {
        g.displayStart += kBytesPerRow;
        setDisplayStart(s);
    }
}

void scrollViewTop(State& s) {
    s.graphics.displayStart = kViewTopStart;
    setDisplayStart(s);
    s.graphics.viewStepsUp = 0;
    s.graphics.viewStepsDown = kViewSteps;
}

void scrollViewBottom(State& s) {
    s.graphics.displayStart = kViewBottomStart;
    setDisplayStart(s);
    s.graphics.viewStepsDown = 0;
    s.graphics.viewStepsUp = kViewSteps;
}

} // namespace quorvan
