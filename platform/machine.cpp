/*
 * Carries out the BIOS video services on the machine's video memory: text cells, the text cursor,
 * DAC registers and the display start. Strings and repeated characters go through the cell drawing
 * functions, which drop cells outside the text area, while the cursor kept in video memory says
 * where the next string goes on. Mode and display start changes are stored first and then passed
 * to the back end through virtual hooks.
 */
#include "platform/machine.h"

#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/pixel_bits.h"
#include "platform/text_font.h"

namespace quorvan {

namespace {
constexpr uint8_t kTextColumns = 80;
constexpr uint8_t kTextRows = kVideoRows / kTextCellHeight; // cells that fit in video memory
constexpr uint8_t kDefaultTextColour = 7;

} // namespace

void drawTextCellPlain(VideoMemory& video, uint8_t row, uint8_t column, uint8_t code, uint8_t colour) {
    if (row >= kTextRows || column >= kTextColumns) return;
    const uint8_t* glyph = textFontGlyph(code);
    const uint8_t ink = colour & 0x0F;
    // Bit 7 of a glyph byte is the leftmost pixel: 0xC0 inks the first two of the eight. Clear
    // bits write colour 0, which erases what was there.
    for (int r = 0; r < kTextCellHeight; ++r)
        for (int k = 0; k < kTextCellWidth; ++k)
            video.pixels[(static_cast<size_t>(row) * kTextCellHeight + r) * kScreenWidth +
                         static_cast<size_t>(column) * kTextCellWidth + k] = (glyph[r] & (0x80 >> k)) ? ink : 0;
}

void drawTextCell(VideoMemory& video, uint8_t row, uint8_t column, uint8_t code, uint8_t colour) {
    if (row >= kTextRows || column >= kTextColumns) return;
    // Every cell of those rows and columns lies inside video memory: the rows are written
    // directly, eight pixels at a time, the glyph read in two words.
    static_assert(kTextRows * kTextCellHeight <= kVideoRows && kTextColumns * kTextCellWidth <= kScreenWidth);
    // The loops below count on this: one word holds a row of eight pixels, and two words hold the
    // sixteen glyph rows.
    static_assert(kTextCellWidth == sizeof(uint64_t) && kTextCellHeight == 2 * sizeof(uint64_t));
    // Both the glyph words and the pixel words take the lowest byte as the first in memory, which
    // is true only on little-endian machines.
    if constexpr (std::endian::native != std::endian::little) {
        return drawTextCellPlain(video, row, column, code, colour);
    } else {
        const uint8_t* glyph = textFontGlyph(code);
        uint64_t halves[2];
        std::memcpy(&halves[0], glyph, sizeof halves[0]); // word loads, not a call to memcpy
        std::memcpy(&halves[1], glyph + sizeof halves[0], sizeof halves[1]);
        const uint64_t ink = colour & 0x0F;
        uint8_t* at = video.pixels.data() + static_cast<size_t>(row) * kTextCellHeight * kScreenWidth +
                      static_cast<size_t>(column) * kTextCellWidth;
        for (uint64_t rows : halves) {
            // The low byte is the topmost row still to be drawn; the shift brings down the next
            // one.
            for (int r = 0; r < 8; ++r, at += kScreenWidth, rows >>= 8) {
                // The ink is at most 15, so multiplying turns each one into the ink without a
                // carry into the neighbouring pixel.
                const uint64_t eight = pixelOnes(rows & 0xFF) * ink;
                std::memcpy(at, &eight, sizeof eight);
            }
        }
    }
}

void drawTextCellPair(VideoMemory& video, uint8_t row, uint8_t column, uint8_t first, uint8_t second, uint8_t colour) {
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        // The caller must keep the column below 79: at 79 this path draws neither cell, while the
        // fallback below draws the first.
        if (row >= kTextRows || column + 1 >= kTextColumns) return;
        const uint8_t* a = textFontGlyph(first);
        const uint8_t* b = textFontGlyph(second);
        const uint64_t ink = colour & 0x0F;
        uint8_t* at = video.pixels.data() + static_cast<size_t>(row) * kTextCellHeight * kScreenWidth +
                      static_cast<size_t>(column) * kTextCellWidth;
        for (int r = 0; r < kTextCellHeight; ++r, at += kScreenWidth) {
            // The intrinsic takes the high half first, so the second character is passed first to
            // land on the right.
            const __m128i both = _mm_set_epi64x(static_cast<long long>(pixelOnes(b[r]) * ink),
                                                static_cast<long long>(pixelOnes(a[r]) * ink));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), both);
        }
        return;
    }
#endif
    drawTextCell(video, row, column, first, colour);
    drawTextCell(video, row, static_cast<uint8_t>(column + 1), second, colour);
}

void Machine::setVideoMode(uint8_t mode) {
    // Video memory is reset before the hook runs, so the back end sees the new mode's state.
    resetForMode(video, mode);
    videoModeChanged(mode);
}

void Machine::setTextCursor(uint8_t row, uint8_t column) {
    video.textRow = row;
    video.textColumn = column;
}

void Machine::writeCharacter(uint8_t code, uint8_t colour, uint16_t count) {
    // Working on copies leaves the cursor in place. From column 78, a count of 5 fills columns 78
    // and 79, then 0 to 2 of the next row.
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
    // Only '$' ends the text; a zero byte does not, so the caller must supply the '$'.
    for (const char* p = text; *p != '$'; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        const auto next = static_cast<uint8_t>(p[1]);
        // The next character must be an ordinary one: pairing with '$' would draw it and carry the
        // loop past the end, and a pair with '\r' or '\n' would draw a control code.
        if (c != '\r' && c != '\n' && next != '$' && next != '\r' && next != '\n' &&
            video.textColumn + 1 < kTextColumns) {
            // Both cells in this text row: the first one cannot wrap the cursor.
            drawTextCellPair(video, video.textRow, video.textColumn, c, next, kDefaultTextColour);
            video.textColumn = static_cast<uint8_t>(video.textColumn + 2);
            if (video.textColumn == kTextColumns) {
                video.textColumn = 0;
                ++video.textRow;
            }
            // Skips the second character of the pair; the loop's own step skips the first.
            ++p;
            continue;
        }
        // '\r' changes only the column and '\n' only the row, so a new line takes both.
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

void Machine::writeStringPlain(const char* text) {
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
    // Six bits a channel are kept, as in the VGA DAC: 0x3F is full strength and 0x40 wraps to 0.
    video.dac[index] = {static_cast<uint8_t>(red & 0x3F), static_cast<uint8_t>(green & 0x3F),
                        static_cast<uint8_t>(blue & 0x3F)};
}

void Machine::setDisplayStart(uint16_t start) {
    // Waiting comes before the store, so a frame presented during the wait still shows the old
    // start.
    waitForRetraceEnd();
    video.displayStart = start;
    displayStartChanged(start);
}

} // namespace quorvan
