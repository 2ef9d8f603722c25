#include "tools/title/title_file.h"

#include <stdexcept>

#include "title/title_picture.h"
#include "tools/title/lzw_encoder.h"

namespace quorvan::title_build {

namespace {
constexpr uint16_t kWidth = 640, kHeight = 480;

struct Rgb {
    uint8_t red, green, blue;
};
// The stored table is not used by the program; it holds the colours as the title first
// shows them, so that the header describes the picture honestly: the mode's default palette
// with the title's sky, lettering and edges, in 8-bit values.
constexpr Rgb kColourTable[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {0, 0, 222},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {255, 0, 0},     {85, 255, 85},   {0, 0, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

void putWord(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
} // namespace

std::vector<uint8_t> makeTitlePicture(const std::vector<uint8_t>& pixels) {
    if (pixels.size() != static_cast<size_t>(kWidth) * kHeight)
        throw std::invalid_argument("the title picture is 640 x 480 pixels");
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '7', 'a'};
    putWord(out, kWidth);
    putWord(out, kHeight);
    out.push_back(0x83);   // colour table present, 2^(3 + 1) = 16 entries
    out.push_back(0);      // background colour
    out.push_back(0);      // aspect ratio
    for (const Rgb& c : kColourTable) out.insert(out.end(), {c.red, c.green, c.blue});
    out.push_back(0x2C);   // image separator
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, kWidth);
    putWord(out, kHeight);
    out.push_back(0x00);   // no local colour table, not interlaced
    out.push_back(kTitleMinimumCodeSize);
    if (out.size() != kTitleCodeStreamOffset) throw std::logic_error("title header layout");
    const std::vector<uint8_t> codes = encodeCodeStream(pixels.data(), pixels.size(), kTitleMinimumCodeSize);
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

} // namespace quorvan::title_build
