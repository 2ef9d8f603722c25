#pragma once
// Reading back the palette PNG files of the scripted back end.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvan::test {

struct PalettePicture {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;                 // row by row
    std::vector<std::array<uint8_t, 3>> palette;  // 8-bit RGB
    uint8_t at(int x, int y) const { return indices[static_cast<size_t>(y) * width + x]; }
};

// False when the file is missing or is not an 8-bit palette PNG.
bool readPalettePng(const std::string& path, PalettePicture& picture);

struct RgbaFile {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // row by row, four bytes a pixel
};

// False when the file is missing or is not an 8-bit RGBA PNG.
bool readRgbaPng(const std::string& path, RgbaFile& picture);

} // namespace quorvan::test
