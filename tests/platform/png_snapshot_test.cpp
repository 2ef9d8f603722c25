// The PNG pictures of video memory: 4 bits a pixel under a palette of sixteen, the rows
// compressed once and written under any palette, read back by libpng; and the parts a PDF takes
// from them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/png_chunks.h"
#include "platform/headless/png_snapshot.h"
#include "support/png_read.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

using test::TemporaryDirectory;

// The type is the four-letter name, the data what follows it; length and CRC are checked on
// reading and not kept.
struct Chunk {
    std::string type, data;
};

// The bytes become unsigned before they are widened, as a signed char of 0x80 or more would
// otherwise fill the upper bits with ones. The bytes 00 00 02 80 give 640. The caller makes sure
// that four bytes are there from `at`.
uint32_t bigEndian(std::string_view bytes, size_t at) {
    return uint32_t{static_cast<uint8_t>(bytes[at])} << 24 | uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8 | uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

// The chunks of a PNG in their order; each chunk's CRC checked against zlib's.
std::vector<Chunk> chunksOf(const std::string& png) {
    std::vector<Chunk> chunks;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // A chunk is its length (4 bytes), type (4), data and CRC (4), so twelve bytes is the smallest
    // there can be, and the loop ends when fewer are left.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = bigEndian(png, at);
        // Type and data together, because the CRC covers both but not the length before them.
        const std::string typed = png.substr(at + 4, 4 + length);
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
        EXPECT_EQ(bigEndian(png, at + 8 + length), crc) << typed.substr(0, 4) << "'s CRC";
        chunks.push_back({typed.substr(0, 4), typed.substr(4)});
        // An IHDR of 13 data bytes at offset 8 takes 25 bytes in all, so the next chunk starts at
        // 33.
        at += 12 + length;
    }
    return chunks;
}

std::string pngOf(const CompressedPicture& picture, const PngPalette& palette, const PngAlpha* alpha = nullptr) {
    std::string png;
    // The sink gathers every piece in memory and returns true to let the encoder go on. The empty
    // string expected from the call means no error.
    EXPECT_EQ(encodePalettePng(picture, palette, [&png](const uint8_t* data, size_t size) {
                  png.append(reinterpret_cast<const char*>(data), size);
                  return true;
              }, alpha),
              "");
    return png;
}

std::string saved(const TemporaryDirectory& dir, const std::string& name, const std::string& bytes) {
    const std::string path = dir.file(name);
    // The file is closed, and its buffer written out, when this pointer goes at the return, so a
    // caller can open the path straight away.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    return path;
}

// Every colour in every column phase, a different pattern on each row.
std::unique_ptr<VideoMemory> patterned() {
    auto video = std::make_unique<VideoMemory>();
    resetForMode(*video, kGraphicsMode);
    // The x / 5 term is what brings all colours to each column phase. Columns eight apart differ
    // by 56 in x * 7, which is 8 modulo 16, so without it a phase would see just two colours in a
    // row. For example x = 10, y = 1 gives 70 + 3 + 2 = 75, colour 11.
    for (int y = 0; y < kVideoRows; ++y)
        for (int x = 0; x < kScreenWidth; ++x) storePixel(*video, x, y, static_cast<uint8_t>((x * 7 + y * 3 + x / 5) % 16));
    return video;
}

PngPalette madeUpPalette() {
    PngPalette palette;
    // Sixteen entries that all differ, with unequal channels, so a swapped index or channel order
    // shows. Entry 3 is 252, 48, 77.
    for (uint8_t i = 0; i < 16; ++i) palette[i] = {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 16), 77};
    return palette;
}

TEST(PalettePng, OnePictureUnderTwoPalettesDiffersInThePaletteAlone) {
    const auto video = patterned();
    CompressedPicture picture;
    ASSERT_EQ(compressSnapshot(*video, 0, kPlateRows, 1, picture), "");
    // Two palettes over one compressed picture: the rows must be reused as they are, and PLTE
    // alone may change.
    const PngPalette screen = shownPalette(*video), other = madeUpPalette();
    const std::vector<Chunk> a = chunksOf(pngOf(picture, screen)), b = chunksOf(pngOf(picture, other));
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    const char* order[] = {"IHDR", "PLTE", "IDAT", "IEND"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i].type, order[i]);
        EXPECT_EQ(b[i].type, order[i]);
    }
    // 640 x 751, 4 bits a pixel, palette colours, compression and filter method 0, not interlaced.
    EXPECT_EQ(a[0].data, std::string("\0\0\x02\x80\0\0\x02\xEF\x04\x03\0\0\0", 13));
    EXPECT_EQ(b[0].data, a[0].data);
    EXPECT_EQ(a[2].data, picture.rows) << "the rows as compressed once";
    EXPECT_EQ(b[2].data, picture.rows);
    // Sixteen colours of three bytes, compared as one run of 48.
    EXPECT_EQ(a[1].data, std::string(reinterpret_cast<const char*>(screen.data()), 48));
    EXPECT_EQ(b[1].data, std::string(reinterpret_cast<const char*>(other.data()), 48));
    EXPECT_EQ(a[3].data, "");
}

