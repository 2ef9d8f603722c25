#pragma once
// Eight pixels of a row at a time: a bitmap byte (bit 7 the leftmost pixel) inked over a row
// of the picture in one load and one store, for the glyph and symbol blits; the ink in all
// eight bytes of a word, for those and the fill's runs.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace quorvan {

static_assert(std::endian::native == std::endian::little, "the masks put pixel 0 in the low byte");

// For each bitmap byte, 0xFF in the byte of every pixel whose bit is set.
constexpr std::array<uint64_t, 256> kBitmapByteMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b & (0x80 >> i)) masks[b] |= uint64_t{0xFF} << (8 * i);
    return masks;
}();

// The ink byte in all eight bytes.
constexpr uint64_t inkInEveryByte(uint8_t ink) { return uint64_t{ink} * 0x0101010101010101ull; }

// The set bits of `bits` inked over pixels p[0..7]; the others keep what they hold, so the
// result is that of inking the set pixels one at a time. All eight bytes must be in the picture.
inline void inkBitmapByte(uint8_t* p, uint8_t bits, uint64_t inks) {
    const uint64_t mask = kBitmapByteMasks[bits];
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    v = (v & ~mask) | (inks & mask);
    std::memcpy(p, &v, sizeof v);
}

} // namespace quorvan
