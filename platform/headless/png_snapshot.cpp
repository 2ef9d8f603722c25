#include "platform/headless/png_snapshot.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace quorvan {

namespace {

constexpr const char* kSinkRefused = "the bytes could not be written";

constexpr uint8_t kPaletteColours = 3, kRgbaColours = 6; // PNG colour types

// A published picture is fetched many times for each time it is made, so it is compressed hard;
// but render and publish make one for every plate, and a world's set of 200,000 plates waits for
// them. At level 7 libdeflate's plate pictures stay inside the bound of 1.1 times optipng -o2's
// bytes (bench/picture_bench.cpp: 1.09 for the samples and the made-up set) in less than half
// the time of level 8, which comes closer (1.06); levels below 7 go past the bound.
constexpr int kCompressionLevel = 7;

// Plate pictures are mostly long runs of one colour and rows like the ones above them: on the
// samples and the made-up chart set, per-row filters (adaptive, or any one for every row) gave
// larger streams than none, so every row is stored as it is, behind filter byte 0.
constexpr uint8_t kFilterNone = 0;

// A side of a picture is at most this long: a PNG's limit.
constexpr size_t kLongestSide = 0x7FFFFFFF;

// Rows of `rowBytes` bytes each, each led by its filter byte: the data a PNG compresses.
struct FilteredRows {
    size_t rowBytes = 0, height = 0;
    std::unique_ptr<uint8_t[]> bytes;
    size_t size() const { return (rowBytes + 1) * height; }
    uint8_t* row(size_t y) { return bytes.get() + y * (rowBytes + 1) + 1; }
};

std::string sizeRefused(size_t width, size_t height) {
    return "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels cannot be a PNG";
}

// The room for `height` rows of `rowBytes`, the filter bytes set. False when it cannot be had.
bool makeRows(size_t rowBytes, size_t height, FilteredRows& rows) {
    if (rowBytes >= std::numeric_limits<size_t>::max() / 2 / height) return false;
    rows.rowBytes = rowBytes;
    rows.height = height;
    rows.bytes = std::make_unique_for_overwrite<uint8_t[]>(rows.size());
    for (size_t y = 0; y < height; ++y) rows.row(y)[-1] = kFilterNone;
    return true;
}

std::string compressRows(const FilteredRows& rows, CompressedPicture& picture) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kCompressionLevel);
    if (compressor == nullptr) return "out of memory";
    const size_t bound = libdeflate_zlib_compress_bound(compressor, rows.size());
    auto out = std::make_unique_for_overwrite<uint8_t[]>(bound);
    const size_t size = libdeflate_zlib_compress(compressor, rows.bytes.get(), rows.size(), out.get(), bound);
    libdeflate_free_compressor(compressor);
    if (size == 0 || size > kLongestSide) return "the PNG encoder failed";
    picture.rows.assign(reinterpret_cast<const char*>(out.get()), size);
    return "";
}

// Two pixels a byte, the left one in the high four bits.
void packFourBits(const uint8_t* pixels, size_t width, uint8_t* out) {
    for (size_t x = 0; x + 1 < width; x += 2) *out++ = static_cast<uint8_t>((pixels[x] & 0x0F) << 4 | (pixels[x + 1] & 0x0F));
    if (width % 2 != 0) *out = static_cast<uint8_t>((pixels[width - 1] & 0x0F) << 4);
}

void putBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

uint32_t crcOf(std::string_view type, std::string_view data) {
    return static_cast<uint32_t>(libdeflate_crc32(libdeflate_crc32(0, type.data(), type.size()), data.data(), data.size()));
}

void putChunk(std::string& out, std::string_view type, std::string_view data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    out += type;
    out += data;
    putBigEndian(out, crcOf(type, data));
}

