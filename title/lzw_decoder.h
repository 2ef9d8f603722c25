#pragma once
// The LZW decoder of the title picture: one unbroken code stream, codes packed least-significant
// bit first, widths from minimum code size + 1 up to 12. The title sequence feeds its strings
// into picture rows; the same decoder takes any GIF image's codes once their sub-block length
// bytes are gone, which is how the tests and the benchmark hold it against other decoders.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "state/state.h"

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

// The rest of the stack below `sp`, down to `floor`, for a chain found to run in a circle of
// `period` links whose last pixels lie just above `sp`: every code from there on is in the
// circle (each was above the colour mask), so the plain walk would only stop at the floor,
// pushing the same `period` pixels over and over. Gives the code it would stop at.
inline uint16_t fillWithCircle(const TitleCells& t, uint16_t c, uint32_t period, uint8_t*& sp, uint8_t* const floor) {
    const auto rest = static_cast<uint32_t>(sp - floor);
    uint32_t block = period; // pixels above sp known to repeat with the period
    while (sp > floor) {
        const auto n = std::min<uint32_t>(block, static_cast<uint32_t>(sp - floor));
        std::memcpy(sp - n, sp - n + block, n);
        sp -= n;
        block *= 2;
    }
    for (uint32_t i = rest % period; i > 0; --i) c = t.prefixTable[c];
    return c;
}

// The same walk. A damaged stream's prefixes may run in a circle, and then every code it
// sends costs a stack full of links: Brent's cycle finding spots the circle within a few of
// its turns, and from there the pixels repeat with its period, so the rest of the stack is
// copied and the code it stops at is found within one more turn.
// The tables are read through pointers held in registers, and the pixels gathered eight to a
// word and stored at once: a store of a byte at a time, each checked on its own under the
// sanitizers, cost as much as the links.
inline uint16_t followChain(const TitleCells& t, uint16_t c, uint8_t*& sp, uint8_t* const floor) {
    const uint16_t mask = t.colourMask;
    const uint16_t* const prefix = t.prefixTable.data();
    const uint8_t* const suffix = t.suffixTable.data();
    uint8_t* top = sp;
    uint16_t mark = c; // Brent's tortoise
    uint32_t power = 1, steps = 0;
    while (c > mask && top - floor >= 8) {
        uint64_t eight = 0;
        int shift = 56; // the first pixel goes just below `top`: the word's last byte
        bool circle = false;
        do {
            eight |= static_cast<uint64_t>(suffix[c]) << shift;
            c = prefix[c];
            shift -= 8;
            ++steps;
            if (c == mark) {
                circle = true;
                break;
            }
            if (steps == power) {
                mark = c;
                power *= 2;
                steps = 0;
            }
        } while (shift >= 0 && c > mask);
        const int n = (56 - shift) / 8;
        if (n < 8) {
            // The stack's bytes below the n pixels keep what they held.
            uint64_t below;
            std::memcpy(&below, top - 8, 8);
            eight |= below & (~uint64_t{0} >> (8 * n));
        }
        std::memcpy(top - 8, &eight, 8);
        top -= n;
        if (circle) {
            sp = top;
            return fillWithCircle(t, c, steps, sp, floor);
        }
    }
    // Fewer than eight bytes left above the floor.
    while (c > mask && top > floor) {
        *--top = suffix[c];
        c = prefix[c];
        ++steps;
        if (c == mark) {
            sp = top;
            return fillWithCircle(t, c, steps, sp, floor);
        }
        if (steps == power) {
            mark = c;
            power *= 2;
            steps = 0;
        }
    }
    sp = top;
    return c;
}

// Entry nextCode: prevCode's string and firstPixel. The codes widen when it fills their range.
inline void addTableEntry(TitleCells& t) {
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
    if (t.nextCode < kCodeTableSize) addTableEntry(t);
    t.prevCode = code;
    return true;
}

