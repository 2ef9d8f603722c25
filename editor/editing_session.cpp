/*
 * Runs the editing of one plate as an outer loop over the two modes, with an inner key loop for
 * the mode in force. The inner loops read keys and pass them on to the actions, which report back
 * only through editMode and leaveRequest in the state. When one of these changes the inner loop
 * returns, its cursor is taken off the screen, and the outer loop sets up the other mode or ends
 * the session.
 */
#include "editor/editing_session.h"

#include "document/plate_buffer.h"
#include "editor/key_tables.h"
#include "editor/regions.h"
#include "editor/status_row.h"
#include "editor/text_tool.h"
#include "editor/undo.h"
#include "graphics/cursors.h"

namespace quorvan {

namespace {

// ESC is a character key and F2 an extended key, so each branch tests just the flag that its own
// table can change.
void graphicsKeyLoop(State& s) {
    for (;;) {
        const KeyPress key = s.machine.readKey();
        if (key.character != 0) {
            runGraphicsCharacterKey(s, key.character);
            if (s.editor.leaveRequest) return;
        } else {
            runExtendedKey(s, key.scan);
            if (s.editor.editMode == EditMode::Text) return;
        }
    }
}

// The crosshair moves only inside the bounds; every press clears keepCursorPixel.
void moveCrosshair(State& s, bool allowed, int dx, int dy) {
    auto& c = s.shared;
    if (allowed) {
        // eraseCursor is given no position, so it runs while cursorX and cursorY still hold the
        // old one.
        if (s.editor.keepCursorPixel == 0) eraseCursor(s);
        c.cursorX = static_cast<uint16_t>(c.cursorX + dx);
        c.cursorY = static_cast<uint16_t>(c.cursorY + dy);
        drawCursor(s);
    }
    s.editor.keepCursorPixel = 0;
}

} // namespace

void runEditingSession(State& s) {
    auto& e = s.editor;
    for (;;) {
        // Each pass puts the crosshair or text origin back at the region's start point;
        // currentRegion itself survives a change of mode.
        setupRegion(s);
        if (e.editMode == EditMode::Graphics) {
            drawCursor(s);
            drawModeTag(s);
            clearPageTag(s);
            graphicsKeyLoop(s);
            eraseCursor(s);
        } else {
            showTextCursor(s);
            drawModeTag(s);
            updatePageTag(s);
            textKeyLoop(s);
            hideTextCursor(s);
        }
        if (e.leaveRequest) return;
    }
}

void nextColour(State& s) {
    auto& c = s.shared;
    c.drawColour = static_cast<uint8_t>(c.drawColour + 1);
    // 14 + 1 gives 15, which becomes 0, so the cycle runs 0 to 14.
    if (c.drawColour == 15) c.drawColour = 0; // white is the cursors' colour
    drawColourSwatch(s);
}

void nextRegion(State& s) {
    auto& e = s.editor;
    if (e.editMode == EditMode::Graphics) {
        eraseCursor(s);
    } else {
        hideTextCursor(s);
    }
    // Must come before setupRegion moves the text origin, or text typed in the new region would
    // join a record begun in the old one.
    closeOpenTextRecord(s);
    // With three regions the index goes 0, 1, 2, 0; an index already past the count also returns
    // to 0.
    e.currentRegion = e.currentRegion + 1 >= regionCount(s) ? 0 : static_cast<uint16_t>(e.currentRegion + 1);
    setupRegion(s);
    if (e.editMode == EditMode::Graphics) {
        drawCursor(s);
    } else {
        showTextCursor(s);
        updatePageTag(s);
    }
}

// Flips the mode only: the cursors and tags change in runEditingSession, once the key loop has
// seen the new mode and returned.
void switchMode(State& s) {
    s.editor.editMode = s.editor.editMode == EditMode::Graphics ? EditMode::Text : EditMode::Graphics;
}

void undoKey(State& s) { undoLast(s); }

void leaveSession(State& s) { s.editor.leaveRequest = 1; }

// The test also keeps the unsigned coordinate from wrapping: in the header strip regionTop is 0,
// and 0 - 1 would become 65535.
void crosshairUp(State& s) { moveCrosshair(s, s.shared.cursorY != s.shared.regionTop, 0, -1); }
void crosshairDown(State& s) { moveCrosshair(s, s.shared.cursorY != s.shared.regionBottom, 0, 1); }
void crosshairLeft(State& s) { moveCrosshair(s, s.shared.cursorX != s.shared.regionLeft, -1, 0); }
void crosshairRight(State& s) { moveCrosshair(s, s.shared.cursorX != s.shared.regionRight, 1, 0); }

} // namespace quorvan