// Signature, header, palette when there is one (and how opaque its colours are), the rows and
// the end. The rows are handed to the sink as the picture holds them, whatever the palette.
std::string encodePng(const CompressedPicture& picture, const PngPalette* palette, const PngSink& sink,
                      const PngAlpha* alpha = nullptr) {
    std::string header("\x89PNG\r\n\x1a\n", 8), fields;
    putBigEndian(fields, picture.width);
    putBigEndian(fields, picture.height);
    // Bit depth and colour type; the one compression and filter method; not interlaced.
    fields += {static_cast<char>(picture.bitDepth), static_cast<char>(picture.colourType), 0, 0, 0};
    putChunk(header, "IHDR", fields);
    if (palette != nullptr)
        putChunk(header, "PLTE", std::string_view(reinterpret_cast<const char*>(palette->data()), sizeof(PngPalette)));
    if (palette != nullptr && alpha != nullptr) {
        // The colours after the last one less than opaque are opaque without saying so.
        size_t told = alpha->size();
        while (told > 0 && (*alpha)[told - 1] == 255) --told;
        if (told > 0) putChunk(header, "tRNS", std::string_view(reinterpret_cast<const char*>(alpha->data()), told));
    }
    putBigEndian(header, static_cast<uint32_t>(picture.rows.size()));
    header += "IDAT";
    std::string end;
    putBigEndian(end, crcOf("IDAT", picture.rows));
    putChunk(end, "IEND", "");
    const auto give = [&sink](std::string_view bytes) {
        return sink(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    return give(header) && give(picture.rows) && give(end) ? "" : kSinkRefused;
}

// A PNG made straight into a file, removed when the picture could not be made whole.
template <typename Encode>
bool writePngFile(const std::string& path, const Encode& encode) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool encoded = encode([file](const uint8_t* data, size_t size) {
                             return std::fwrite(data, 1, size, file) == size;
                         }).empty();
    const bool ok = std::fclose(file) == 0 && encoded;
    if (!ok) std::remove(path.c_str());
    return ok;
}

} // namespace

PngPalette shownPalette(const VideoMemory& video) {
    PngPalette palette;
    for (uint8_t i = 0; i < 16; ++i) {
        const uint32_t argb = shownArgb(video, i);
        palette[i] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb)};
    }
    return palette;
}

std::string compressSnapshot(const VideoMemory& video, int firstRow, int rows, int scale, CompressedPicture& picture) {
    if (scale < 1 || rows < 1) return "no picture to make";
    const auto n = static_cast<size_t>(scale);
    const size_t width = kScreenWidth * n, height = static_cast<size_t>(rows) * n;
    FilteredRows filtered;
    if (width > kLongestSide || height > kLongestSide || !makeRows((width + 1) / 2, height, filtered))
        return sizeRefused(width, height);
    // A row of video memory goes in as it is; a scaled one is widened first. Either is packed
    // once and copied to the scale's other rows.
    std::unique_ptr<uint8_t[]> wide;
    if (scale > 1) wide = std::make_unique_for_overwrite<uint8_t[]>(width);
    for (size_t y = 0; y < height; y += n) {
        const int source = firstRow + static_cast<int>(y / n);
        uint8_t* row = filtered.row(y);
        if (source < 0 || source >= kVideoRows) {
            std::memset(row, 0, filtered.rowBytes);
        } else if (scale == 1) {
            packFourBits(&video.pixels[static_cast<size_t>(source) * kScreenWidth], width, row);
        } else {
            for (size_t x = 0; x < kScreenWidth; ++x)
                std::fill_n(wide.get() + x * n, n, video.pixels[static_cast<size_t>(source) * kScreenWidth + x]);
            packFourBits(wide.get(), width, row);
        }
        for (size_t copy = 1; copy < n; ++copy) std::memcpy(filtered.row(y + copy), row, filtered.rowBytes);
    }
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    picture.bitDepth = 4;
    picture.colourType = kPaletteColours;
    return compressRows(filtered, picture);
}

std::string encodePalettePng(const CompressedPicture& picture, const PngPalette& palette, const PngSink& sink,
                             const PngAlpha* alpha) {
    return encodePng(picture, &palette, sink, alpha);
}

std::string encodeSnapshotPng(const VideoMemory& video, int firstRow, int rows, int scale, const PngSink& sink) {
    CompressedPicture picture;
    const std::string failed = compressSnapshot(video, firstRow, rows, scale, picture);
    return failed.empty() ? encodePalettePng(picture, shownPalette(video), sink) : failed;
}

std::string encodeRgbaPng(const uint8_t* rgba, int width, int height, const PngSink& sink) {
    if (width < 1 || height < 1) return "no picture to make";
    const auto w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    FilteredRows filtered;
    if (!makeRows(w * 4, h, filtered)) return sizeRefused(w, h);
    for (size_t y = 0; y < h; ++y) std::memcpy(filtered.row(y), rgba + y * w * 4, w * 4);
    CompressedPicture picture{static_cast<uint32_t>(w), static_cast<uint32_t>(h), 8, kRgbaColours, {}};
    const std::string failed = compressRows(filtered, picture);
    return failed.empty() ? encodePng(picture, nullptr, sink) : failed;
}

bool writeSnapshotPng(const VideoMemory& video, int firstRow, int rows, const std::string& path, int scale) {
    return writePngFile(path, [&](const PngSink& sink) { return encodeSnapshotPng(video, firstRow, rows, scale, sink); });
}

bool writeRgbaPng(const uint8_t* rgba, int width, int height, const std::string& path) {
    return writePngFile(path, [&](const PngSink& sink) { return encodeRgbaPng(rgba, width, height, sink); });
}

} // namespace quorvan
