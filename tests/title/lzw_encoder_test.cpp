// The build's encoder: the codes it chooses on small pictures, worked out by hand, and round
// trips through the decoder for pixels of every code size, in runs and at random, short and
// long enough to fill the table many times.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "code_stream.h"
#include "tools/title/lzw_encoder.h"

namespace quorvan {
namespace {

using test::kClear;
using test::kEnd;
using title_build::encodeCodeStream;

std::vector<uint8_t> encode(const std::vector<uint8_t>& pixels, int minimumCodeSize = 4) {
    return encodeCodeStream(pixels.data(), pixels.size(), minimumCodeSize);
}

struct EncodeCase {
    const char* rule;
    std::vector<uint8_t> pixels;
    std::vector<uint16_t> codes;   // minimum code size 4
};

const EncodeCase kEncodes[] = {
    {"no pixels: the clear code and the end code", {}, {kClear, kEnd}},
    {"one pixel", {5}, {kClear, 5, kEnd}},
    {"a string seen before goes out as its entry", {1, 2, 1, 2}, {kClear, 1, 2, 18, kEnd}},
    {"a run: the entry of the two first pixels as soon as it is made", {7, 7, 7}, {kClear, 7, 18, kEnd}},
    {"the longest string in the table, each time", {1, 2, 1, 2, 1, 2, 1}, {kClear, 1, 2, 18, 20, kEnd}},
    {"a run grows its string by a pixel a code", {3, 3, 3, 3, 3, 3}, {kClear, 3, 18, 19, kEnd}},
};

TEST(LzwEncoder, SendsTheLongestStringInTheTableEachTime) {
    for (const auto& c : kEncodes) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(encode(c.pixels), test::packCodes(c.codes));
    }
}

// A run of one colour: each code one pixel longer than the one before, 3 then 18 to 4095 (1 to
// 4079 pixels), 8,321,160 pixels in all. Entry 4095 fills the table, so the code that sends it
// is followed by a clear code, and the table starts afresh with the next pixel.
TEST(LzwEncoder, SendsAClearCodeWhenTheTableIsFull) {
    std::vector<uint16_t> codes = {kClear, 3};
    size_t run = 1;
    for (uint16_t code = 18; code < 4096; ++code) {
        codes.push_back(code);
        run += code - 18 + 2;
    }
    ASSERT_EQ(run, 8321160u);
    codes.insert(codes.end(), {kClear, 3, 18, kEnd});
    EXPECT_EQ(encode(std::vector<uint8_t>(run + 3, 3)), test::packCodes(codes));
}

// Pixels below 2^size: runs of a length up to `longestRun` of values from the `colours` first.
std::vector<uint8_t> randomPixels(std::mt19937& random, int size, size_t count, int colours, int longestRun) {
    std::vector<uint8_t> pixels;
    pixels.reserve(count);
    const int values = std::min(colours, 1 << size);
    while (pixels.size() < count) {
        const uint8_t value = static_cast<uint8_t>(random() % values);
        const size_t run = 1 + random() % longestRun;
        for (size_t i = 0; i < run && pixels.size() < count; ++i) pixels.push_back(value);
    }
    return pixels;
}

TEST(LzwEncoder, DecodesBackToItsPixelsForEveryCodeSize) {
    std::mt19937 random(20261223);
    struct Case {
        int colours;
        int longestRun;
    };
    const Case cases[] = {{2, 1}, {256, 1}, {4, 3}, {16, 1}, {16, 40}, {3, 700}, {256, 5}};
    // No pixels are left out: their stream, a clear code and the end code, reads as one pixel,
    // since the code after a clear code is always a pixel.
    const size_t counts[] = {1, 2, 3, 17, 640, 4093, 4096, 5000, 30000, 100000};
    for (int size = 2; size <= 8; ++size)
        for (const Case& c : cases)
            for (const size_t count : counts) {
                SCOPED_TRACE(testing::Message() << "size " << size << ", " << count << " pixels of " << c.colours
                                                << " colours");
                const std::vector<uint8_t> pixels = randomPixels(random, size, count, c.colours, c.longestRun);
                const std::vector<uint8_t> stream = encode(pixels, size);
                ASSERT_EQ(test::decodeToPixels(stream, static_cast<uint8_t>(size)), pixels);
            }
}

TEST(LzwEncoder, RefusesBadArgumentsAndEncodesTheNextPictureAsIfNoneCameBefore) {
    const std::vector<uint8_t> pixels = {0, 1, 2, 3, 4, 0};
    EXPECT_THROW(encode(pixels, 2), std::invalid_argument);
    EXPECT_THROW(encode(pixels, 1), std::invalid_argument);
    EXPECT_THROW(encode(pixels, 9), std::invalid_argument);
    // The refused call leaves the table empty: 0 1 was an entry of it, where a picture of code
    // size 4 would look for its own.
    EXPECT_EQ(encode({0, 1, 2, 0, 1, 2}), test::packCodes({kClear, 0, 1, 2, 18, 2, kEnd}));
}

} // namespace
} // namespace quorvan
