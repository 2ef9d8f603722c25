/*
 * Sets the decoder's cells for a new code stream, which is not copied and must outlive the
 * decoding.
 */
#include "title/lzw_decoder.h"

#include <algorithm>

namespace quorvan {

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

} // namespace quorvan
