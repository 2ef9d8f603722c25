#pragma once
// Replay: the plate's records drawn again through the drawing routines, recording nothing;
// the display key loop; the SID/STAR page area; and undo.
#include "state/state.h"

namespace quorvan {

// The frame of the plate's kind, then every record up to the end byte. Expects replaying = 1.
void replayPlate(State& s);
// Scroll and page keys until ESC.
void runDisplay(State& s);
void clearPageArea(State& s);
// The text records of currentPage again, keeping the text origin and drawColour.
void redrawPageText(State& s);
// A text record's characters from (x, y), kGlyphAdvance apart; the plain twin draws every
// glyph, drawTextRun passes over those that fall wholly outside video memory.
void drawTextRun(State& s, const uint8_t* chars, uint16_t x, uint16_t y, uint16_t count, uint8_t colour);
void drawTextRunPlain(State& s, const uint8_t* chars, uint16_t x, uint16_t y, uint16_t count, uint8_t colour);
// currentPage one on, from the last page back to 1, and one back, from 1 to the last page.
void nextTextPage(State& s);
void previousTextPage(State& s);
// Removes the last record and redraws the plate, giving the editing state back.
void undoLast(State& s);

} // namespace quorvan