// A layer to lay over another picture: the same rows, and a tRNS chunk after the palette saying
// how opaque each colour is, up to the last that is not wholly opaque.
TEST(PalettePng, ALayerSaysHowOpaqueEachColourIsAndKeepsTheRows) {
    TemporaryDirectory dir;
    const auto video = patterned();
    CompressedPicture picture;
    ASSERT_EQ(compressSnapshot(*video, 0, 40, 1, picture), "");
    PngAlpha alpha;
    alpha.fill(255);
    // Colour 8 is the last that is not opaque, so the chunk needs nine entries. Colours 1, 2 and 4
    // to 7 are opaque but still written, because tRNS gives its values by position from colour 0.
    alpha[0] = 0;
    alpha[3] = 128;
    alpha[8] = 0;
    const PngPalette palette = madeUpPalette();
    const std::string png = pngOf(picture, palette, &alpha);
    const std::vector<Chunk> chunks = chunksOf(png);
    ASSERT_EQ(chunks.size(), 5u);
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[2].type, "tRNS");
    EXPECT_EQ(chunks[2].data, std::string("\0\xFF\xFF\x80\xFF\xFF\xFF\xFF\0", 9)) << "colours 0 to 8; 9 to 15 opaque";
    EXPECT_EQ(chunks[3].type, "IDAT");
    EXPECT_EQ(chunks[3].data, picture.rows);
    test::RgbaPicture read;
    ASSERT_TRUE(test::readRgbaPng(saved(dir, "layer.png", png), read));
    ASSERT_EQ(read.width, 640);
    ASSERT_EQ(read.height, 40);
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t i = loadPixel(*video, x, y);
            const auto& p = read.at(x, y);
            // Adds one for a pixel with any channel wrong. Counting first gives a single failure
            // with a total instead of up to 25600 separate ones.
            wrong += p[0] != palette[i][0] || p[1] != palette[i][1] || p[2] != palette[i][2] || p[3] != alpha[i];
        }
    EXPECT_EQ(wrong, 0);
    // Every colour opaque: no chunk says so.
    alpha.fill(255);
    EXPECT_EQ(chunksOf(pngOf(picture, palette, &alpha)).size(), 4u);
}

TEST(PalettePng, LibpngReadsEachPixelsColourIndexAndThePalette) {
    TemporaryDirectory dir;
    const auto video = patterned();
    CompressedPicture picture;
    // Starts at row 3 of video memory, so picture row y must hold memory row y + 3; an encoder
    // that ignored the first row would fail.
    ASSERT_EQ(compressSnapshot(*video, 3, 101, 1, picture), "");
    const PngPalette palette = madeUpPalette();
    test::PalettePicture read;
    ASSERT_TRUE(test::readPalettePng(saved(dir, "p.png", pngOf(picture, palette)), read));
    ASSERT_EQ(read.width, 640);
    ASSERT_EQ(read.height, 101);
    EXPECT_EQ(read.palette, (std::vector<std::array<uint8_t, 3>>(palette.begin(), palette.end())));
    int wrong = 0;
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 640; ++x) wrong += read.at(x, y) != loadPixel(*video, x, y + 3);
    EXPECT_EQ(wrong, 0);
}

TEST(PalettePng, RowsPastTheEndOfVideoMemoryAreColourZero) {
    TemporaryDirectory dir;
    const auto video = patterned();
    CompressedPicture picture;
    // Thirty rows are asked for and ten exist. At scale 2 the picture is 1280 x 60: rows 0 to 19
    // show the last ten rows of memory, each doubled, and rows 20 to 59 must be colour 0 rather
    // than whatever lies behind the array.
    ASSERT_EQ(compressSnapshot(*video, kVideoRows - 10, 30, 2, picture), "");
    test::PalettePicture read;
    ASSERT_TRUE(test::readPalettePng(saved(dir, "p.png", pngOf(picture, shownPalette(*video))), read));
    ASSERT_EQ(read.width, 1280);
    ASSERT_EQ(read.height, 60);
    int wrong = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 1280; ++x)
            wrong += read.at(x, y) != (y < 20 ? loadPixel(*video, x / 2, kVideoRows - 10 + y / 2) : 0);
    EXPECT_EQ(wrong, 0);
}

TEST(PalettePng, NoRowsOrNoScaleIsNoPicture) {
    const auto video = patterned();
    CompressedPicture picture;
    EXPECT_EQ(compressSnapshot(*video, 0, 0, 1, picture), "no picture to make");
    EXPECT_EQ(compressSnapshot(*video, 0, 10, 0, picture), "no picture to make");
}

