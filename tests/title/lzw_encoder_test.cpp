// The build's encoder held to its plain twin: the same stream, byte for byte, for pixels of
// every code size, in runs and at random, short and long enough to fill the table many times.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "plain_encoder.h"
#include "tools/title/lzw_encoder.h"

namespace quorvan {
namespace {

using title_build::appendCodeStream;
using title_build::encodeCodeStream;
using test::plain_encoder::encodeCodeStreamPlain;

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

TEST(LzwEncoder, GivesThePlainEncodersStreamForRandomPixels) {
    std::mt19937 random(20261223);
    struct Case {
        int colours;
        int longestRun;
    };
    const Case cases[] = {{2, 1}, {256, 1}, {4, 3}, {16, 1}, {16, 40}, {3, 700}, {256, 5}};
    const size_t counts[] = {0, 1, 2, 3, 17, 640, 4093, 4096, 5000, 30000, 307200};
    std::vector<uint8_t> appended;
    for (int size = 2; size <= 8; ++size)
        for (const Case& c : cases)
            for (const size_t count : counts) {
                const std::vector<uint8_t> pixels = randomPixels(random, size, count, c.colours, c.longestRun);
                const std::vector<uint8_t> want = encodeCodeStreamPlain(pixels.data(), pixels.size(), size);
                ASSERT_EQ(encodeCodeStream(pixels.data(), pixels.size(), size), want)
                    << "size " << size << ", " << count << " pixels of " << c.colours << " colours";
                // Appended after what the buffer holds, the room kept from the stream before.
                appended.assign({1, 2, 3});
                appendCodeStream(pixels.data(), pixels.size(), size, appended);
                ASSERT_EQ(appended.size(), 3 + want.size());
                EXPECT_EQ(std::vector<uint8_t>(appended.begin(), appended.begin() + 3), (std::vector<uint8_t>{1, 2, 3}));
                EXPECT_TRUE(std::equal(want.begin(), want.end(), appended.begin() + 3));
            }
}

TEST(LzwEncoder, RefusesBadArgumentsAndLeavesTheBufferAsItWas) {
    const std::vector<uint8_t> pixels = {0, 1, 2, 3, 4, 0};
    std::vector<uint8_t> out = {9, 8};
    EXPECT_THROW(appendCodeStream(pixels.data(), pixels.size(), 2, out), std::invalid_argument);
    EXPECT_THROW(appendCodeStream(pixels.data(), pixels.size(), 1, out), std::invalid_argument);
    EXPECT_THROW(appendCodeStream(pixels.data(), pixels.size(), 9, out), std::invalid_argument);
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 8}));
    // The refused call leaves the table empty: the next stream is the plain one.
    const std::vector<uint8_t> fine = {0, 1, 0, 1, 0, 1, 0, 1};
    EXPECT_EQ(encodeCodeStream(fine.data(), fine.size(), 2), encodeCodeStreamPlain(fine.data(), fine.size(), 2));
}

} // namespace
} // namespace quorvan
