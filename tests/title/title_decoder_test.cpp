// The LZW decoder on small code streams built code by code: strings from the table, codes equal
// to the next free code, clear codes, code widths, a full table, and streams that end or are
// damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "code_stream.h"
#include "support/test_state.h"
#include "title/lzw_decoder.h"
#include "title/title_sequence.h"

namespace quorvan {
namespace {

using test::decodeToPixels;
using test::kClear;
using test::kEnd;
using test::packCodes;

struct StreamCase {
    const char* rule;
    std::vector<uint16_t> codes;
    std::vector<uint8_t> pixels;
};

const StreamCase kStreams[] = {
    {"one pixel", {kClear, 5, kEnd}, {5}},
    {"literal pixels, then a table entry made of the first two", {kClear, 1, 2, 18, kEnd}, {1, 2, 1, 2}},
    {"a code equal to nextCode: the previous string and its own first pixel", {kClear, 7, 18, kEnd}, {7, 7, 7}},
    {"two such codes in a row", {kClear, 1, 18, 19, kEnd}, {1, 1, 1, 1, 1, 1}},
    {"a code equal to nextCode after a two-pixel string", {kClear, 1, 2, 18, 20, kEnd}, {1, 2, 1, 2, 1, 2, 1}},
    {"an entry used as soon as it is made: 19 is 4 and the first pixel of 18",
     {kClear, 3, 4, 18, 19, kEnd}, {3, 4, 3, 4, 4, 3}},
    {"a clear code in the middle starts a fresh table", {kClear, 1, 2, kClear, 3, 4, 18, kEnd}, {1, 2, 3, 4, 3, 4}},
    {"the code after a clear is a pixel even when it is the end code", {kClear, kEnd, kEnd}, {1}},
    {"the code after a clear is a pixel even when it is the clear code", {kClear, kClear, 2, kEnd}, {0, 2}},
    {"the first string after a clear adds no entry: 18 is made by the third code",
     {kClear, 9, kClear, 6, 8, 18, kEnd}, {9, 6, 8, 6, 8}},
    {"a stream without its end code ends with its last whole code", {kClear, 3, 4}, {3, 4}},
    {"nothing after the end code is read", {kClear, 3, kEnd, 4, 5}, {3}},
};

TEST(TitleDecoder, DecodesSmallStreams) {
    for (const auto& c : kStreams) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(decodeToPixels(packCodes(c.codes)), c.pixels);
    }
}

// Sixteen literal pixels make entries 18 to 32; the code that makes entry 32 brings nextCode to
// 32, so from there codes take 6 bits, and entry 32 (the last two literals) can be sent.
TEST(TitleDecoder, CodesGrowToSixBitsWhenNextCodeReachesThirtyTwo) {
    std::vector<uint16_t> codes = {kClear};
    std::vector<uint8_t> expected;
    for (uint16_t p = 0; p < 16; ++p) {
        codes.push_back(static_cast<uint16_t>(15 - p));
        expected.push_back(static_cast<uint8_t>(15 - p));
    }
    codes.push_back(32);
    expected.push_back(1);
    expected.push_back(0);
    codes.push_back(kEnd);
    EXPECT_EQ(decodeToPixels(packCodes(codes)), expected);
}

struct WidthStep {
    int literalsAfterClear;   // codes read since the clear code, the first one included
    uint16_t codeWidth;       // width of the code read next
};

// nextCode is 18 + (codes since the clear - 1); the width grows as it reaches 32, 64, ... 2048.
const WidthStep kWidths[] = {
    {1, 5}, {14, 5}, {15, 6}, {46, 6}, {47, 7}, {110, 7}, {111, 8}, {238, 8}, {239, 9},
    {494, 9}, {495, 10}, {1006, 10}, {1007, 11}, {2030, 11}, {2031, 12}, {4078, 12}, {4079, 12},
};

TEST(TitleDecoder, CodeWidthFollowsNextCodeFromFiveToTwelveBits) {
    std::vector<uint16_t> codes = {kClear};
    for (int i = 0; i < 4079; ++i) codes.push_back(static_cast<uint16_t>(i % 16));
    codes.push_back(kEnd);
    const std::vector<uint8_t> stream = packCodes(codes);
    auto t = std::make_unique<TitleCells>();
    startCodeStream(*t, stream.data(), static_cast<uint32_t>(stream.size()), 4, 15);
    size_t count = 0;
    int read = 0;
    for (const auto& step : kWidths) {
        while (read < step.literalsAfterClear) {
            const size_t n = decodeNextCode(*t).size();
            ASSERT_GT(n, 0u);
            count += n;
            read = read == 0 ? 1 : read + 1;
        }
        SCOPED_TRACE(step.literalsAfterClear);
        EXPECT_EQ(t->codeWidth, step.codeWidth);
        EXPECT_EQ(t->nextCode, std::min(18 + step.literalsAfterClear - 1, 4096));
        EXPECT_EQ(t->codeMask, (1 << step.codeWidth) - 1);
    }
    EXPECT_TRUE(decodeNextCode(*t).empty()) << "the end code";
    EXPECT_EQ(count, 4079u);
}

// GIF encoders may go on with 12-bit codes after the table is full and clear it later; the
// table then takes no more entries and keeps the ones it has.
TEST(TitleDecoder, FullTableTakesNoMoreEntriesUntilTheNextClear) {
    std::vector<uint16_t> codes = {kClear};
    std::vector<uint8_t> expected;
    for (int i = 0; i < 4079; ++i) {
        codes.push_back(static_cast<uint16_t>(i % 16));
        expected.push_back(static_cast<uint8_t>(i % 16));
    }
    // 4078 entries made, 18 to 4095: entry 18 + m is literals m and m + 1.
    for (const uint16_t code : {18, 4095, 18}) {
        codes.push_back(code);
        const uint8_t first = code == 18 ? 0 : 4077 % 16;
        expected.push_back(first);
        expected.push_back(static_cast<uint8_t>((first + 1) % 16));
    }
    codes.push_back(kClear);
    codes.push_back(7);
    codes.push_back(18);
    expected.insert(expected.end(), {7, 7, 7});
    codes.push_back(kEnd);
    EXPECT_EQ(decodeToPixels(packCodes(codes)), expected);
}

// A string can be as long as the table is deep: a run of one colour makes entries one pixel
// longer each time, and the stack holds the longest.
TEST(TitleDecoder, LongestPossibleStringFitsTheStack) {
    std::vector<uint16_t> codes = {kClear, 3};
    size_t expected = 1;
    for (uint16_t code = 18; code < 4096; ++code) {
        codes.push_back(code);   // each equal to nextCode: one pixel longer than the last
        expected += code - 18 + 2;
    }
    codes.push_back(kEnd);
    const std::vector<uint8_t> pixels = decodeToPixels(packCodes(codes));
    EXPECT_EQ(pixels.size(), expected);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 3), static_cast<long>(expected));
}

