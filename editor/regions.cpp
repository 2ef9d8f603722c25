#include "editor/regions.h"

namespace quorvan {

namespace {

struct RegionTables {
    const Region* graphics;
    const Region* text;
    uint16_t count;
};

// startX, startY, left, top, right, bottom
constexpr Region kSidStarGraphics[] = {
    {100, 100, 1, 20, 638, 544},  // route panel
    {100, 560, 1, 546, 638, 749}, // text page area
    {1, 1, 1, 0, 638, 18},        // header strip
};
constexpr Region kSidStarText[] = {
    {4, 21, 4, 21, 634, 543},     // route panel: 58 lines of 105 cells
    {4, 547, 4, 547, 634, 745},   // text page area: 22 x 105
    {4, 1, 4, 1, 634, 19},        // header strip: 2 x 105
};

constexpr Region kAirportGraphics[] = {
    {100, 100, 1, 20, 638, 749},  // airport panel
    {1, 1, 1, 0, 638, 18},        // header strip
};
constexpr Region kAirportText[] = {
    {4, 21, 4, 21, 634, 741},     // airport panel: 80 x 105
    {4, 1, 4, 1, 634, 19},        // header strip: 2 x 105
};

constexpr Region kApproachGraphics[] = {
    {100, 100, 1, 20, 638, 465},  // plan view
    {10, 480, 1, 467, 429, 607},  // lower-left upper panel
    {10, 620, 1, 609, 429, 749},  // lower-left lower panel
    {446, 480, 431, 467, 638, 749}, // lower-right panel
    {1, 1, 1, 0, 638, 18},        // header strip
};
constexpr Region kApproachText[] = {
    {4, 21, 4, 21, 634, 462},     // plan view: 49 x 105
    {4, 468, 4, 468, 424, 603},   // lower-left upper panel: 15 x 70
    {4, 610, 4, 610, 424, 745},   // lower-left lower panel: 15 x 70
    {434, 468, 434, 468, 632, 747}, // lower-right panel: 31 x 33
    {4, 1, 4, 1, 634, 19},        // header strip: 2 x 105
};

constexpr RegionTables kTables[] = {
    {kSidStarGraphics, kSidStarText, 3},
    {kAirportGraphics, kAirportText, 2},
    {kApproachGraphics, kApproachText, 5},
};

const RegionTables& tablesOf(const State& s) {
    const uint16_t kind = s.plate.plateKind();
    return kTables[kind < std::size(kTables) ? kind : 0];
}

} // namespace

uint16_t regionCount(const State& s) { return tablesOf(s).count; }

const Region& graphicsRegion(const State& s, uint16_t index) { return tablesOf(s).graphics[index % regionCount(s)]; }

const Region& textRegion(const State& s, uint16_t index) { return tablesOf(s).text[index % regionCount(s)]; }

void setupRegion(State& s) {
    auto& c = s.shared;
    auto& e = s.editor;
    if (e.editMode == EditMode::Graphics) {
        const Region& r = graphicsRegion(s, e.currentRegion);
        c.cursorX = r.startX;
        c.cursorY = r.startY;
        c.regionLeft = r.left;
        c.regionTop = r.top;
        c.regionRight = r.right;
        c.regionBottom = r.bottom;
    } else {
        const Region& r = textRegion(s, e.currentRegion);
        c.textX = r.startX;
        c.textY = r.startY;
        e.textLeft = r.left;
        e.textTop = r.top;
        e.textRight = r.right;
        e.textBottom = r.bottom;
    }
}

bool inPageTextArea(const State& s) { return s.plate.plateKind() == 0 && s.editor.currentRegion == 1; }

} // namespace quorvan
