/*
 * Reads PNG files through libpng into vectors, either as palette indices with their colour table
 * or as four bytes a pixel. Both readers create the libpng structures, set the error jump, read
 * the header, ask for conversions, and only then size the vector and read the rows into it.
 * Success and libpng errors alike end in the same release of structures and file.
 */
#include "support/png_read.h"

#include <png.h>

#include <cstdio>

namespace quorvan::test {

bool readPalettePng(const std::string& path, PalettePicture& picture) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    // An error in a later libpng call, the row loop included, comes back here with a nonzero
    // value; ok turns false and both blocks are passed over on the way to the release.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, file);
        png_read_info(png, info);
        const int depth = png_get_bit_depth(png, info);
        ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && (depth == 4 || depth == 8);
        // A colour index a byte, whatever the bits a pixel of the file.
        if (depth < 8) png_set_packing(png);
        // Conversions must be asked for before this call. With packing, a 4-bit row of 10 pixels
        // fills 10 bytes instead of 5, which is the room the row loop gives it.
        png_read_update_info(png, info);
    }
    if (ok) {
        picture.width = static_cast<int>(png_get_image_width(png, info));
        picture.height = static_cast<int>(png_get_image_height(png, info));
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        picture.palette.clear();
        for (int i = 0; i < count; ++i) picture.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
        picture.indices.assign(static_cast<size_t>(picture.width) * picture.height, 0);
        for (int y = 0; y < picture.height; ++y) png_read_row(png, &picture.indices[static_cast<size_t>(y) * picture.width], nullptr);
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return ok;
}

bool readRgbaPng(const std::string& path, RgbaPicture& picture) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, file);
        png_read_info(png, info);
        // Every kind of PNG as 8-bit RGBA.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        // Adds the opaque byte only where pixels have no alpha yet; png_set_expand has already
        // turned a transparency chunk into alpha.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        picture.width = static_cast<int>(png_get_image_width(png, info));
        picture.height = static_cast<int>(png_get_image_height(png, info));
        // Rows are read straight into the pixel arrays, so a row must be exactly four bytes a
        // pixel, 40 bytes for a width of 10.
        ok = png_get_rowbytes(png, info) == static_cast<size_t>(picture.width) * 4;
    }
    if (ok) {
        picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, {});
        for (int y = 0; y < picture.height; ++y)
            png_read_row(png, picture.pixels[static_cast<size_t>(y) * picture.width].data(), nullptr);
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return ok;
}

} // namespace quorvan::test
