#pragma once
// Cells of the title sequence and its picture decoder.
#include <array>
#include <cstdint>

namespace quorvan {

constexpr int kTitleWidth = 640;
constexpr int kTitleRows = 480;
constexpr int kCodeTableSize = 4096;   // 12-bit codes
constexpr int kMaxCodeWidth = 12;
// The longest string a well-formed stream can hold is 4096 - 18 + 1 pixels with 16 colours and
// 4091 with the fewest (4 colours); 4096 covers every minimum code size.
constexpr int kStringStackSize = 4096;

struct TitleCells {
    // The code stream and the values taken from the picture's header.
    const uint8_t* stream = nullptr;
    uint32_t streamLength = 0;           // bytes
    uint16_t colourMask = 15;
    uint16_t clearCode = 16;
    uint16_t endCode = 17;
    uint16_t firstFreeCode = 18;
    uint16_t initialCodeWidth = 5;
    uint16_t imageWidth = kTitleWidth;   // pixels per row

    // Decoder state.
    uint32_t bitPosition = 0;
    uint16_t codeWidth = 5;
    uint16_t codeMask = 31;
    uint16_t sizeLimit = 32;
    uint16_t nextCode = 18;
    uint16_t prevCode = 0;
    uint8_t firstPixel = 0;
    uint8_t clearPending = 0;
    uint16_t rowFill = 0;
    uint16_t pictureRow = 0;
    std::array<uint16_t, kCodeTableSize> prefixTable{};
    std::array<uint8_t, kCodeTableSize> suffixTable{};
    // Filled from its end downward, last pixel first, so that popping it reads the string in
    // memory order.
    std::array<uint8_t, kStringStackSize> stringStack{};
    std::array<uint8_t, kTitleWidth> rowBuffer{};
    std::array<uint16_t, kTitleRows> rowOffsetTable{};
};

} // namespace quorvan
