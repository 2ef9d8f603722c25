#include "graphics/flood_fill.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/plate_buffer.h"
#include "graphics/cursors.h"
#include "graphics/pixel_rows.h"
#include "graphics/screen.h"

namespace quorvan {

namespace {
// No pixel has this colour: below the last row there is nothing to fill downward.
constexpr uint16_t kBelowThePicture = 0x100;

// Outside the picture counts as a boundary, so a run or a pass stops at its edges.
bool emptyAt(const State& s, uint16_t x, uint16_t y) {
    return x < kScreenWidth && y < kVideoRows && readPixel(s, x, y) == 0;
}
// Eight pixels of a row as one word: pixel x in the low byte.
uint64_t eightPixels(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void storeEight(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

#if defined(__SSE2__)
// Sixteen pixels at a time: aligned loads and stores of 16 bytes are one access each for the
// sanitizers and one pass of the loop, where most of a fill's time goes.
constexpr size_t kVector = 16;

// 0xFF in the first `count` bytes (0 to 16) of a vector.
__m128i firstBytes(int count) {
    alignas(16) static constexpr uint8_t kOnes[2 * kVector] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOnes + kVector - count));
}
// A bit for each coloured byte, byte 0 in bit 0.
int colouredBytes(__m128i v) { return ~_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) & 0xFFFF; }

// The 16 bytes at p, of which the first `count` are the run's next pixels: inks those up to
// the first coloured one; returns how many were empty before it (count where all were).
int inkFirstEmpty(uint8_t* p, int count, __m128i inks) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int coloured = colouredBytes(v) | (1 << count);
    const int empty = std::countr_zero(static_cast<unsigned>(coloured));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(v, _mm_and_si128(inks, firstBytes(empty))));
    return empty;
}
// The 16 bytes ending at p (p[-15] to p[0]), of which the last `count` are the run's next
// pixels leftward: inks those down to the last coloured one; returns how many were empty.
int inkLastEmpty(uint8_t* p, int count, __m128i inks) {
    uint8_t* at = p - (kVector - 1);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Bits from the top: bit 15 is p[0].
    const unsigned coloured = static_cast<unsigned>(colouredBytes(v)) << 16 | (0x80000000u >> count);
    const int empty = std::countl_zero(coloured);
    const __m128i above = _mm_andnot_si128(firstBytes(static_cast<int>(kVector) - empty), inks);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(v, above));
    return empty;
}
#endif

// From x rightward over the empty pixels of the row; returns the column of the boundary.
// Eight pixels at a time (sixteen where the machine has vectors): a word with a coloured pixel
// ends the run at its lowest such byte, and only the empty bytes below it are inked.
uint16_t runRight(uint8_t* row, uint16_t x, uint8_t ink) {
    if (x >= kScreenWidth) return x;
    const uint64_t inks = inkInEveryByte(ink);
#if defined(__SSE2__)
    const __m128i inkVector = _mm_set1_epi8(static_cast<char>(ink));
    if (x + kVector <= kScreenWidth) {
        // Up to the next 16-byte boundary, then aligned.
        const int head = static_cast<int>(kVector - (reinterpret_cast<uintptr_t>(row + x) & (kVector - 1)));
        const int empty = inkFirstEmpty(row + x, head, inkVector);
        x = static_cast<uint16_t>(x + empty);
        if (empty < head) return x;
        // Two vectors a pass while both are empty, the loop's own work halved.
        while (x + 2 * kVector <= kScreenWidth) {
            __m128i* at = reinterpret_cast<__m128i*>(row + x);
            if (colouredBytes(_mm_or_si128(_mm_load_si128(at), _mm_load_si128(at + 1))) != 0) break;
            _mm_store_si128(at, inkVector);
            _mm_store_si128(at + 1, inkVector);
            x = static_cast<uint16_t>(x + 2 * kVector);
        }
        while (x + kVector <= kScreenWidth) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(row + x));
            const int coloured = colouredBytes(v);
            if (coloured != 0) {
                const int run = std::countr_zero(static_cast<unsigned>(coloured));
                _mm_store_si128(reinterpret_cast<__m128i*>(row + x), _mm_or_si128(v, _mm_and_si128(inkVector, firstBytes(run))));
                return static_cast<uint16_t>(x + run);
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(row + x), inkVector);
            x = static_cast<uint16_t>(x + kVector);
        }
    }
#endif
    while (x + 8 <= kScreenWidth) {
        const uint64_t v = eightPixels(row + x);
        if (v != 0) {
            const int empty = std::countr_zero(v) / 8; // 0 to 7
            const uint64_t below = (uint64_t{1} << (8 * empty)) - 1;
            storeEight(row + x, v | (inks & below));
            return static_cast<uint16_t>(x + empty);
        }
        storeEight(row + x, inks);
        x = static_cast<uint16_t>(x + 8);
    }
    while (x < kScreenWidth && row[x] == 0) row[x++] = ink;
    return x;
}

