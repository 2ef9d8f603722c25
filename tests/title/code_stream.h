#pragma once
// Helpers of the title tests: code streams built code by code, and the decoder run into a
// plain pixel list.
#include <cstdint>
#include <memory>
#include <vector>

#include "title/lzw_decoder.h"

namespace quorvan::test {

constexpr uint16_t kClear = 16, kEnd = 17;

// Packs codes least-significant bit first in the widths the decoder reads them with: a clear
// code starts the table afresh at 18 entries; every other code but the end code and the one
// right after a clear adds an entry, up to 4096; a code goes out in the bits that 2^bits
// exceeds the next free code in, at least 5 and at most 12.
inline std::vector<uint8_t> packCodes(const std::vector<uint16_t>& codes) {
    std::vector<uint8_t> bytes;
    uint32_t pending = 0;
    int pendingBits = 0;
    int nextCode = 18;
    bool afterClear = false;
    for (const uint16_t code : codes) {
        int width = 5;
        while (width < 12 && (1 << width) <= nextCode) ++width;
        pending |= static_cast<uint32_t>(code) << pendingBits;
        pendingBits += width;
        while (pendingBits >= 8) {
            bytes.push_back(static_cast<uint8_t>(pending));
            pending >>= 8;
            pendingBits -= 8;
        }
        if (afterClear) {
            afterClear = false;   // taken as a pixel, whatever its value
        } else if (code == kClear) {
            nextCode = 18;
            afterClear = true;
        } else if (code != kEnd && nextCode < 4096) {
            ++nextCode;
        }
    }
    if (pendingBits > 0) bytes.push_back(static_cast<uint8_t>(pending));
    return bytes;
}

// Everything the decoder gives for a stream, in order.
inline std::vector<uint8_t> decodeToPixels(const std::vector<uint8_t>& stream, uint8_t minimumCodeSize = 4) {
    auto t = std::make_unique<TitleCells>();
    startCodeStream(*t, stream.data(), static_cast<uint32_t>(stream.size()), minimumCodeSize,
                    static_cast<uint16_t>((1u << minimumCodeSize) - 1));
    std::vector<uint8_t> pixels;
    for (auto string = decodeNextCode(*t); !string.empty(); string = decodeNextCode(*t))
        pixels.insert(pixels.end(), string.begin(), string.end());
    return pixels;
}

} // namespace quorvan::test
