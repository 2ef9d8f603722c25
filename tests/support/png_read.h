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

// False when the file is missing or is not a palette PNG of 4 or 8 bits a pixel; `indices`
// holds one colour index a byte either way.
bool readPalettePng(const std::string& path, PalettePicture& picture);

// Any PNG, as 8-bit red, green, blue and alpha (opaque where the file has no alpha).
struct RgbaPicture {
    int width = 0, height = 0;
    std::vector<std::array<uint8_t, 4>> pixels; // row by row
    const std::array<uint8_t, 4>& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// False when the file is missing or is not a PNG.
bool readRgbaPng(const std::string& path, RgbaPicture& picture);

} // namespace quorvan::test
