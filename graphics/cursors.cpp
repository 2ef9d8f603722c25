/*
 * Draws the crosshair pixel and the text cursor bar straight into the picture, keeping the colours
 * they cover in the graphics state so that erasing can put them back. Each mark has a single save
 * area, so it must be erased before it is shown again; otherwise the mark's own colour would be
 * saved as background.
 */
#include "graphics/cursors.h"

#include "graphics/screen.h"

namespace quorvan {

constexpr uint8_t kMarkColour = 15;
constexpr int kTextBarWidth = 5;
constexpr int kTextBarDrop = 9; // rows below the text origin

void drawCursor(State& s) {
    auto& c = s.shared;
    s.graphics.cursorUnderColour = readPixel(s, c.cursorX, c.cursorY);
    writePixel(s, c.cursorX, c.cursorY, kMarkColour);
    s.machine.setTextCursor(0, 0);
    s.machine.writeString("         $");
    showCoordinates(s);
}

// Writes at the present cursorX and cursorY, so it must run before the crosshair moves.
void eraseCursor(State& s) {
    writePixel(s, s.shared.cursorX, s.shared.cursorY, s.graphics.cursorUnderColour);
}

void showTextCursor(State& s) {
    auto& g = s.graphics;
    g.textCursorBarX = s.shared.textX;
    g.textCursorBarY = static_cast<uint16_t>(s.shared.textY + kTextBarDrop);
    for (int i = 0; i < kTextBarWidth; ++i)
        g.textCursorUnder[i] = readPixel(s, static_cast<uint16_t>(g.textCursorBarX + i), g.textCursorBarY);
    for (int i = 0; i < kTextBarWidth; ++i)
        writePixel(s, static_cast<uint16_t>(g.textCursorBarX + i), g.textCursorBarY, kMarkColour);
}

// Works from the bar position stored when it was shown, so the text origin may have moved since.
void hideTextCursor(State& s) {
    auto& g = s.graphics;
    for (int i = 0; i < kTextBarWidth; ++i)
        writePixel(s, static_cast<uint16_t>(g.textCursorBarX + i), g.textCursorBarY, g.textCursorUnder[i]);
}

namespace {
// Three decimal digits with leading zeros, then `blanks` blanks, into `out`.
char* putThreeDigits(char* out, uint16_t value, int blanks) {
    *out++ = static_cast<char>('0' + value / 100);
    *out++ = static_cast<char>('0' + value % 100 / 10);
    *out++ = static_cast<char>('0' + value % 10);
    while (blanks-- > 0) *out++ = ' ';
    return out;
}
} // namespace

void showCoordinates(State& s) {
    // Six digits, three blanks and the '$' fill the ten bytes exactly: 7 and 42 give "007  042 $".
    char text[10];
    char* end = putThreeDigits(text, s.shared.cursorX, 2);
    end = putThreeDigits(end, s.shared.cursorY, 1);
    *end = '$';
    s.machine.setTextCursor(0, 0);
    s.machine.writeString(text);
}

} // namespace quorvan
