/*
 * Keeps the text cursor, palette and display start in the shared video object, and tells the back
 * end of mode and start changes through virtual hooks. Both text writers start at the stored
 * cursor and draw cell by cell through one bounds-checked routine.
 */
#include "platform/machine.h"

#include <cstddef>

#include "platform/text_font.h"

namespace quorvan {

namespace {
constexpr uint8_t kTextColumns = 80;
constexpr uint8_t kTextRows = kVideoRows / kTextCellHeight; // cells that fit in video memory
constexpr uint8_t kDefaultTextColour = 7;

} // namespace

void drawTextCell(VideoMemory& video, uint8_t row, uint8_t column, uint8_t code, uint8_t colour) {
    if (row >= kTextRows || column >= kTextColumns) return;
    const uint8_t* glyph = textFontGlyph(code);
    const uint8_t ink = colour & 0x0F;
    for (int r = 0; r < kTextCellHeight; ++r)
        for (int k = 0; k < kTextCellWidth; ++k)
            video.pixels[(static_cast<size_t>(row) * kTextCellHeight + r) * kScreenWidth +
                         static_cast<size_t>(column) * kTextCellWidth + k] = (glyph[r] & (0x80 >> k)) ? ink : 0;
}

void Machine::setVideoMode(uint8_t mode) {
    // Reset first: the hook may draw from the video state at once, as the window back end does
    // when it opens.
    resetForMode(video, mode);
    videoModeChanged(mode);
}

void Machine::setTextCursor(uint8_t row, uint8_t column) {
    video.textRow = row;
    video.textColumn = column;
}

void Machine::writeCharacter(uint8_t code, uint8_t colour, uint16_t count) {
    uint8_t row = video.textRow, column = video.textColumn;
    for (uint16_t i = 0; i < count; ++i) {
        drawTextCell(video, row, column, code, colour);
        if (++column == kTextColumns) {
            column = 0;
            ++row;
        }
    }
}

void Machine::writeString(const char* text) {
    // Only '$' ends the text, so it must hold one; a zero byte does not stop the loop.
    for (const char* p = text; *p != '$'; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (c == '\r') {
            video.textColumn = 0;
        } else if (c == '\n') {
            // The column stays, so starting a new line at the left edge takes both \r and \n.
            ++video.textRow;
        } else {
            drawTextCell(video, video.textRow, video.textColumn, c, kDefaultTextColour);
            if (++video.textColumn == kTextColumns) {
                video.textColumn = 0;
                ++video.textRow;
            }
        }
    }
}

void Machine::setDacRegister(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    video.dac[index] = {static_cast<uint8_t>(red & 0x3F), static_cast<uint8_t>(green & 0x3F),
                        static_cast<uint8_t>(blue & 0x3F)};
}

void Machine::setDisplayStart(uint16_t start) {
    // The window back end presents a frame inside this wait, still with the old start; the new one
    // shows from the next frame on.
    waitForRetraceEnd();
    video.displayStart = start;
    displayStartChanged(start);
}

} // namespace quorvan
