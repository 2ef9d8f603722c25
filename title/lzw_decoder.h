#pragma once
// The LZW decoder of the title picture: one unbroken code stream, codes packed least-significant
// bit first, widths from minimum code size + 1 up to 12. The title sequence feeds its strings
// into picture rows; the same decoder takes any GIF image's codes once their sub-block length
// bytes are gone, which is how the tests and the benchmark hold it against other decoders.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>

#include "title/title_cells.h"

namespace quorvan {

// Points the decoder at a code stream and sets every cell to its initial value.
// The minimum code size is kept within 2..8, the sizes GIF pictures use.
void startCodeStream(TitleCells& t, const uint8_t* stream, uint32_t length,
                     uint8_t minimumCodeSize, uint16_t colourMask);

// The next code of `codeWidth` bits from `bitPosition` on. The three-byte window may reach two
// bytes past the stream; those bytes read as 0 and are masked away anyway.
inline uint16_t readCode(TitleCells& t) {
    const uint32_t p = t.bitPosition;
    t.bitPosition += t.codeWidth;
    const uint32_t byte = p >> 3;
    const uint8_t* s = t.stream;
    uint32_t v;
    if (byte + 2 < t.streamLength) {
        v = s[byte] | static_cast<uint32_t>(s[byte + 1]) << 8 | static_cast<uint32_t>(s[byte + 2]) << 16;
    } else {
        v = 0;
        for (uint32_t i = 0; i < 3; ++i)
            if (byte + i < t.streamLength) v |= static_cast<uint32_t>(s[byte + i]) << (8 * i);
    }
    return static_cast<uint16_t>((v >> (p & 7)) & t.codeMask);
}

inline void resetCodeTable(TitleCells& t) {
    t.codeWidth = t.initialCodeWidth;
    t.sizeLimit = static_cast<uint16_t>(1u << t.codeWidth);
    t.nextCode = t.firstFreeCode;
    t.codeMask = static_cast<uint16_t>(t.sizeLimit - 1);
}

// How a code's string is taken down its prefix chain: `fast` notices a chain that runs in a
// circle and fills the rest of the stack by copying the circle's pixels; `plain` steps through
// every link. Both give the same pixels and leave the same cells.
enum class ChainWalk { fast, plain };

// Pushes the suffixes of `c`'s chain below `sp` until a pixel code or the stack's `floor`, and
// gives the code it stopped at.
inline uint16_t followChainPlain(const TitleCells& t, uint16_t c, uint8_t*& sp, uint8_t* const floor) {
    while (c > t.colourMask && sp > floor) {
        *--sp = t.suffixTable[c];
        c = t.prefixTable[c];
    }
    return c;
}

// The same walk. A damaged stream's prefixes may run in a circle, and then every code it
// sends costs a stack full of links: Brent's cycle finding spots the circle within a few of
// its turns, and from there the pixels repeat with its period, so the rest of the stack is
// copied and the code it stops at is found within one more turn.
inline uint16_t followChain(const TitleCells& t, uint16_t c, uint8_t*& sp, uint8_t* const floor) {
    uint16_t mark = c;      // Brent's tortoise
    uint32_t power = 1, steps = 0;
    while (c > t.colourMask && sp > floor) {
        *--sp = t.suffixTable[c];
        c = t.prefixTable[c];
        ++steps;
        if (c == mark) {
            // Every code from `mark` on is in the circle (each was above the colour mask), so
            // the plain walk would only stop at the floor, pushing the same `steps` pixels
            // over and over.
            const uint32_t period = steps;
            const auto rest = static_cast<uint32_t>(sp - floor);
            uint32_t block = period;   // pixels above sp known to repeat with the period
            while (sp > floor) {
                const auto n = std::min<uint32_t>(block, static_cast<uint32_t>(sp - floor));
                std::memcpy(sp - n, sp - n + block, n);
                sp -= n;
                block *= 2;
            }
            for (uint32_t i = rest % period; i > 0; --i) c = t.prefixTable[c];
            return c;
        }
        if (steps == power) {
            mark = c;
            power *= 2;
            steps = 0;
        }
    }
    return c;
}

// One code: reads it, hands its string to `sink(pixels, count)` and grows the table.
// False at the end code, and when the stream has no whole code left (it ended without one).
template <ChainWalk kWalk = ChainWalk::fast, class Sink>
inline bool decodeNextCode(TitleCells& t, Sink& sink) {
    if (static_cast<uint64_t>(t.bitPosition) + t.codeWidth > static_cast<uint64_t>(t.streamLength) * 8) return false;
    uint16_t code = readCode(t);
    if (code == t.endCode) return false;

    uint8_t* const top = t.stringStack.data() + t.stringStack.size();
    uint8_t* sp = top;
    if (code == t.clearCode) {
        t.clearPending = 1;
        resetCodeTable(t);
        // Taken as a pixel as it comes, even when it is the clear or the end code.
        code = readCode(t);
        t.prevCode = code;
        t.firstPixel = static_cast<uint8_t>(code & t.colourMask);
        *--sp = t.firstPixel;
    } else {
        uint16_t c = code;
        if (code >= t.nextCode) {
            // Not in the table yet: the previous string and its own first pixel.
            c = t.prevCode;
            *--sp = t.firstPixel;
        }
        // A well-formed stream never fills the stack; a damaged one, whose prefixes may even run
        // in a circle, stops at its bottom.
        uint8_t* const floor = t.stringStack.data() + 1;
        c = kWalk == ChainWalk::fast ? followChain(t, c, sp, floor) : followChainPlain(t, c, sp, floor);
        t.firstPixel = static_cast<uint8_t>(c & t.colourMask);
        *--sp = t.firstPixel;
    }
    sink(static_cast<const uint8_t*>(sp), static_cast<size_t>(top - sp));

    if (t.clearPending) {
        t.clearPending = 0;
        return true;
    }
    // A full table takes no more entries until the next clear code: GIF encoders may go on
    // with 12-bit codes for a while before they send it.
    if (t.nextCode < kCodeTableSize) {
        t.suffixTable[t.nextCode] = t.firstPixel;
        t.prefixTable[t.nextCode] = t.prevCode;
        ++t.nextCode;
        if (t.nextCode >= t.sizeLimit) {
            t.sizeLimit = static_cast<uint16_t>(t.sizeLimit * 2);
            if (t.codeWidth < kMaxCodeWidth) {
                ++t.codeWidth;
                t.codeMask = static_cast<uint16_t>((1u << t.codeWidth) - 1);
            }
        }
    }
    t.prevCode = code;
    return true;
}

// Decodes the whole stream from where the decoder stands.
template <ChainWalk kWalk = ChainWalk::fast, class Sink>
inline void decodeCodeStream(TitleCells& t, Sink& sink) {
    while (decodeNextCode<kWalk>(t, sink)) {
    }
}

} // namespace quorvan
