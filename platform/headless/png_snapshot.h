#pragma once
// Pictures of video memory as 4-bit palette PNG files: pixel values are the colour indices,
// the palette is the DAC as the attribute mapping shows the sixteen colours. A picture's rows
// are compressed once, and a PNG of them can then be written under any palette: a plate's
// screen and paper pictures differ only in their PLTE chunks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/video_memory.h"

namespace quorvan {

// Where the bytes of a PNG go as they are made. False when they cannot be taken: the encoding
// stops there. It must not throw.
using PngSink = std::function<bool(const uint8_t* data, size_t size)>;

// The sixteen colours of a palette PNG, 8-bit red, green and blue.
using PngPalette = std::array<std::array<uint8_t, 3>, 16>;
// How opaque each of them is, 0 (not at all) to 255.
using PngAlpha = std::array<uint8_t, 16>;

// A picture's pixels as a PNG holds them: its header's fields and the zlib stream of its
// filtered rows (the IDAT chunk's data), the same in every PNG made of it.
struct CompressedPicture {
    uint32_t width = 0, height = 0;
    uint8_t bitDepth = 0, colourType = 0;
    std::string rows;
};

// The colours video memory shows now, colour index by colour index.
PngPalette shownPalette(const VideoMemory& video);

// `rows` rows of video memory from `firstRow` on, compressed into `picture`; rows past the end
// of video memory are colour 0. With a `scale` of N each pixel becomes a block of N x N pixels
// of its colour. "" when made; otherwise what went wrong, as a phrase.
std::string compressSnapshot(const VideoMemory& video, int firstRow, int rows, int scale, CompressedPicture& picture);

// The PNG of a picture compressSnapshot made, under `palette`, into `sink`; with `alpha`, the
// colours that are not wholly opaque are so (a layer over another picture). "" when the whole
// picture went there; otherwise what went wrong, as a phrase of ours: a sink that refused the
// bytes knows its own reason better, and its caller should give that one.
std::string encodePalettePng(const CompressedPicture& picture, const PngPalette& palette, const PngSink& sink,
                             const PngAlpha* alpha = nullptr);

// Both in one: the PNG of those rows under the colours video memory shows.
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
