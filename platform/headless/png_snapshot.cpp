/*
 * Writes pictures as PNG files through libpng: rows of video memory as palette images, optionally
 * enlarged, and plain RGBA buffers. Both writers check the size, open the file, set up libpng,
 * write header and rows, and then go through one common clean-up whether or not the writing
 * succeeded.
 */
#include "platform/headless/png_snapshot.h"

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace quorvan {

bool writeSnapshotPng(const VideoMemory& video, int firstRow, int rows, const std::string& path, int scale) {
    if (scale < 1 || rows < 0) return false;
    // Sizes are worked out in size_t and checked before fopen, so a refused size leaves an
    // existing file as it was.
    const auto width = static_cast<size_t>(kScreenWidth) * static_cast<size_t>(scale);
    const auto height = static_cast<size_t>(rows) * static_cast<size_t>(scale);
    if (width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Allocated before setjmp: a longjmp out of libpng runs no destructors, so a vector made after
    // it could leak.
    std::vector<png_byte> row(width);
    bool ok = png != nullptr && info != nullptr;
    // libpng reports errors by jumping back here, which skips the writing and falls through to the
    // clean-up.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[16];
        for (uint8_t i = 0; i < 16; ++i) {
            const uint32_t argb = shownArgb(video, i);
            palette[i] = {static_cast<png_byte>(argb >> 16), static_cast<png_byte>(argb >> 8),
                          static_cast<png_byte>(argb)};
        }
        png_set_PLTE(png, info, palette, 16);
        png_write_info(png, info);
        for (int r = 0; r < rows; ++r) {
            const int y = firstRow + r;
            // At scale 3, pixel x fills bytes 3x to 3x+2, and the finished row is then written
            // three times.
            for (int x = 0; x < kScreenWidth; ++x)
                std::fill_n(row.begin() + static_cast<ptrdiff_t>(x) * scale, scale, loadPixel(video, x, y));
            for (int copy = 0; copy < scale; ++copy) png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose comes first in the expression so that it runs even after a failure. It flushes
    // buffered data, so a full disk may show only here.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

bool writeRgbaPng(const uint8_t* rgba, int width, int height, const std::string& path) {
    if (width < 1 || height < 1) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4));
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    ok = std::fclose(file) == 0 && ok;
    // Removed only after the close, since some systems refuse to delete an open file.
    if (!ok) std::remove(path.c_str());
    return ok;
}

} // namespace quorvan
