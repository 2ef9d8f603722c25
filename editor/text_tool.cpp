/*
 * Types text into the plate one glyph at a time, keeping the screen and the record stream in step.
 * The first character opens a text record and later ones are appended to it, with typedCount
 * counting them. Moving the origin, turning the page, changing the region or mode, and leaving all
 * close the record, so text typed elsewhere starts a record of its own.
 */
#include "editor/text_tool.h"

#include <optional>

#include "document/plate_buffer.h"
#include "document/replay.h"
#include "editor/editing_session.h"
#include "editor/key_tables.h"
#include "editor/regions.h"
#include "editor/status_row.h"
#include "editor/undo.h"
#include "graphics/cursors.h"
#include "graphics/plate_font.h"
#include "graphics/screen.h"

namespace quorvan {

namespace {

uint16_t pageOfNewText(const State& s) { return inPageTextArea(s) ? s.shared.currentPage : 0; }

// The origin moves only when the condition holds; then the open record ends.
void moveTextOrigin(State& s, bool allowed, int dx, int dy) {
    // A move refused at a bound leaves the record open, and typing goes on in it.
    if (!allowed) return;
    hideTextCursor(s);
    s.shared.textX = static_cast<uint16_t>(s.shared.textX + dx);
    s.shared.textY = static_cast<uint16_t>(s.shared.textY + dy);
    showTextCursor(s);
    closeOpenTextRecord(s);
}

void turnTextPage(State& s, void (*step)(State&)) {
    if (!inPageTextArea(s)) return;
    // The order matters: the record is closed while its own page is still current, and step must
    // change currentPage before the tag and the redraw use it.
    closeOpenTextRecord(s);
    clearPageArea(s);
    step(s);
    showPageTag(s);
    redrawPageText(s);
}

} // namespace

void textKeyLoop(State& s) {
    auto& e = s.editor;
    for (;;) {
        const KeyPress key = s.machine.readKey();
        if (key.character != 0) {
            const std::optional<TextKeyAction> action = textCharacterAction(key.character);
            if (!action) continue;
            e.commandKey = *action == TextKeyAction::Leave ? 1 : 0;
            if (*action == TextKeyAction::Leave) e.leaveRequest = 1;
            if (e.leaveRequest) {
                closeOpenTextRecord(s);
                return;
            }
            if (*action == TextKeyAction::Backspace) {
                backspace(s);
            } else {
                typeCharacter(s, key.character);
            }
            updatePlateFull(s);
            continue;
        }
        runExtendedKey(s, key.scan);
        // Of the extended keys only a change of mode ends the loop; after F1, F5 or an arrow it
        // reads on.
        if (e.editMode == EditMode::Graphics) {
            closeOpenTextRecord(s);
            return;
        }
    }
}

void typeCharacter(State& s, uint8_t code) {
    auto& c = s.shared;
    auto& e = s.editor;
    hideTextCursor(s);
    // Stays true on a full line, where neither branch below runs, so the character is dropped
    // without the "<FULL>" tag.
    bool stored = true;
    if (e.typedCount == 0) {
        stored = openTextRecord(s, c.textX, c.textY, pageOfNewText(s), code);
    } else if (e.lineFull == 0) {
        stored = appendTextChar(s, code);
    }
    if (!stored) {
        // No room in the plate: as on a full line, nothing is stored or drawn.
        showPlateFull(s);
    } else if (e.lineFull == 0) {
        drawGlyph(s, code, c.textX, c.textY, c.drawColour);
        ++e.typedCount;
        // Equality is enough because the origin moves by whole cells and the line is a whole
        // number of them: from 4 to 634 there are 105 cells of 6 pixels, the last at 628, and 628
        // + 6 = 634.
        if (c.textX + kGlyphAdvance == e.textRight) {
            e.lineFull = 1; // the last cell of the line: the origin stays on it
        } else {
            c.textX = static_cast<uint16_t>(c.textX + kGlyphAdvance);
        }
    }
    showTextCursor(s);
}

void backspace(State& s) {
    auto& c = s.shared;
    auto& e = s.editor;
    if (e.typedCount == 0) return; // never into a closed record
    hideTextCursor(s);
    removeTextChar(s);
    // On a full line the origin still stands on the last glyph, so only the flag is cleared;
    // otherwise it is one cell past that glyph and must step back.
    if (e.lineFull == 1) {
        e.lineFull = 0;
    } else {
        c.textX = static_cast<uint16_t>(c.textX - kGlyphAdvance);
    }
    showTextCursor(s);
    // In both cases textX is now the removed glyph's cell, which is painted with colour 0.
    for (uint16_t y = 0; y < kGlyphRows; ++y)
        for (uint16_t x = 0; x < 5; ++x) writePixel(s, static_cast<uint16_t>(c.textX + x), static_cast<uint16_t>(c.textY + y), 0);
    // Back at 0, the next character opens a new record instead of being appended.
    --e.typedCount;
}

// The bounds are compared as plain integers: the first cell and the first line block.
void textOriginDown(State& s) {
    // Twice the step, since the new line must fit with its full height: in the header strip (1 to
    // 19, step 9) 1 + 18 = 19 is allowed, while 10 + 18 = 28 is not.
    moveTextOrigin(s, s.shared.textY + 2 * kLineStep <= s.editor.textBottom, 0, kLineStep);
}
void textOriginUp(State& s) {
    // A single step is enough upwards, as textY is the top of the line; 1 - 9 = -8 lies below
    // textTop and is refused.
    moveTextOrigin(s, s.shared.textY - kLineStep >= s.editor.textTop, 0, -kLineStep);
}
void textOriginLeft(State& s) {
    moveTextOrigin(s, s.shared.textX - kGlyphAdvance >= s.editor.textLeft, -kGlyphAdvance, 0);
}
void textOriginRight(State& s) {
    moveTextOrigin(s, s.shared.textX + 2 * kGlyphAdvance <= s.editor.textRight, kGlyphAdvance, 0);
}

void nextTextPageKey(State& s) { turnTextPage(s, nextTextPage); }
void previousTextPageKey(State& s) { turnTextPage(s, previousTextPage); }

void updatePageTag(State& s) {
    if (inPageTextArea(s)) {
        showPageTag(s);
    } else {
        clearPageTag(s);
    }
}

} // namespace quorvan
