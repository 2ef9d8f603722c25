#pragma once
// Thumbnails of plate files for file managers: the viewer's picture of the plate, rows 0 to
// 750, made smaller by averaging the pixels each thumbnail pixel covers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video_memory.h"

namespace quorvan {

struct RgbaPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // row by row, four bytes a pixel
};

// The size of a picture of `width` x `height` scaled to fit `size` x `size` with its aspect
// kept; never larger than the picture itself.
void fitInSquare(int width, int height, int size, int& fittedWidth, int& fittedHeight);

// Rows 0 to 750 of video memory in the shown colours, area-averaged to `width` x `height`.
RgbaPicture averagePlateRows(const VideoMemory& video, int width, int height);

// Writes the thumbnail of `plate` to `png`: the picture plate-tool render makes of it. False
// with `error` set to one line naming the file and why (it cannot be read, is no plate file or
// a damaged one, or the picture cannot be written); no file is left then.
bool writePlateThumbnail(const std::string& plate, int size, const std::string& png, std::string& error);

} // namespace quorvan
