#pragma once
// The parts of a palette PNG (as writeSnapshotPng makes them, 4 bits a pixel, or 8 as it made
// them before) that a PDF can hold as they are: the picture's size and bits a pixel, its
// palette, and the zlib stream of its filtered rows. A PDF's FlateDecode filter with the PNG
// predictors reads that stream unchanged, so a booklet of plates takes their pictures without
// compressing them again.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvan {

struct PaletteImageData {
    int width = 0, height = 0;
    int bitDepth = 0; // 4 or 8
    std::vector<std::array<uint8_t, 3>> palette;
    std::string rows; // the IDAT chunks' data joined: a zlib stream of the filtered rows
};

// "" when `png` is a non-interlaced palette PNG of 4 or 8 bits a pixel, read into `image`;
// otherwise what is wrong with it, as a phrase.
std::string readPaletteImageData(std::string_view png, PaletteImageData& image);

} // namespace quorvan
