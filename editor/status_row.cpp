/*
 * Writes the status tags and the colour swatch through the machine's text output, each at its own
 * fixed columns so that one can be redrawn without disturbing the others. Strings end in '$', as
 * DOS string output expects, and a tag is removed by writing blanks over it.
 */
#include "editor/status_row.h"

#include "graphics/symbols.h"

namespace quorvan {

namespace {
constexpr uint8_t kSwatchColumn = 10;
constexpr uint16_t kSwatchWidth = 5;
constexpr uint8_t kFullBlock = 0xDB;
constexpr uint8_t kPlateTagColumn = 30;
constexpr uint8_t kModeTagColumn = 50;
constexpr uint8_t kPageTagColumn = 55;
constexpr uint8_t kFullTagColumn = 60;

// The header tag of each plate kind.
constexpr const char* kPlateTags[] = {
    "<SID/STAR>$", // SID/STAR
    "  <APT>$",    // airport
    "  <APR>$",    // approach
};

void writeAt(State& s, uint8_t column, const char* text) {
    s.machine.setTextCursor(0, column);
    s.machine.writeString(text);
}
} // namespace

void drawColourSwatch(State& s) {
    s.machine.setTextCursor(0, kSwatchColumn);
    s.machine.writeCharacter(kFullBlock, s.shared.drawColour, kSwatchWidth);
}

void drawModeTag(State& s) {
    writeAt(s, kModeTagColumn, s.editor.editMode == EditMode::Text ? "<TX>$" : "<GR>$");
}

void showPageTag(State& s) {
    char tag[] = "<P?>$";
    // Page 3 gives "<P3>"; the tag has a single cell for the number, so it suits pages 0 to 9.
    tag[2] = static_cast<char>('0' + s.shared.currentPage);
    writeAt(s, kPageTagColumn, tag);
}

void clearPageTag(State& s) { writeAt(s, kPageTagColumn, "    $"); }

void showPlateTag(State& s, uint16_t kind) {
    // The limit keeps the index inside kPlateTags; a higher kind writes nothing.
    if (kind < 3) writeAt(s, kPlateTagColumn, kPlateTags[kind]);
}

void drawStatusItems(State& s) {
    if (s.shared.displayOnly) return;
    showPlateTag(s, s.plate.plateKind());
    drawColourSwatch(s);
    drawModeTag(s);
    drawSymbolPreview(s);
}

void showPlateFull(State& s) {
    writeAt(s, kFullTagColumn, "<FULL>$");
    s.editor.fullShown = true;
    // The length at the refusal is what updatePlateFull compares with: the tag stays while the
    // length is the same and goes once a record is added or undone.
    s.editor.fullAtLength = s.plate.appendIndex;
}

void updatePlateFull(State& s) {
    if (!s.editor.fullShown || s.plate.appendIndex == s.editor.fullAtLength) return;
    // Six blanks cover the six cells of "<FULL>".
    writeAt(s, kFullTagColumn, "      $");
    s.editor.fullShown = false;
}

} // namespace quorvan
