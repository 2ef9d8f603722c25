// The title picture the program carries: its header, its code stream walked code by code,
// and its pixels, which must be the very ones the build step drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <vector>

#include "title/lzw_decoder.h"
#include "title/title_picture.h"
#include "title/title_sequence.h"
#include "tools/title/title_artwork.h"

namespace quorvan {
namespace {

constexpr int kPixels = kTitleWidth * kTitleRows;   // 307,200

uint16_t wordAt(size_t offset) {
    return static_cast<uint16_t>(titlePicture[offset] | titlePicture[offset + 1] << 8);
}

struct HeaderField {
    const char* name;
    size_t offset;
    int size;   // 1 or 2 bytes
    uint16_t value;
};

const HeaderField kHeader[] = {
    {"screen width", 6, 2, 640},      {"screen height", 8, 2, 480},
    {"screen flags", 10, 1, 0x83},    {"background colour", 11, 1, 0},
    {"aspect ratio", 12, 1, 0},       {"image separator", 61, 1, 0x2C},
    {"image left", 62, 2, 0},         {"image top", 64, 2, 0},
    {"image width", 66, 2, 640},      {"image height", 68, 2, 480},
    {"image flags", 70, 1, 0},        {"minimum code size", 71, 1, 4},
};

TEST(TitlePicture, HeaderHoldsTheGif87aFields) {
    ASSERT_GT(titlePictureSize, kTitleCodeStreamOffset);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(titlePicture), 6), "GIF87a");
    for (const auto& f : kHeader) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.size == 1 ? titlePicture[f.offset] : wordAt(f.offset), f.value);
    }
}

TEST(TitlePicture, HeaderGivesTheDecoderItsValues) {
    auto t = std::make_unique<TitleCells>();
    readTitleHeader(*t, titlePicture, titlePictureSize);
    EXPECT_EQ(t->colourMask, 15);
    EXPECT_EQ(t->clearCode, 16);
    EXPECT_EQ(t->endCode, 17);
    EXPECT_EQ(t->firstFreeCode, 18);
    EXPECT_EQ(t->initialCodeWidth, 5);
    EXPECT_EQ(t->imageWidth, 640);
    EXPECT_EQ(t->codeWidth, 5);
    EXPECT_EQ(t->codeMask, 31);
    EXPECT_EQ(t->sizeLimit, 32);
    EXPECT_EQ(t->nextCode, 18);
    EXPECT_EQ(t->bitPosition, 0u);
    EXPECT_EQ(t->stream, titlePicture + 72);
    EXPECT_EQ(t->streamLength, titlePictureSize - 72);
}

// One code of the stream as the decoder met it.
struct CodeRead {
    uint16_t code;
    uint16_t width;
    uint16_t nextCode;   // before the code was read
    size_t pixelsBefore;
};

// The codes of the title stream in order, with the decoder's pixels.
struct Walk {
    std::vector<CodeRead> codes;
    std::vector<uint8_t> pixels;
    uint32_t endBitPosition = 0;
    uint32_t streamBits = 0;
};

// The code at `bit`, `width` bits, least-significant bit first: read apart from the decoder.
uint16_t codeAt(const uint8_t* stream, size_t length, uint32_t bit, uint16_t width) {
    uint32_t v = 0;
    for (uint16_t i = 0; i < width; ++i) {
        const uint32_t b = bit + i;
        if (b / 8 < length && (stream[b / 8] >> (b % 8) & 1)) v |= 1u << i;
    }
    return static_cast<uint16_t>(v);
}

const Walk& titleWalk() {
    static const Walk walk = [] {
        Walk w;
        auto t = std::make_unique<TitleCells>();
        readTitleHeader(*t, titlePicture, titlePictureSize);
        w.streamBits = t->streamLength * 8;
        for (;;) {
            const uint16_t code = codeAt(t->stream, t->streamLength, t->bitPosition, t->codeWidth);
            w.codes.push_back({code, t->codeWidth, t->nextCode, w.pixels.size()});
            if (code == t->clearCode) {
                // The code after it is read in the same step, at the initial width.
                const uint16_t pixel = codeAt(t->stream, t->streamLength, t->bitPosition + t->codeWidth, 5);
                w.codes.push_back({pixel, 5, 18, w.pixels.size()});
            }
            const auto string = decodeNextCode(*t);
            if (string.empty()) break;
            w.pixels.insert(w.pixels.end(), string.begin(), string.end());
        }
        w.endBitPosition = t->bitPosition;
        return w;
    }();
    return walk;
}

TEST(TitlePicture, DecodesToExactly307200PixelsAndEndsRightAfterTheLast) {
    const Walk& w = titleWalk();
    EXPECT_EQ(w.pixels.size(), static_cast<size_t>(kPixels)) << "640 a row, 480 rows";
    ASSERT_FALSE(w.codes.empty());
    EXPECT_EQ(w.codes.back().code, 17) << "the last code is the end code";
    EXPECT_EQ(w.codes.back().pixelsBefore, static_cast<size_t>(kPixels));
    // The end code is the last thing in the stream: it ends in its last byte.
    EXPECT_LE(w.endBitPosition, w.streamBits);
    EXPECT_GT(w.endBitPosition, w.streamBits - 8);
}

