#pragma once
// Plate pictures made small for thumbnails: each thumbnail pixel the area average of the
// pixels it covers, except that ink covering only a little of it still shows: a one-pixel line
// stays visible at any size instead of being averaged away into the paper or the black.
#include <cstdint>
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

// The least share of its ink's colour a thumbnail pixel shows when any ink falls in it.
constexpr double kLeastInkShare = 0.25;

// Rows 0 to 750 of video memory in the colours it shows, scaled to `width` x `height`: where
// the ink (every colour but 0) covers a share c of a thumbnail pixel, the pixel lies
// max(c, kLeastInkShare) of the way from colour 0 to the average colour of that ink; with
// c of a quarter or more that is the plain area average.
RgbaPicture scalePlateRows(const VideoMemory& video, int width, int height);

} // namespace quorvan
