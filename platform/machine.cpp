#include "platform/machine.h"

#include <array>
#include <bit>
#include <cstring>

#include "platform/text_font.h"

namespace quorvan {

namespace {
constexpr uint8_t kTextColumns = 80;
constexpr uint8_t kTextRows = kVideoRows / kTextCellHeight; // cells that fit in video memory
constexpr uint8_t kDefaultTextColour = 7;

// For each row byte of a glyph, 0xFF in the bytes of its inked pixels, leftmost (bit 7) in the
// byte at the lowest address.
constexpr std::array<uint64_t, 256> makeRowMasks() {
    std::array<uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits)
        for (int k = 0; k < 8; ++k)
            if (bits & (0x80 >> k)) masks[bits] |= uint64_t{0xFF} << (8 * k);
    return masks;
}
constexpr std::array<uint64_t, 256> kRowMasks = makeRowMasks();

// A character replaces its whole 8 x 16 cell: the glyph in the colour, the rest colour 0.
void drawTextCell(VideoMemory& video, uint8_t row, uint8_t column, uint8_t code, uint8_t colour) {
    if (row >= kTextRows || column >= kTextColumns) return;
    // Every cell of those rows and columns lies inside video memory: the rows are written
    // directly, eight pixels at a time.
    static_assert(kTextRows * kTextCellHeight <= kVideoRows && kTextColumns * kTextCellWidth <= kScreenWidth);
    static_assert(kTextCellWidth == sizeof(uint64_t));
    const uint8_t* glyph = textFontGlyph(code);
    const uint8_t ink = colour & 0x0F;
    uint8_t* at = video.pixels.data() + static_cast<size_t>(row) * kTextCellHeight * kScreenWidth +
                  static_cast<size_t>(column) * kTextCellWidth;
    for (int r = 0; r < kTextCellHeight; ++r, at += kScreenWidth) {
        if constexpr (std::endian::native == std::endian::little) {
            const uint64_t eight = kRowMasks[glyph[r]] & (ink * uint64_t{0x0101010101010101});
            std::memcpy(at, &eight, sizeof eight);
        } else {
            for (int k = 0; k < kTextCellWidth; ++k) at[k] = (glyph[r] & (0x80 >> k)) ? ink : 0;
        }
    }
}
} // namespace

void Machine::setVideoMode(uint8_t mode) {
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
    for (const char* p = text; *p != '$'; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (c == '\r') {
            video.textColumn = 0;
        } else if (c == '\n') {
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
    waitForRetraceEnd();
    video.displayStart = start;
    displayStartChanged(start);
}

} // namespace quorvan
