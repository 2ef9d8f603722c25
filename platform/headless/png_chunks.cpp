/*
 * Walks the chunks of a PNG held in memory and copies out its size, bit depth, palette and
 * compressed rows, which are not inflated. Other chunk types are stepped over. What the file lacks
 * as a whole is judged after the walk, so a refusal can leave image partly filled.
 */
#include "platform/headless/png_chunks.h"

namespace quorvan {

namespace {

uint32_t bigEndian(std::string_view bytes, size_t at) {
    return uint32_t{static_cast<uint8_t>(bytes[at])} << 24 | uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8 | uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

} // namespace

std::string readPaletteImageData(std::string_view png, PaletteImageData& image) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    if (png.substr(0, 8) != kSignature) return "not a PNG file";
    image = {};
    bool header = false, end = false;
    // Twelve bytes are the least a chunk takes: length, type and CRC around no data. An IHDR of 13
    // bytes at 8 moves at to 33.
    for (size_t at = 8; at + 12 <= png.size() && !end;) {
        const uint32_t length = bigEndian(png, at);
        // Compared by subtraction, which the loop condition keeps from going below zero; adding a
        // huge length to at could wrap where size_t has 32 bits.
        if (length > png.size() - at - 12) return "a PNG chunk runs past the end of the file";
        const std::string_view type = png.substr(at + 4, 4), data = png.substr(at + 8, length);
        if (type == "IHDR") {
            if (length != 13) return "a PNG header of the wrong size";
            image.width = static_cast<int>(bigEndian(data, 0));
            image.height = static_cast<int>(bigEndian(data, 4));
            image.bitDepth = static_cast<uint8_t>(data[8]);
            // Palette colours, the one compression and filter method, not interlaced.
            if ((image.bitDepth != 4 && image.bitDepth != 8) || data.substr(9) != std::string_view("\x03\x00\x00\x00", 4))
                return "not a palette PNG of 4 or 8 bits a pixel";
            header = true;
        } else if (type == "PLTE") {
            for (size_t i = 0; i + 3 <= data.size(); i += 3)
                image.palette.push_back({static_cast<uint8_t>(data[i]), static_cast<uint8_t>(data[i + 1]),
                                         static_cast<uint8_t>(data[i + 2])});
        } else if (type == "IDAT") {
            // One zlib stream may be split over several chunks, so file order matters here.
            image.rows.append(data);
        } else if (type == "IEND") {
            end = true;
        }
        at += 12 + length;
    }
    if (!header || !end) return "a PNG file cut short";
    if (image.palette.empty() || image.palette.size() > 256) return "a PNG without a palette";
    if (image.rows.empty()) return "a PNG without pixels";
    return "";
}

} // namespace quorvan
