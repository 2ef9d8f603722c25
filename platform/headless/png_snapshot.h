#pragma once
// Pictures of video memory as 8-bit palette PNG files: pixel values are the colour indices,
// the palette is the DAC as the attribute mapping shows the sixteen colours.
#include <cstdint>
#include <string>

#include "platform/video_memory.h"

namespace quorvan {

constexpr int kPlateRows = 751; // rows 0..750

// `rows` rows from `firstRow` on; rows past the end of video memory are colour 0. With a
// `scale` of N each pixel becomes a block of N x N pixels of its colour.
bool writeSnapshotPng(const VideoMemory& video, int firstRow, int rows, const std::string& path, int scale = 1);

// An 8-bit RGBA picture, `width` x `height`, row by row, four bytes a pixel. A failed write
// leaves no file.
bool writeRgbaPng(const uint8_t* rgba, int width, int height, const std::string& path);

inline bool writeShownWindowPng(const VideoMemory& video, const std::string& path) {
    return writeSnapshotPng(video, firstShownRow(video), kShownRows, path);
}
inline bool writePlatePng(const VideoMemory& video, const std::string& path) {
    return writeSnapshotPng(video, 0, kPlateRows, path);
}

} // namespace quorvan