TEST(TitlePicture, StartsWithAClearCodeAndItsThirdCodeMakesTheFirstEntry) {
    const Walk& w = titleWalk();
    ASSERT_GE(w.codes.size(), 4u);
    EXPECT_EQ(w.codes[0].code, 16);
    EXPECT_LE(w.codes[1].code, 15) << "the first pixel";
    EXPECT_EQ(w.codes[2].nextCode, 18) << "the second code made no entry";
    EXPECT_EQ(w.codes[3].nextCode, 19) << "the third code made entry 18";

    auto t = std::make_unique<TitleCells>();
    readTitleHeader(*t, titlePicture, titlePictureSize);
    ASSERT_FALSE(decodeNextCode(*t).empty());
    EXPECT_EQ(t->nextCode, 18);
    ASSERT_FALSE(decodeNextCode(*t).empty());
    EXPECT_EQ(t->nextCode, 19);
    EXPECT_EQ(t->prefixTable[18], w.codes[1].code);
}

TEST(TitlePicture, CodeWidthsGrowFromFiveToTwelveAndAClearComesAt4096) {
    const Walk& w = titleWalk();
    std::set<uint16_t> widths;
    int clearsAtFullTable = 0;
    for (size_t i = 0; i < w.codes.size(); ++i) {
        const CodeRead& c = w.codes[i];
        SCOPED_TRACE(i);
        int expected = 5;
        while (expected < 12 && (1 << expected) <= c.nextCode) ++expected;
        ASSERT_EQ(c.width, expected) << "nextCode " << c.nextCode;
        ASSERT_LE(c.nextCode, 4096);
        if (c.nextCode == 4096) {
            ASSERT_EQ(c.code, 16) << "a full table is followed by a clear code";
            ++clearsAtFullTable;
        }
        widths.insert(c.width);
    }
    EXPECT_EQ(widths, (std::set<uint16_t>{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_GE(clearsAtFullTable, 1) << "the stream is long enough to fill the table";
}

TEST(TitlePicture, HoldsCodesEqualToNextCode) {
    const Walk& w = titleWalk();
    int equal = 0;
    for (size_t i = 1; i < w.codes.size(); ++i)
        if (w.codes[i - 1].code != 16 && w.codes[i].code != 17 && w.codes[i].code == w.codes[i].nextCode) ++equal;
    EXPECT_GT(equal, 0);
}

TEST(TitlePicture, DecodesToThePixelsTheBuildStepDrew) {
    const std::vector<uint8_t> drawn = title_build::drawTitleArtwork();
    ASSERT_EQ(drawn.size(), static_cast<size_t>(kPixels));
    const Walk& w = titleWalk();
    ASSERT_EQ(w.pixels.size(), drawn.size());
    for (int y = 0; y < kTitleRows; ++y)
        for (int x = 0; x < kTitleWidth; ++x)
            ASSERT_EQ(w.pixels[y * kTitleWidth + x], drawn[y * kTitleWidth + x]) << x << ", " << y;
}

// The picture as described: sky for most of it, a black silhouette, a red light on the
// aircraft's left (the viewer's right), a green one on the other side, white lights, lit edges,
// three single brown pixels, and red lettering at the lower left.
TEST(TitlePicture, UsesTheTitleColoursAsDescribed) {
    const std::vector<uint8_t>& p = titleWalk().pixels;
    ASSERT_EQ(p.size(), static_cast<size_t>(kPixels));
    std::array<int, 16> count{};
    for (const uint8_t c : p) ++count[c];
    for (const int unused : {1, 2, 3, 5, 7, 8, 12, 13, 14}) EXPECT_EQ(count[unused], 0) << "colour " << unused;
    EXPECT_GT(count[4], kPixels / 2) << "the sky fills most of the picture";
    EXPECT_GT(count[0], 0);
    EXPECT_GT(count[11], 0);
    EXPECT_GT(count[15], 0);
    EXPECT_EQ(count[6], 3);
    for (int y = 0; y < kTitleRows; ++y)
        for (int x = 0; x < kTitleWidth; ++x) {
            const uint8_t c = p[y * kTitleWidth + x];
            if (c == 6) {
                // Single pixels: no brown neighbour.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy) {
                            EXPECT_NE(p[(y + dy) * kTitleWidth + x + dx], 6);
                        }
            }
            if (c == 10) {
                EXPECT_LT(x, kTitleWidth / 2) << "green on the viewer's left";
            }
            if (c == 9 && y < kTitleRows / 2) {
                EXPECT_GE(x, kTitleWidth / 2) << "the red light on the right";
            }
            if (c == 9 && y >= kTitleRows / 2) {
                EXPECT_LT(x, kTitleWidth / 2) << "lettering at the lower left";
            }
        }
}

} // namespace
} // namespace quorvan
