/*
 * Takes the newest record off the plate by cutting the stream at the position on top of the undo
 * stack, then rebuilds the picture from the records that remain. Replay works through the same
 * state cells as the editing session, so those are copied before it and written back after it.
 */
#include "editor/undo.h"

#include "document/plate_buffer.h"
#include "document/replay.h"
#include "editor/status_row.h"
#include "graphics/cursors.h"
#include "graphics/screen.h"

namespace quorvan {

namespace {
// What replay overwrites and the editing session must find again afterwards.
struct KeptEditingState {
    uint8_t drawColour;
    uint16_t cursorX, cursorY;
    uint16_t regionLeft, regionTop, regionRight, regionBottom;
    uint16_t textX, textY;
    uint16_t currentSymbol;
    uint16_t penX, penY;
    uint16_t ellipseCentreX, ellipseCentreY;
};

KeptEditingState keep(const State& s) {
    const auto& c = s.shared;
    // The values fill KeptEditingState by position, so they must follow its member order; two
    // swapped coordinates would still compile.
    return {c.drawColour, c.cursorX,  c.cursorY, c.regionLeft, c.regionTop, c.regionRight,
            c.regionBottom, c.textX, c.textY, s.symbols.currentSymbol, c.penX, c.penY,
            s.graphics.ellipseCentreX, s.graphics.ellipseCentreY};
}

void giveBack(State& s, const KeptEditingState& k) {
    auto& c = s.shared;
    c.drawColour = k.drawColour;
    c.cursorX = k.cursorX;
    c.cursorY = k.cursorY;
    c.regionLeft = k.regionLeft;
    c.regionTop = k.regionTop;
    c.regionRight = k.regionRight;
    c.regionBottom = k.regionBottom;
    c.textX = k.textX;
    c.textY = k.textY;
    s.symbols.currentSymbol = k.currentSymbol;
    c.penX = k.penX;
    c.penY = k.penY;
    s.graphics.ellipseCentreX = k.ellipseCentreX;
    s.graphics.ellipseCentreY = k.ellipseCentreY;
}
} // namespace

void undoLast(State& s) {
    auto& p = s.plate;
    if (p.undoCount == 0) return;
    closeOpenTextRecord(s);
    const KeptEditingState kept = keep(s);
    // The popped entry is where the last record starts: with 120, the end byte goes to 120,
    // appendIndex becomes 120 and streamBytes 121.
    const uint16_t start = p.undoStack[--p.undoCount];
    p.stream()[start] = kEndByte;
    p.appendIndex = start;
    p.streamBytes = static_cast<uint16_t>(start + 1);
    clearScreen(s);
    replayPlate(s, drawStatusItems);
    // The cursor calls below read the cursor and text positions, so these must be back first.
    giveBack(s, kept);
    drawColourSwatch(s);
    if (s.editor.editMode == EditMode::Graphics) {
        drawCursor(s);
    } else {
        showTextCursor(s);
    }
}

} // namespace quorvan
