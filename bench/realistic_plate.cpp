/*
 * Builds one fixed plate in a State's plate buffer and replays it onto the screen. The build
 * empties the plate, sets its kind, then appends the records; the colour and, for a circle, its
 * centre and radii are set in the state before the append call. The random numbers come from a
 * fixed seed, so repeated builds time the same plate. replayOnce sets the view, clears the screen
 * and replays what the buffer holds, so it serves other plates too.
 */
#include "bench/realistic_plate.h"

#include <random>

#include "document/plate_buffer.h"
#include "document/replay.h"
#include "graphics/screen.h"

namespace quorvan {

// Goes round the box, each side starting where the last one ended, so the outline is closed.
void appendRectangle(State& s, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
    appendLine(s, left, top, right, top);
    appendLine(s, right, top, right, bottom);
    appendLine(s, right, bottom, left, bottom);
    appendLine(s, left, bottom, left, top);
}

// The opening call takes the first character, so the loop starts at 1, and the closing call gives
// the full length, 10 for "FIX0 12000".
void appendText(State& s, uint16_t x, uint16_t y, uint16_t page, const std::string& chars) {
    openTextRecord(s, x, y, page, static_cast<uint8_t>(chars[0]));
    for (size_t i = 1; i < chars.size(); ++i) appendTextChar(s, static_cast<uint8_t>(chars[i]));
    closeTextRecord(s, static_cast<uint16_t>(chars.size()));
}

void buildRealisticPlate(State& s) {
    emptyPlate(s);
    s.plate.setPlateKind(0);
    std::mt19937 random(7);
    auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Four filled boxes and one large filled area (20 lines, 5 fills).
    const uint16_t boxes[][4] = {{30, 40, 180, 160}, {450, 40, 600, 160}, {30, 380, 180, 500},
                                 {450, 380, 600, 500}, {180, 170, 460, 370}};
    for (int i = 0; i < 5; ++i) {
        s.shared.drawColour = static_cast<uint8_t>(2 + i);
        appendRectangle(s, boxes[i][0], boxes[i][1], boxes[i][2], boxes[i][3]);
        // The middle of the box: the first one, 30 to 180 by 40 to 160, gets its fill at (105,
        // 100).
        appendFill(s, static_cast<uint16_t>((boxes[i][0] + boxes[i][2]) / 2),
                   static_cast<uint16_t>((boxes[i][1] + boxes[i][3]) / 2));
    }
    // 200 route segments in polylines across the route panel.
    uint16_t x = 320, y = 280;
    for (int i = 0; i < 200; ++i) {
        // Every tenth segment jumps to a new start, which makes 20 polylines of 10 segments.
        if (i % 10 == 0) {
            x = static_cast<uint16_t>(between(10, 629));
            y = static_cast<uint16_t>(between(30, 534));
        }
        const auto nx = static_cast<uint16_t>(between(10, 629)), ny = static_cast<uint16_t>(between(30, 534));
        s.shared.drawColour = static_cast<uint8_t>(1 + i % 14);
        appendLine(s, x, y, nx, ny);
        x = nx, y = ny;
    }
    // 10 circles.
    for (int i = 0; i < 10; ++i) {
        // With a radius of at most 70, circles reach x from 10 to 630 and y from 20 to 540, inside
        // the region that replayOnce sets.
        s.graphics.ellipseCentreX = static_cast<uint16_t>(between(80, 560));
        s.graphics.ellipseCentreY = static_cast<uint16_t>(between(90, 470));
        s.graphics.ellipseRadiusX = s.graphics.ellipseRadiusY = static_cast<uint16_t>(between(15, 70));
        s.shared.drawColour = static_cast<uint8_t>(9 + i % 5);
        appendEllipse(s);
    }
    // 50 symbols.
    for (int i = 0; i < 50; ++i) {
        s.shared.drawColour = static_cast<uint8_t>(1 + i % 14);
        appendSymbol(s, static_cast<uint16_t>(between(10, 610)), static_cast<uint16_t>(between(25, 530)),
                     static_cast<uint16_t>(i % 24));
    }
    // 15 labels on the route panel and a full page of 20 text lines.
    for (int i = 0; i < 15; ++i) {
        s.shared.drawColour = 14;
        appendText(s, static_cast<uint16_t>(between(10, 500)), static_cast<uint16_t>(between(25, 530)), 0,
                   "FIX" + std::to_string(i) + " 12" + std::to_string(i) + "00");
    }
    for (int i = 0; i < 20; ++i) {
        s.shared.drawColour = 11;
        // Rows 547 to 718, on page 1, the page that replayOnce makes current.
        appendText(s, 4, static_cast<uint16_t>(547 + 9 * i), 1,
                   "LINE " + std::to_string(i) + " CLIMB VIA SID. MAINTAIN 5000. EXPECT FL120 10 MIN AFTER DEP.");
    }
}

void replayOnce(State& s) {
    s.shared.regionLeft = 1, s.shared.regionTop = 20, s.shared.regionRight = 638, s.shared.regionBottom = 544;
    s.shared.currentPage = 1;
    clearScreen(s);
    replayPlate(s);
}

} // namespace quorvan
