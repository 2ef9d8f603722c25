#include "document/plate_frames.h"

#include "graphics/cursors.h"
#include "graphics/lines.h"

namespace quorvan {

namespace {

// Every frame line is solid and colour 1.
constexpr FrameLine kSidStarFrame[] = {
    {0, 19, 639, 19, 1, 0},    // header rule
    {0, 545, 639, 545, 1, 0},  // rule above the text page area
    {0, 19, 0, 750, 1, 0},     // left border
    {639, 19, 639, 750, 1, 0}, // right border
    {0, 750, 639, 750, 1, 0},  // bottom border
};

constexpr FrameLine kAirportFrame[] = {
    {0, 19, 639, 19, 1, 0},    // header rule
    {0, 19, 0, 750, 1, 0},     // left border
    {639, 19, 639, 750, 1, 0}, // right border
    {0, 750, 639, 750, 1, 0},  // bottom border
};

constexpr FrameLine kApproachFrame[] = {
    {0, 19, 639, 19, 1, 0},    // header rule
    {0, 466, 639, 466, 1, 0},  // rule below the plan view
    {0, 19, 0, 750, 1, 0},     // left border
    {639, 19, 639, 750, 1, 0}, // right border
    {0, 750, 639, 750, 1, 0},  // bottom border
    {430, 466, 430, 750, 1, 0},// divider between the lower-left and lower-right panels
    {0, 608, 430, 608, 1, 0},  // divider between the two lower-left panels
};

constexpr FrameLine kPageAreaBorders[] = {
    {0, 546, 0, 750, 1, 0},     // left border of the page area
    {639, 546, 639, 750, 1, 0}, // right border of the page area
};

struct FrameTable {
    const FrameLine* lines;
    uint16_t count;
};

constexpr FrameTable kFrames[] = {
    {kSidStarFrame, static_cast<uint16_t>(std::size(kSidStarFrame))},
    {kAirportFrame, static_cast<uint16_t>(std::size(kAirportFrame))},
    {kApproachFrame, static_cast<uint16_t>(std::size(kApproachFrame))},
};

constexpr uint16_t kPageAreaHomeX = 4;
constexpr uint16_t kPageAreaHomeY = 547;

} // namespace

bool drawPlateFrame(State& s) {
    const uint16_t kind = s.plate.plateKind();
    if (kind >= std::size(kFrames)) return false; // only a damaged file holds another kind
    drawLineTable(s, kFrames[kind].lines, kFrames[kind].count);
    return true;
}

void drawPageAreaFrame(State& s) {
    const uint8_t colour = s.shared.drawColour;
    drawLineTable(s, kPageAreaBorders);
    s.shared.drawColour = colour;
    s.shared.textX = kPageAreaHomeX;
    s.shared.textY = kPageAreaHomeY;
    if (!s.shared.displayOnly) showTextCursor(s);
}

} // namespace quorvan