// Where the strings of the codes read lately lie among the pixels decoded last, so that a code
// whose string is known is copied from there instead of walked down its chain: walking costs a
// table look-up per pixel, copying a memcpy per code. A string is known when it is its code's
// chain for as long as the table stands (until the next clear code): a pixel code's; a table
// entry's made from a known string and the first pixel after it, whose chain runs down to
// entries made before it since the clear; a code equal to nextCode after a known string.
// Damaged streams make entries that are not known, and those are walked as before.
// The scratch of one decode, kept on its caller's stack: none of the decoder's cells.
struct StringWindow {
    static constexpr uint32_t kSize = 1u << 17;      // pixels kept, a power of two
    static constexpr uint32_t kForgetAt = 1u << 31;  // `end` starts again from 0 past this
    // Shorter strings are walked: a few links cost less than keeping and copying them.
    static constexpr uint16_t kCopiedFrom = 8;
    std::array<uint8_t, kSize> pixels;                // pixel i of the decode at i % kSize, where kept
    std::array<uint32_t, kCodeTableSize> start;       // of an entry's string, where it is known
    std::array<uint16_t, kCodeTableSize> length{};    // 0: not known
    uint32_t end = 0;         // pixels decoded since the window started
    uint32_t prevStart = 0;   // where the previous code's string starts
    uint16_t prevLength = 0;  // its length when it is known, else 0
};

inline void moveSixteen(uint8_t* to, const uint8_t* from) {
#ifdef __SSE2__
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + 8, &b, 8);
#endif
}

// Sixteen bytes at a time, the last move overlapping the one before where the count is no
// multiple of sixteen: under the sanitizers a call of memcpy costs more than many such moves,
// each checked once, until strings are long. The two ranges never overlap.
inline void copyPixels(uint8_t* to, const uint8_t* from, uint32_t n) {
    if (n < 8) {
        for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
    } else if (n < 16) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n <= 1024) {
        for (uint32_t i = 0; i + 16 < n; i += 16) moveSixteen(to + i, from + i);
        moveSixteen(to + n - 16, from + n - 16);
    } else {
        std::memcpy(to, from, n);
    }
}

inline void copyFromWindow(const StringWindow& w, uint32_t from, uint8_t* to, uint32_t n) {
    const uint32_t at = from & (StringWindow::kSize - 1);
    const uint32_t first = std::min(n, StringWindow::kSize - at);
    copyPixels(to, w.pixels.data() + at, first);
    if (first < n) copyPixels(to + first, w.pixels.data(), n - first);
}

// Pixels `from` on as those of the decode from position `end` on.
inline void copyIntoWindow(StringWindow& w, uint32_t end, const uint8_t* from, uint32_t n) {
    const uint32_t at = end & (StringWindow::kSize - 1);
    const uint32_t first = std::min(n, StringWindow::kSize - at);
    copyPixels(w.pixels.data() + at, from, first);
    if (first < n) copyPixels(w.pixels.data(), from + first, n - first);
}

// The cells a code reads and changes, held as locals while a run of codes is decoded with a
// window, with the window's own counts: under the sanitizers every access of a cell in memory
// is checked, and a code made some forty of them. The tables, the stack and the window's
// pixels stay where they are. Its steps are those of readCode, resetCodeTable and
// addTableEntry on the cells.
struct CodeRegisters {
    const uint8_t* stream;
    uint32_t streamLength, bitPosition;
    uint16_t colourMask, clearCode, endCode, firstFreeCode, initialCodeWidth;
    uint16_t codeWidth, codeMask, sizeLimit, nextCode, prevCode;
    uint8_t firstPixel, clearPending;
    uint32_t end, prevStart;
    uint16_t prevLength;

