#include "platform/headless/png_snapshot.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace quorvan {

namespace {

// One PNG file: `header(png, info)` sets its format, `row(y)` gives row y of `height`. A write
// that fails leaves no file.
template <class Header, class Row>
bool writePng(const std::string& path, int height, Header header, Row row) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, file);
        header(png, info);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, row(y));
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    ok = std::fclose(file) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

} // namespace

bool writeSnapshotPng(const VideoMemory& video, int firstRow, int rows, const std::string& path) {
    std::vector<png_byte> row(kScreenWidth);
    const auto header = [&video, rows](png_structp png, png_infop info) {
        png_set_IHDR(png, info, kScreenWidth, static_cast<png_uint_32>(rows), 8, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[16];
        for (uint8_t i = 0; i < 16; ++i) {
            const uint32_t argb = shownArgb(video, i);
            palette[i] = {static_cast<png_byte>(argb >> 16), static_cast<png_byte>(argb >> 8),
                          static_cast<png_byte>(argb)};
        }
        png_set_PLTE(png, info, palette, 16);
    };
    return writePng(path, rows, header, [&](int r) {
        for (int x = 0; x < kScreenWidth; ++x) row[x] = loadPixel(video, x, firstRow + r);
        return row.data();
    });
}

bool writeRgbaPng(const uint8_t* rgba, int width, int height, const std::string& path) {
    if (width < 1 || height < 1) return false;
    const auto header = [width, height](png_structp png, png_infop info) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
    };
    return writePng(path, height, header, [rgba, width](int y) {
        return const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4);
    });
}

} // namespace quorvan
