#pragma once
// The picture of the 640 x 480 16-colour graphics mode as the adapter holds it: 640 columns
// by 819 rows of colour indices (its four 64 KiB planes), a 256-register DAC of 6-bit
// colours, the attribute mapping from colour index to DAC register, and the display start.
#include <array>
#include <cstdint>

namespace quorvan {

constexpr int kScreenWidth = 640;
constexpr int kVideoRows = 819;    // 65536 bytes per plane / 80 bytes per row
constexpr int kShownRows = 480;
constexpr int kPlateRows = 751;   // the plate's rows of the virtual screen, 0..750
constexpr int kBytesPerRow = 80;   // display start addresses count bytes of one plane

constexpr uint8_t kTextMode = 0x03;
constexpr uint8_t kGraphicsMode = 0x12;

struct Rgb6 {
    uint8_t red = 0, green = 0, blue = 0;
};

struct VideoMemory {
    std::array<uint8_t, kScreenWidth * kVideoRows> pixels{};
    std::array<Rgb6, 256> dac{};
    uint8_t mode = kTextMode;
    uint16_t displayStart = 0;   // CRT start address in bytes, a multiple of 80
    uint8_t textRow = 0;         // BIOS text cursor
    uint8_t textColumn = 0;
};

// Colour index i is shown through this DAC register (the mode's default attribute palette).
uint8_t dacRegisterOf(uint8_t colourIndex);

// The mode set: every pixel 0, display start 0, default palette, text cursor at 0, 0.
void resetForMode(VideoMemory& video, uint8_t mode);

// Pixel access of the back end: outside the 640 x 819 picture a write is dropped and a read
// gives 0; a colour keeps its low four bits, as four planes hold them.
inline void storePixel(VideoMemory& video, uint32_t x, uint32_t y, uint8_t colour) {
    if (x < kScreenWidth && y < kVideoRows) video.pixels[y * kScreenWidth + x] = colour & 0x0F;
}
inline uint8_t loadPixel(const VideoMemory& video, uint32_t x, uint32_t y) {
    return (x < kScreenWidth && y < kVideoRows) ? video.pixels[y * kScreenWidth + x] : 0;
}

// First shown row: display start / 80.
inline int firstShownRow(const VideoMemory& video) { return video.displayStart / kBytesPerRow; }

// 8-bit value of a 6-bit DAC component: v * 255 / 63, rounded down.
inline uint8_t scale6to8(uint8_t v) { return static_cast<uint8_t>((v & 0x3F) * 255 / 63); }

// 0xAARRGGBB of colour index i as the DAC shows it now.
uint32_t shownArgb(const VideoMemory& video, uint8_t colourIndex);

// The shown window (rows display start / 80 to + 479) as 640 x 480 0xAARRGGBB pixels; rows past
// the end of video memory are black.
void convertShownWindow(const VideoMemory& video, uint32_t* argb);

} // namespace quorvan