    CodeRegisters(const TitleCells& t, const StringWindow& w)
        : stream(t.stream), streamLength(t.streamLength), bitPosition(t.bitPosition), colourMask(t.colourMask),
          clearCode(t.clearCode), endCode(t.endCode), firstFreeCode(t.firstFreeCode),
          initialCodeWidth(t.initialCodeWidth), codeWidth(t.codeWidth), codeMask(t.codeMask), sizeLimit(t.sizeLimit),
          nextCode(t.nextCode), prevCode(t.prevCode), firstPixel(t.firstPixel), clearPending(t.clearPending),
          end(w.end), prevStart(w.prevStart), prevLength(w.prevLength) {}
    void storeInto(TitleCells& t, StringWindow& w) const {
        t.bitPosition = bitPosition;
        t.codeWidth = codeWidth;
        t.codeMask = codeMask;
        t.sizeLimit = sizeLimit;
        t.nextCode = nextCode;
        t.prevCode = prevCode;
        t.firstPixel = firstPixel;
        t.clearPending = clearPending;
        w.end = end;
        w.prevStart = prevStart;
        w.prevLength = prevLength;
    }

    uint16_t readCode() {
        const uint32_t p = bitPosition;
        bitPosition += codeWidth;
        const uint32_t byte = p >> 3;
        uint32_t v;
        if (byte + 3 < streamLength) {
            // One load of four bytes where the stream has them: the fourth is masked away.
            std::memcpy(&v, stream + byte, 4);
            v = le32(v);
        } else if (byte + 2 < streamLength) {
            v = stream[byte] | static_cast<uint32_t>(stream[byte + 1]) << 8 | static_cast<uint32_t>(stream[byte + 2]) << 16;
        } else {
            v = 0;
            for (uint32_t i = 0; i < 3; ++i)
                if (byte + i < streamLength) v |= static_cast<uint32_t>(stream[byte + i]) << (8 * i);
        }
        return static_cast<uint16_t>((v >> (p & 7)) & codeMask);
    }
    static uint32_t le32(uint32_t v) {
        if constexpr (std::endian::native == std::endian::little) return v;
        else return __builtin_bswap32(v);
    }
    void resetCodeTable() {
        codeWidth = initialCodeWidth;
        sizeLimit = static_cast<uint16_t>(1u << codeWidth);
        nextCode = firstFreeCode;
        codeMask = static_cast<uint16_t>(sizeLimit - 1);
    }
    void addTableEntry(TitleCells& t) {
        t.suffixTable[nextCode] = firstPixel;
        t.prefixTable[nextCode] = prevCode;
        ++nextCode;
        if (nextCode >= sizeLimit) {
            sizeLimit = static_cast<uint16_t>(sizeLimit * 2);
            if (codeWidth < kMaxCodeWidth) {
                ++codeWidth;
                codeMask = static_cast<uint16_t>((1u << codeWidth) - 1);
            }
        }
    }
};

