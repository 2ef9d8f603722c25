#include "title/lzw_decoder.h"

#include <algorithm>

namespace quorvan {

namespace {

void resetCodeTable(TitleCells& t) {
    t.codeWidth = t.initialCodeWidth;
    t.sizeLimit = static_cast<uint16_t>(1u << t.codeWidth);
    t.nextCode = t.firstFreeCode;
    t.codeMask = static_cast<uint16_t>(t.sizeLimit - 1);
}

// Entry nextCode: prevCode's string and firstPixel. The codes widen when it fills their range.
void addTableEntry(TitleCells& t) {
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

// Pushes the suffixes of `c`'s chain below `sp`, link by link, until a pixel code or the
// stack's `floor`, and gives the code it stopped at. A well-formed stream never reaches the
// floor; a damaged one, whose prefixes may even run in a circle, stops there, so that every
// code costs at most a stack full of links.
uint16_t followChain(const TitleCells& t, uint16_t c, uint8_t*& sp, const uint8_t* floor) {
    const uint16_t colourMask = t.colourMask;
    while (c > colourMask && sp > floor) {
        *--sp = t.suffixTable[c];
        c = t.prefixTable[c];
    }
    return c;
}

} // namespace

void startCodeStream(TitleCells& t, const uint8_t* stream, uint32_t length, uint8_t minimumCodeSize,
                     uint16_t colourMask) {
    minimumCodeSize = std::clamp<uint8_t>(minimumCodeSize, 2, 8);
    t.stream = stream;
    t.streamLength = length;
    t.colourMask = colourMask;
    t.clearCode = static_cast<uint16_t>(1u << minimumCodeSize);
    t.endCode = static_cast<uint16_t>(t.clearCode + 1);
    t.firstFreeCode = static_cast<uint16_t>(t.clearCode + 2);
    t.initialCodeWidth = static_cast<uint16_t>(minimumCodeSize + 1);
    t.bitPosition = 0;
    // Needs initialCodeWidth and firstFreeCode set above: a minimum size of 8 gives 9-bit codes
    // with entries from 258.
    resetCodeTable(t);
    t.prevCode = 0;
    t.firstPixel = 0;
    t.clearPending = 0;
    t.rowFill = 0;
    t.pictureRow = 0;
}

uint16_t readCode(TitleCells& t) {
    const uint32_t p = t.bitPosition;
    t.bitPosition += t.codeWidth;
    // A code spans at most three bytes: 12 bits from any bit of the first.
    const uint32_t byte = p >> 3;
    uint32_t v = 0;
    for (uint32_t i = 0; i < 3 && byte + i < t.streamLength; ++i) v |= static_cast<uint32_t>(t.stream[byte + i]) << (8 * i);
    return static_cast<uint16_t>((v >> (p & 7)) & t.codeMask);
}

std::span<const uint8_t> decodeNextCode(TitleCells& t) {
    if (static_cast<uint64_t>(t.bitPosition) + t.codeWidth > static_cast<uint64_t>(t.streamLength) * 8) return {};
    uint16_t code = readCode(t);
    if (code == t.endCode) return {};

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
        // The bottom byte is kept for the first pixel, pushed below the chain's suffixes.
        c = followChain(t, c, sp, t.stringStack.data() + 1);
        t.firstPixel = static_cast<uint8_t>(c & t.colourMask);
        *--sp = t.firstPixel;
    }
    const std::span<const uint8_t> string(sp, top);

    if (t.clearPending) {
        // The code after a clear code makes no entry.
        t.clearPending = 0;
        return string;
    }
    // A full table takes no more entries until the next clear code: GIF encoders may go on
    // with 12-bit codes for a while before they send it.
    if (t.nextCode < kCodeTableSize) addTableEntry(t);
    t.prevCode = code;
    return string;
}

} // namespace quorvan
