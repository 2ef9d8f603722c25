#include "platform/headless/png_snapshot.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quorvan {

namespace {

constexpr const char* kSinkRefused = "the bytes could not be written";

struct PngWriting {
    const PngSink* sink;
    volatile bool sinkFailed = false; // read after the jump back to setjmp
};

void writeBytes(png_structp png, png_bytep data, size_t size) {
    auto* writing = static_cast<PngWriting*>(png_get_io_ptr(png));
    if (!(*writing->sink)(data, size)) {
        writing->sinkFailed = true;
        png_error(png, "");
    }
}

void flushNothing(png_structp) {}

// libpng's messages are not for the user: an error only ends the encoding, and the caller says
// what went wrong in words of ours.
[[noreturn]] void stopEncoding(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// A PNG of `width` x `height` pixels of the colour type, with the palette when there is one;
// `rowAt(y)` gives row y's bytes. Nothing in here throws: libpng's frames are C.
template <typename RowAt>
std::string encodePng(const PngSink& sink, size_t width, size_t height, int colourType, const png_color* palette,
                      const RowAt& rowAt) {
    if (width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX)
        return "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels cannot be a PNG";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, stopEncoding, ignoreWarning);
    if (png == nullptr) return "out of memory";
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    PngWriting writing{&sink};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return writing.sinkFailed ? kSinkRefused : "the PNG encoder failed";
    }
    png_set_write_fn(png, &writing, writeBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette != nullptr) png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (size_t y = 0; y < height; ++y) png_write_row(png, rowAt(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return "";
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

std::string encodeSnapshotPng(const VideoMemory& video, int firstRow, int rows, int scale, const PngSink& sink) {
    if (scale < 1 || rows < 1) return "no picture to make";
    const auto width = static_cast<size_t>(kScreenWidth) * static_cast<size_t>(scale);
    const auto height = static_cast<size_t>(rows) * static_cast<size_t>(scale);
    png_color palette[16];
    for (uint8_t i = 0; i < 16; ++i) {
        const uint32_t argb = shownArgb(video, i);
        palette[i] = {static_cast<png_byte>(argb >> 16), static_cast<png_byte>(argb >> 8), static_cast<png_byte>(argb)};
    }
    std::vector<png_byte> row(width);
    // Each source row is made once and given `scale` times.
    auto rowAt = [&](size_t y) -> png_bytep {
        if (y % static_cast<size_t>(scale) == 0) {
            const int source = firstRow + static_cast<int>(y / static_cast<size_t>(scale));
            for (int x = 0; x < kScreenWidth; ++x)
                std::fill_n(row.begin() + static_cast<ptrdiff_t>(x) * scale, scale, loadPixel(video, x, source));
        }
        return row.data();
    };
    return encodePng(sink, width, height, PNG_COLOR_TYPE_PALETTE, palette, rowAt);
}

std::string encodeRgbaPng(const uint8_t* rgba, int width, int height, const PngSink& sink) {
    if (width < 1 || height < 1) return "no picture to make";
    auto rowAt = [&](size_t y) { return const_cast<png_bytep>(rgba + y * static_cast<size_t>(width) * 4); };
    return encodePng(sink, static_cast<size_t>(width), static_cast<size_t>(height), PNG_COLOR_TYPE_RGB_ALPHA, nullptr,
                     rowAt);
}

bool writeSnapshotPng(const VideoMemory& video, int firstRow, int rows, const std::string& path, int scale) {
    return writePngFile(path, [&](const PngSink& sink) { return encodeSnapshotPng(video, firstRow, rows, scale, sink); });
}

bool writeRgbaPng(const uint8_t* rgba, int width, int height, const std::string& path) {
    return writePngFile(path, [&](const PngSink& sink) { return encodeRgbaPng(rgba, width, height, sink); });
}

} // namespace quorvan
