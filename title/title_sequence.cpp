#include "title/title_sequence.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "graphics/screen.h"
#include "title/lzw_decoder.h"
#include "title/title_picture.h"

namespace quorvan {

namespace {
constexpr uint8_t kSkyColour = 4;
constexpr uint8_t kEdgeColour = 11;
constexpr uint8_t kFadeSkyStart = 63;
constexpr uint8_t kFadeEdgeStart = 55;
constexpr uint32_t kWaitTicks = 2;

// Sky blue, red lettering, and the edges in a blue brighter than the sky.
constexpr PaletteEntry kTitlePalette[] = {
    {kSkyColour, 0, 0, 55},
    {9, 63, 0, 0},
    {kEdgeColour, 0, 0, 63},
};

uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
} // namespace

void readTitleHeader(TitleCells& t, const uint8_t* picture, size_t size) {
    if (size <= kTitleCodeStreamOffset) {
        startCodeStream(t, picture, 0, kTitleMinimumCodeSize, 15);
        t.imageWidth = kTitleWidth;
        return;
    }
    const uint8_t tableBits = picture[kTitleScreenFlagsOffset] & 0x07;
    const auto colourMask = static_cast<uint16_t>((2u << tableBits) - 1);
    startCodeStream(t, picture + kTitleCodeStreamOffset,
                    static_cast<uint32_t>(size - kTitleCodeStreamOffset),
                    picture[kTitleMinimumCodeSizeOffset], colourMask);
    // rowBuffer holds one row of the screen: a wider picture is cut to it.
    t.imageWidth = std::clamp<uint16_t>(word(picture + kTitleImageWidthOffset), 1, kTitleWidth);
}

void flushPictureRow(State& s) {
    TitleCells& t = s.title;
    // A stream with more rows than the picture has no screen row for them.
    if (t.pictureRow < kTitleRows) {
        const uint16_t y = t.rowOffsetTable[t.pictureRow] / kBytesPerRow;
        // Each pixel as writePixel would store it, its low four bits; a row past video memory
        // is dropped as its writes would be.
        if (y < kVideoRows) {
            static_assert(kTitleWidth <= kScreenWidth);
            uint8_t* const row = s.machine.video.pixels.data() + static_cast<size_t>(y) * kScreenWidth;
            for (size_t x = 0; x < kTitleWidth; ++x) row[x] = t.rowBuffer[x] & 0x0F;
        }
    }
    ++t.pictureRow;
}

namespace {
// A string's pixels into rowBuffer, each row to the screen as it fills.
void putIntoRows(State& s, std::span<const uint8_t> pixels) {
    TitleCells& t = s.title;
    while (!pixels.empty()) {
        const size_t n = std::min<size_t>(pixels.size(), t.imageWidth - t.rowFill);
        std::memcpy(t.rowBuffer.data() + t.rowFill, pixels.data(), n);
        t.rowFill = static_cast<uint16_t>(t.rowFill + n);
        pixels = pixels.subspan(n);
        if (t.rowFill == t.imageWidth) {
            flushPictureRow(s);
            t.rowFill = 0;
        }
    }
}
} // namespace

void decodeTitlePicture(State& s) {
    TitleCells& t = s.title;
    // The picture is whole once its last row is written: a damaged stream may go on for
    // thousands of rows more, which have no row of the screen, and past 65,535 of them the row
    // count would come round to the top of the picture and write over it. The decode ends with
    // the code that completes the last row; the picture's own stream has its end code there.
    while (t.pictureRow < kTitleRows) {
        const std::span<const uint8_t> string = decodeNextCode(t);
        if (string.empty()) return;
        putIntoRows(s, string);
    }
}

void setTitlePalette(State& s) { setPaletteEntries(s, kTitlePalette, std::size(kTitlePalette)); }

void fadeTitlePalette(State& s) {
    uint8_t sky = kFadeSkyStart, edge = kFadeEdgeStart;
    for (;;) {
        s.machine.setDacRegister(dacRegisterOf(kSkyColour), 0, 0, sky);
        s.machine.setDacRegister(dacRegisterOf(kEdgeColour), 0, 0, edge);
        --sky;
        --edge;
        if (edge == 0) return;
        waitTicks(s);
    }
}

void waitTicks(State& s) {
    const uint32_t start = s.machine.ticks();
    // Unsigned difference: a count that wraps still waits its two ticks. Polling the keyboard
    // meanwhile lets the window show the new colours and keeps its events flowing; a key
    // stays waiting for the end of the title.
    while (s.machine.ticks() - start < kWaitTicks) s.machine.keyWaiting();
}

void showTitlePicture(State& s) {
    TitleCells& t = s.title;
    for (uint16_t r = 0; r < kTitleRows; ++r) t.rowOffsetTable[r] = static_cast<uint16_t>(r * kBytesPerRow);
    readTitleHeader(t, titlePicture, titlePictureSize);
    s.shared.savedVideoMode = s.machine.videoMode();
    setGraphicsMode(s);
    setTitlePalette(s);
    t.clearPending = 0;
    decodeTitlePicture(s);
    fadeTitlePalette(s);
    (void)s.machine.readKey();
    setGraphicsMode(s);
}

} // namespace quorvan
