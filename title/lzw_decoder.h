#pragma once
// The LZW decoder of the title picture: one unbroken code stream, codes packed least-significant
// bit first, widths from minimum code size + 1 up to 12. The title sequence feeds its strings
// into picture rows; the same decoder takes any GIF image's codes once their sub-block length
// bytes are gone, which is how the tests and the benchmark hold it against other decoders.
// Its cells are the TitleCells of the state record (state/state.h).
#include <cstdint>
#include <span>

#include "state/state.h"

namespace quorvan {

// Points the decoder at a code stream and sets every cell to its initial value.
// The minimum code size is kept within 2..8, the sizes GIF pictures use.
void startCodeStream(TitleCells& t, const uint8_t* stream, uint32_t length,
                     uint8_t minimumCodeSize, uint16_t colourMask);

// The next code of `codeWidth` bits from `bitPosition` on. Bytes past the stream read as 0.
uint16_t readCode(TitleCells& t);

// One code: reads it, gives its string and grows the table. The string lies on the string stack
// and holds until the next call. Empty at the end code, and when the stream has no whole code
// left (it ended without one); every other code gives at least one pixel.
std::span<const uint8_t> decodeNextCode(TitleCells& t);

} // namespace quorvan
