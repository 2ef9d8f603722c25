// The decoder against GIF pictures that nobody here made: their code streams, with the
// sub-block length bytes taken out, must give the pixels that giflib gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "title/lzw_decoder.h"
#include "tools/title/gif_container.h"

#ifdef QUORVAN_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using title_build::GifImage;

#ifdef QUORVAN_HAVE_GIFLIB
struct Source {
    const char* package;   // the Debian package that ships the files
    const char* directory;
};

// Pictures of minimum code sizes 2 to 8, interlaced ones among them.
const Source kSources[] = {
    {"(this project: tests/title/data)", QUORVAN_TITLE_TEST_DATA},
    {"famfamfam-flag-gif", "/usr/share/flags/countries/16x11"},
    {"apache2-data", "/usr/share/apache2/icons"},
    {"apache2-data", "/usr/share/apache2/icons/small"},
    {"libtk8.6", "/usr/share/tcltk/tk8.6/images"},
};

std::vector<std::string> gifFilesIn(const std::string& directory) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && extension == ".gif") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Our decoder on the joined sub-blocks, rows in the image's own order.
std::vector<uint8_t> decodeWithOurs(const GifImage& image) {
    auto t = std::make_unique<TitleCells>();
    startCodeStream(*t, image.codeStream.data(), static_cast<uint32_t>(image.codeStream.size()),
                    image.minimumCodeSize, static_cast<uint16_t>((1u << image.minimumCodeSize) - 1));
    const size_t size = static_cast<size_t>(image.width) * image.height;
    std::vector<uint8_t> pixels;
    pixels.reserve(size);
    for (auto string = decodeNextCode(*t); !string.empty(); string = decodeNextCode(*t))
        pixels.insert(pixels.end(), string.begin(), string.end());
    if (image.interlaced) pixels = title_build::deinterlace(pixels, image.width, image.height);
    return pixels;
}

// giflib's pixels of the first image, rows top to bottom.
bool decodeWithGiflib(const std::string& path, std::vector<uint8_t>& pixels) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return false;
    const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (ok) {
        const SavedImage& image = gif->SavedImages[0];
        const size_t size = static_cast<size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
        pixels.assign(image.RasterBits, image.RasterBits + size);
    }
    DGifCloseFile(gif, &error);
    return ok;
}
#endif

TEST(TitleRealGif, ContainerReaderJoinsTheSubBlocks) {
    // A 2 x 1 picture of two colours: header, no tables, one image whose four code bytes are
    // split into sub-blocks of 1 and 3 bytes.
    const std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x00, 0, 0,
                                       0x21, 0xF9, 4, 0, 0, 0, 0, 0,          // an extension
                                       0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x40, 2,  // interlaced
                                       1, 0xAA, 3, 0xBB, 0xCC, 0xDD, 0, 0x3B};
    const auto image = title_build::readFirstGifImage(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    EXPECT_TRUE(image->interlaced);
    EXPECT_EQ(image->minimumCodeSize, 2);
    EXPECT_EQ(image->codeStream, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
}

TEST(TitleRealGif, DeinterlacePutsThePassesBackInRowOrder) {
    // Ten rows of one pixel each, numbered by their place in the picture, stored by pass:
    // rows 0 8 | 4 | 2 6 | 1 3 5 7 9.
    const std::vector<uint8_t> stored = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    EXPECT_EQ(title_build::deinterlace(stored, 1, 10), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(TitleRealGif, DecodesLikeGiflib) {
#ifndef QUORVAN_HAVE_GIFLIB
    GTEST_SKIP() << "giflib (libgif-dev) was not found when the tests were built";
#else
    std::map<int, int> byCodeSize;
    int interlaced = 0;
    for (const auto& source : kSources) {
        const std::vector<std::string> files = gifFilesIn(source.directory);
        if (files.empty()) {
            ADD_FAILURE() << "no GIF files in " << source.directory << ": install " << source.package;
            continue;
        }
        for (const auto& path : files) {
            SCOPED_TRACE(path);
            const auto image = title_build::readFirstGifImage(title_build::readFileBytes(path));
            ASSERT_TRUE(image.has_value());
            std::vector<uint8_t> theirs;
            ASSERT_TRUE(decodeWithGiflib(path, theirs));
            const std::vector<uint8_t> ours = decodeWithOurs(*image);
            ASSERT_EQ(ours.size(), theirs.size());
            ASSERT_TRUE(ours == theirs) << "first difference at pixel "
                                        << (std::mismatch(ours.begin(), ours.end(), theirs.begin()).first - ours.begin());
            ++byCodeSize[image->minimumCodeSize];
            interlaced += image->interlaced;
        }
    }
    for (int size = 2; size <= 8; ++size) EXPECT_GT(byCodeSize[size], 0) << "minimum code size " << size;
    EXPECT_GT(interlaced, 0);
#endif
}

} // namespace
} // namespace quorvan