// decodeNextCode with the strings of known codes copied from `w`, on the cells in `r`.
template <class Sink>
[[gnu::always_inline]] inline bool decodeNextCode(CodeRegisters& r, TitleCells& t, StringWindow& w, Sink& sink) {
    if (static_cast<uint64_t>(r.bitPosition) + r.codeWidth > static_cast<uint64_t>(r.streamLength) * 8) return false;
    uint16_t code = r.readCode();
    if (code == r.endCode) return false;
    if (r.end >= StringWindow::kForgetAt) {
        // Positions would wrap: what is known is forgotten, and learnt again from pixel codes.
        w.length.fill(0);
        r.prevLength = 0;
        r.end = 0;
    }

    uint8_t* const top = t.stringStack.data() + t.stringStack.size();
    uint8_t* sp = top;
    const uint8_t* string = nullptr; // the string, where it is not on the stack
    uint32_t n = 0;
    bool known;
    if (code == r.clearCode) {
        r.clearPending = 1;
        r.resetCodeTable();
        code = r.readCode();
        r.prevCode = code;
        r.firstPixel = static_cast<uint8_t>(code & r.colourMask);
        *--sp = r.firstPixel;
        known = code <= r.colourMask;
    } else if (code < r.nextCode && code > r.colourMask && code >= r.firstFreeCode &&
               w.length[code] >= StringWindow::kCopiedFrom && r.end - w.start[code] <= StringWindow::kSize) {
        const uint16_t length = w.length[code];
        const uint32_t start = w.start[code];
        const uint32_t from = start & (StringWindow::kSize - 1);
        if (from + length <= StringWindow::kSize && r.end - start + length <= StringWindow::kSize) {
            // Whole where it lies, and out of reach of its own copy into the window below: the
            // string goes to the sink and into the window from there, not through the stack.
            string = w.pixels.data() + from;
        } else {
            sp -= length;
            copyFromWindow(w, start, sp, length);
            string = sp;
        }
        n = length;
        r.firstPixel = *string;
        known = true;
    } else if (code >= r.nextCode && r.prevLength + 1 >= StringWindow::kCopiedFrom && r.prevLength < kStringStackSize &&
               r.end - r.prevStart <= StringWindow::kSize) {
        // The previous string, known to be prevCode's chain, and its own first pixel.
        *--sp = r.firstPixel;
        sp -= r.prevLength;
        copyFromWindow(w, r.prevStart, sp, r.prevLength);
        r.firstPixel = *sp;
        known = code == r.nextCode && code > r.colourMask;
    } else {
        uint16_t c = code;
        if (code >= r.nextCode) {
            c = r.prevCode;
            *--sp = r.firstPixel;
        }
        c = followChain(t, c, sp, t.stringStack.data() + 1);
        r.firstPixel = static_cast<uint8_t>(c & r.colourMask);
        *--sp = r.firstPixel;
        if (code < r.nextCode) known = code <= r.colourMask || (code >= r.firstFreeCode && w.length[code] != 0);
        else known = code == r.nextCode && code > r.colourMask && r.prevLength != 0 && r.prevLength < kStringStackSize;
    }
    if (string == nullptr) {
        string = sp;
        n = static_cast<uint32_t>(top - sp);
    }
    sink(string, static_cast<size_t>(n));
    // Only known strings long enough for the entry made from them to be copied are ever
    // copied back, with the first pixel of the string after each (that entry's last): of any
    // other string, that pixel is all that is kept.
    const uint32_t at = r.end;
    if (known && n + 1 >= StringWindow::kCopiedFrom) copyIntoWindow(w, at, string, n);
    else w.pixels[at & (StringWindow::kSize - 1)] = *string;
    r.end += n;

    if (r.clearPending) {
        r.clearPending = 0;
    } else {
        if (r.nextCode < kCodeTableSize) {
            // The previous string and the first pixel of this one, which follows it.
            w.start[r.nextCode] = r.prevStart;
            w.length[r.nextCode] =
                r.prevLength != 0 && r.prevLength < kStringStackSize ? static_cast<uint16_t>(r.prevLength + 1) : 0;
            r.addTableEntry(t);
        }
        r.prevCode = code;
    }
    r.prevStart = at;
    r.prevLength = known ? static_cast<uint16_t>(n) : 0;
    return true;
}

// decodeNextCode with the strings of known codes copied from `w`, which must have seen every
// code since `t` was last started or since it was made. The same pixels and cells.
template <class Sink>
inline bool decodeNextCode(TitleCells& t, StringWindow& w, Sink& sink) {
    CodeRegisters r(t, w);
    const bool more = decodeNextCode(r, t, w, sink);
    r.storeInto(t, w);
    return more;
}

// Decodes the stream from where the decoder stands, to its end or until `done()`, which is
// asked before each code: `fast` copies known strings from a window of its own and spots
// circles; `plain` walks every chain link by link.
template <ChainWalk kWalk = ChainWalk::fast, class Sink, class Done>
inline void decodeCodeStream(TitleCells& t, Sink& sink, Done done) {
    if constexpr (kWalk == ChainWalk::fast) {
        StringWindow w;
        CodeRegisters r(t, w);
        while (!done() && decodeNextCode(r, t, w, sink)) {
        }
        r.storeInto(t, w);
    } else {
        while (!done() && decodeNextCode<kWalk>(t, sink)) {
        }
    }
}

template <ChainWalk kWalk = ChainWalk::fast, class Sink>
inline void decodeCodeStream(TitleCells& t, Sink& sink) {
    decodeCodeStream<kWalk>(t, sink, [] { return false; });
}

} // namespace quorvan