// From x leftward, the same eight (or sixteen) pixels at a time ending at the highest coloured
// byte; past column 0 the column wraps to 65535, outside the picture.
uint16_t runLeft(uint8_t* row, uint16_t start, uint8_t ink) {
    if (start >= kScreenWidth) return start;
    const uint64_t inks = inkInEveryByte(ink);
    int32_t x = start;
#if defined(__SSE2__)
    const __m128i inkVector = _mm_set1_epi8(static_cast<char>(ink));
    if (x >= static_cast<int32_t>(kVector - 1)) {
        // Down to a 16-byte boundary (the byte after x - head), then aligned.
        const int head = static_cast<int>(((reinterpret_cast<uintptr_t>(row + x) + 1) & (kVector - 1)));
        const int count = head == 0 ? static_cast<int>(kVector) : head;
        const int empty = inkLastEmpty(row + x, count, inkVector);
        x -= empty;
        if (empty < count) return static_cast<uint16_t>(x);
        while (x >= static_cast<int32_t>(2 * kVector - 1)) {
            __m128i* at = reinterpret_cast<__m128i*>(row + x - (2 * kVector - 1));
            if (colouredBytes(_mm_or_si128(_mm_load_si128(at), _mm_load_si128(at + 1))) != 0) break;
            _mm_store_si128(at, inkVector);
            _mm_store_si128(at + 1, inkVector);
            x -= static_cast<int32_t>(2 * kVector);
        }
        while (x >= static_cast<int32_t>(kVector - 1)) {
            uint8_t* at = row + x - (kVector - 1);
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
            const unsigned coloured = static_cast<unsigned>(colouredBytes(v));
            if (coloured != 0) {
                const int run = std::countl_zero(coloured << 16);
                const __m128i above = _mm_andnot_si128(firstBytes(static_cast<int>(kVector) - run), inkVector);
                _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(v, above));
                return static_cast<uint16_t>(x - run);
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(at), inkVector);
            x -= static_cast<int32_t>(kVector);
        }
    }
#endif
    while (x >= 7) {
        const uint64_t v = eightPixels(row + x - 7);
        if (v != 0) {
            const int empty = std::countl_zero(v) / 8; // 0 to 7
            const uint64_t above = empty == 0 ? 0 : ~uint64_t{0} << (64 - 8 * empty);
            storeEight(row + x - 7, v | (inks & above));
            return static_cast<uint16_t>(x - empty);
        }
        storeEight(row + x - 7, inks);
        x -= 8;
    }
    while (x >= 0 && row[x] == 0) row[x--] = ink;
    return static_cast<uint16_t>(x);
}

} // namespace

void fillSpan(State& s) {
    auto& c = s.shared;
    const uint16_t start = c.penX, y = c.penY;
    const uint8_t colour = c.drawColour;
    if (y < kVideoRows && start < kScreenWidth) {
        // One row of the picture: the run stops at a coloured pixel or at either edge. The start
        // pixel counts as empty and both runs ink it: it is inked once, and each run starts
        // beside it, so that neither reads back the byte just stored.
        uint8_t* row = s.machine.video.pixels.data() + y * kScreenWidth;
        const uint8_t ink = colour & 0x0F;
        row[start] = ink;
        runRight(row, static_cast<uint16_t>(start + 1), ink);
        c.penX = runLeft(row, static_cast<uint16_t>(start - 1), ink); // on the left boundary; 65535 past column 0
        return;
    }
    c.penX = start; // outside the picture every pixel is a boundary
}

void fillSpanPlain(State& s) {
    auto& c = s.shared;
    const uint16_t start = c.penX, y = c.penY;
    uint16_t x = start;
    writePixel(s, x, y, 0);
    for (; emptyAt(s, x, y); ++x) writePixel(s, x, y, c.drawColour);
    x = start;
    writePixel(s, x, y, 0);
    for (; emptyAt(s, x, y); --x) writePixel(s, x, y, c.drawColour);
    c.penX = x;
}

bool floodFill(State& s) {
    auto& c = s.shared;
    auto& g = s.graphics;
    if (!c.replaying && !plateHasRoom(s, kFillRecordSize)) return false;

    g.fillSeedX = c.cursorX;
    g.fillSeedY = c.cursorY;
    c.penX = c.cursorX;
    c.penY = c.cursorY;
    const uint16_t below = static_cast<uint16_t>(c.cursorY + 1);
    g.fillBelowColour = below < kVideoRows ? readPixel(s, c.cursorX, below) : kBelowThePicture;
    fillSpan(s);

    const uint16_t aboveTop = static_cast<uint16_t>(c.regionTop - 1);
    for (;;) {
        --c.penY;
        if (c.penY == aboveTop) break;
        c.penX = g.fillSeedX;
        if (!emptyAt(s, c.penX, c.penY)) break;
        fillSpan(s);
    }

    if (g.fillBelowColour == 0) {
        g.fillSeedX = c.cursorX;
        g.fillSeedY = below;
        c.penX = c.cursorX;
        c.penY = below;
        fillSpan(s);
        const uint16_t belowBottom = static_cast<uint16_t>(c.regionBottom + 1);
        for (;;) {
            ++c.penY;
            if (c.penY == belowBottom) break;
            c.penX = g.fillSeedX;
            if (!emptyAt(s, c.penX, c.penY)) break;
            fillSpan(s);
        }
    }

    if (!c.replaying) appendFill(s, g.fillSeedX, g.fillSeedY);
    g.cursorUnderColour = readPixel(s, c.cursorX, c.cursorY);
    if (!c.replaying) drawCursor(s);
    return true;
}

} // namespace quorvan