TEST(TitleDecoder, ReadCodeReadsZeroPastTheLastByte) {
    const std::vector<uint8_t> stream = {0xFF};
    auto t = std::make_unique<TitleCells>();
    startCodeStream(*t, stream.data(), 1, 4, 15);
    t->bitPosition = 5;   // three bits of the byte, then two past it
    EXPECT_EQ(readCode(*t), 0x07);
    EXPECT_EQ(t->bitPosition, 10u);
    EXPECT_EQ(readCode(*t), 0);
}

// Garbage of any kind ends, and reads and writes nothing outside its buffers (the sanitizer
// build checks that).
TEST(TitleDecoder, DamagedStreamsEndSafely) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> stream(1 + random() % 3000);
        for (auto& b : stream) b = static_cast<uint8_t>(random());
        for (const uint8_t minimumCodeSize : {2, 4, 8}) {
            const std::vector<uint8_t> pixels = decodeToPixels(stream, minimumCodeSize);
            // Each code gives at most a stack full.
            EXPECT_LE(pixels.size(), stream.size() * 8 / 3 * kStringStackSize);
        }
    }
}

// A damaged stream may hold far more rows than the picture. The decode ends with the code that
// completes row 479, so that the rows past it, thousands of them, cost nothing, and the row
// count never comes round to the top of the picture to write over it.
TEST(TitleDecoder, DecodeEndsWithTheCodeThatCompletesTheLastRow) {
    std::vector<uint16_t> codes = {kClear};
    for (int y = 0; y < kTitleRows; ++y) codes.push_back(static_cast<uint16_t>(1 + y % 15)); // a row each
    // Then millions of pixels of colour 0: a literal and codes equal to nextCode, each one
    // pixel longer than the last.
    codes.push_back(0);
    for (uint16_t code = 18 + kTitleRows; code < 4096; ++code) codes.push_back(code);
    codes.push_back(kEnd);
    std::vector<uint8_t> picture(72, 0);
    picture[10] = 0x83; // sixteen colours
    picture[66] = 1;    // one pixel wide: a row a pixel
    picture[71] = 4;
    const std::vector<uint8_t> stream = packCodes(codes);
    picture.insert(picture.end(), stream.begin(), stream.end());

    test::TestState t;
    TitleCells& cells = t.s().title;
    readTitleHeader(cells, picture.data(), picture.size());
    for (uint16_t r = 0; r < kTitleRows; ++r) cells.rowOffsetTable[r] = static_cast<uint16_t>(r * 80);
    decodeTitlePicture(t.s());
    EXPECT_EQ(cells.pictureRow, kTitleRows);
    EXPECT_EQ(cells.rowFill, 0);
    EXPECT_EQ(readCode(cells), 0) << "the next code is the literal that follows the last row's";
    for (int y = 0; y < kTitleRows; ++y) ASSERT_EQ(t.pixel(0, y), 1 + y % 15) << "row " << y;
}

TEST(TitleDecoder, DamagedStreamOnTheScreenStaysInThePicture) {
    test::TestState t;
    std::mt19937 random(11);
    std::vector<uint8_t> picture(72 + 20000);
    for (auto& b : picture) b = static_cast<uint8_t>(random());
    picture[10] = 0x83;
    picture[66] = 0x80;   // 640 wide
    picture[67] = 0x02;
    picture[71] = 4;
    readTitleHeader(t.s().title, picture.data(), picture.size());
    for (uint16_t r = 0; r < kTitleRows; ++r) t.s().title.rowOffsetTable[r] = static_cast<uint16_t>(r * 80);
    decodeTitlePicture(t.s());
    for (int y = kTitleRows; y < kVideoRows; ++y)
        for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(t.pixel(x, y), 0) << x << ", " << y;
}

} // namespace
} // namespace quorvan