// A sink that takes `taking` writes and refuses the next: the encoder stops at once and says so.
TEST(PalettePng, ASinkThatRefusesEndsTheEncoding) {
    const auto video = patterned();
    // The count goes up on every call, the refused one included, so a sink that takes two writes
    // is called three times. One call more would mean that the encoder went on after the refusal.
    for (int taking = 0; taking < 3; ++taking) {
        SCOPED_TRACE("refused after " + std::to_string(taking) + " writes");
        int calls = 0;
        EXPECT_EQ(encodeSnapshotPng(*video, 0, 20, 1, [&](const uint8_t*, size_t) { return calls++ < taking; }),
                  "the bytes could not be written");
        EXPECT_EQ(calls, taking + 1);
    }
}

TEST(RgbaPng, LibpngReadsEachPixelBack) {
    TemporaryDirectory dir;
    // A width and height that are no multiple of eight and differ from each other, so a mistaken
    // row length or swapped axes show. They also keep x * 7 (at most 252) and y * 23 (at most 230)
    // within a byte.
    const int width = 37, height = 11;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 23), static_cast<uint8_t>(x ^ y),
                                     static_cast<uint8_t>(255 - x)});
    std::string png;
    ASSERT_EQ(encodeRgbaPng(rgba.data(), width, height, [&png](const uint8_t* data, size_t size) {
                  png.append(reinterpret_cast<const char*>(data), size);
                  return true;
              }),
              "");
    const std::vector<Chunk> chunks = chunksOf(png);
    // IHDR, IDAT and IEND: colours are stored in the pixels, so there is no palette chunk.
    ASSERT_EQ(chunks.size(), 3u);
    // 37 x 11, 8 bits a channel, red, green, blue and alpha.
    EXPECT_EQ(chunks[0].data, std::string("\0\0\0\x25\0\0\0\x0B\x08\x06\0\0\0", 13));
    test::RgbaPicture read;
    ASSERT_TRUE(test::readRgbaPng(saved(dir, "p.png", png), read));
    ASSERT_EQ(read.width, width);
    ASSERT_EQ(read.height, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(read.at(x, y)[k], rgba[(static_cast<size_t>(y) * width + x) * 4 + k]) << x << ", " << y;
}

// What a PDF takes of a picture: its size and bits a pixel, palette and compressed rows.
TEST(PaletteImageData, AFourBitPictureGivesItsRowsAsCompressed) {
    const auto video = patterned();
    CompressedPicture picture;
    ASSERT_EQ(compressSnapshot(*video, 0, kPlateRows, 1, picture), "");
    const PngPalette palette = madeUpPalette();
    PaletteImageData image;
    ASSERT_EQ(readPaletteImageData(pngOf(picture, palette), image), "");
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 751);
    EXPECT_EQ(image.bitDepth, 4);
    EXPECT_EQ(image.palette, (std::vector<std::array<uint8_t, 3>>(palette.begin(), palette.end())));
    EXPECT_EQ(image.rows, picture.rows);
}

// Pictures made before, 8 bits a pixel, as a site published then still holds them.
TEST(PaletteImageData, AnEightBitPictureOfBeforeIsReadToo) {
    // A picture from the source tree and not one encoded here, so the test needs that tree present
    // when it runs.
    const std::string path = std::string(QUORVAN_SOURCE_DIR) + "/docs/images/brwapt.png";
    const std::string png = test::readFile(path);
    PaletteImageData image;
    ASSERT_EQ(readPaletteImageData(png, image), "") << path;
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 751);
    EXPECT_EQ(image.bitDepth, 8);
    EXPECT_EQ(image.palette.size(), 16u);
    // Each of the 751 rows: a filter byte and 640 colour indices.
    std::vector<Bytef> rows(751 * 641 + 1);
    // On entry the room in the buffer, on return the bytes unpacked. The buffer has one byte more
    // than the 481391 expected, so rows that are slightly too long give a wrong size instead of
    // just filling it.
    uLongf size = static_cast<uLongf>(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(image.rows.data()),
                         static_cast<uLong>(image.rows.size())),
              Z_OK);
    EXPECT_EQ(size, 751u * 641u);
}

TEST(PaletteImageData, OtherKindsOfPngAreRefused) {
    const int width = 2, height = 1;
    const uint8_t rgba[8] = {};
    std::string png;
    // A valid PNG of two pixels with its colours in the pixels, so it is refused for its kind and
    // not for being damaged; the second text fails earlier, on the signature.
    ASSERT_EQ(encodeRgbaPng(rgba, width, height, [&png](const uint8_t* data, size_t size) {
                  png.append(reinterpret_cast<const char*>(data), size);
                  return true;
              }),
              "");
    PaletteImageData image;
    EXPECT_EQ(readPaletteImageData(png, image), "not a palette PNG of 4 or 8 bits a pixel");
    EXPECT_EQ(readPaletteImageData("GIF89a", image), "not a PNG file");
}

} // namespace
} // namespace quorvan
