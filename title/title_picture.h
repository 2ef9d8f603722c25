#pragma once
// The title picture as the program carries it: a GIF87a header for a 640 x 480 picture of 16
// colours, then one unbroken LZW code stream (no sub-block length bytes). The bytes are made at
// build time by tools/title/make_title_picture.
#include <cstddef>
#include <cstdint>

namespace quorvan {

constexpr size_t kTitleScreenFlagsOffset = 10;    // bits 0-2: colour table size
constexpr size_t kTitleColourTableOffset = 13;    // 16 red, green, blue triples
constexpr size_t kTitleImageOffset = 61;          // image separator 0x2C
constexpr size_t kTitleImageWidthOffset = 66;
constexpr size_t kTitleImageHeightOffset = 68;
constexpr size_t kTitleImageFlagsOffset = 70;
constexpr size_t kTitleMinimumCodeSizeOffset = 71;
constexpr size_t kTitleCodeStreamOffset = 72;
constexpr uint8_t kTitleMinimumCodeSize = 4;

extern const uint8_t titlePicture[];
extern const size_t titlePictureSize;

} // namespace quorvan
