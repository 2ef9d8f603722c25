#pragma once
// Pictures of video memory as 8-bit palette PNG files: pixel values are the colour indices,
// the palette is the DAC as the attribute mapping shows the sixteen colours.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/video_memory.h"

namespace quorvan {

// Where the bytes of a PNG go as they are made. False when they cannot be taken: the encoding
// stops there. It must not throw.
using PngSink = std::function<bool(const uint8_t* data, size_t size)>;

// The PNG's bytes into `sink`. "" when the whole picture went there; otherwise what went wrong,
// as a phrase of ours (libpng's own messages are never shown): a sink that refused the bytes
// knows its own reason better, and its caller should give that one.
//
// `rows` rows from `firstRow` on; rows past the end of video memory are colour 0. With a
// `scale` of N each pixel becomes a block of N x N pixels of its colour.
std::string encodeSnapshotPng(const VideoMemory& video, int firstRow, int rows, int scale, const PngSink& sink);
// An 8-bit RGBA picture, `width` x `height`, row by row, four bytes a pixel.
std::string encodeRgbaPng(const uint8_t* rgba, int width, int height, const PngSink& sink);

// The same written to a file of that name, for the build's own tools, the benchmarks and the
// tests; a failed write removes the file. plate-tool writes every picture of its own whole or
// not at all, through its output writer (tools/output_file.h), from the encoders above.
bool writeSnapshotPng(const VideoMemory& video, int firstRow, int rows, const std::string& path, int scale = 1);
bool writeRgbaPng(const uint8_t* rgba, int width, int height, const std::string& path);

inline bool writeShownWindowPng(const VideoMemory& video, const std::string& path) {
    return writeSnapshotPng(video, firstShownRow(video), kShownRows, path);
}
inline bool writePlatePng(const VideoMemory& video, const std::string& path) {
    return writeSnapshotPng(video, 0, kPlateRows, path);
}

} // namespace quorvan
