#pragma once
// A bitmap byte (bit 7 the leftmost pixel) spread over eight pixel bytes, the leftmost at the
// lowest address: the product puts bit 7 - k at bit 8k + 7 and no two of its terms meet, so one
// multiply does what a table of 256 masks would, without a load for the sanitizers to check.
#include <cstdint>

namespace quorvan {

// 0x01 in the byte of each pixel whose bit is set.
constexpr uint64_t pixelOnes(uint64_t bits) { return ((bits * 0x8040201008040201ull) & 0x8080808080808080ull) >> 7; }
// 0xFF in the byte of each pixel whose bit is set.
constexpr uint64_t pixelMask(uint64_t bits) { return pixelOnes(bits) * 0xFF; }

static_assert(pixelMask(0x80) == 0xFF && pixelMask(0x01) == 0xFF00000000000000ull && pixelMask(0xA0) == 0xFF00FF);
static_assert(pixelOnes(0xFF) == 0x0101010101010101ull && pixelOnes(0) == 0);

} // namespace quorvan
