#pragma once
// The container of GIF files, as far as the tests and the benchmark need it: the first image's
// size, interlace flag and minimum code size, and its code stream with the sub-block length
// bytes taken out, which is the form the title decoder reads. Also the way back, for handing
// the title's stream to decoders that want sub-blocks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvan::title_build {

struct GifImage {
    uint16_t width = 0, height = 0;
    bool interlaced = false;
    uint8_t minimumCodeSize = 0;
    std::vector<uint8_t> codeStream;   // sub-blocks joined
};

// Nothing when the bytes are no GIF file with an image.
std::optional<GifImage> readFirstGifImage(const std::vector<uint8_t>& file);
std::vector<uint8_t> readFileBytes(const std::string& path);

// Rows of an interlaced image, stored in its four passes, put back in top-to-bottom order.
std::vector<uint8_t> deinterlace(const std::vector<uint8_t>& pixels, int width, int height);

// A GIF file of one image whose code stream is cut into sub-blocks of 255 bytes.
std::vector<uint8_t> gifWithSubBlocks(const std::vector<uint8_t>& titleLayout, size_t codeStreamOffset);

} // namespace quorvan::title_build
