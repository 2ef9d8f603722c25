#pragma once
// The LZW encoder of the build: pixels to one unbroken code stream in the title's layout, codes
// packed least-significant bit first, a clear code first and whenever the table is full, the
// end code last. It mirrors the decoder's table so that every code goes out in the width the
// decoder will read it with.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvan::title_build {

// Pixel values must lie below 2^minimumCodeSize (2 to 8); others are refused with
// std::invalid_argument.
std::vector<uint8_t> encodeCodeStream(const uint8_t* pixels, size_t count, int minimumCodeSize);

} // namespace quorvan::title_build
