// The decoder's fast paths held to their plain twins on sound, damaged and circling streams:
// the same string for every code, the same cells at the end, the same screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "code_stream.h"
#include "graphics/screen.h"
#include "platform/headless/headless_machine.h"
#include "title/lzw_decoder.h"
#include "title/title_picture.h"
#include "title/title_sequence.h"

namespace quorvan {
namespace {

// Success when every cell of the two is the same, else the first that is not. The string stack
// is left out: it is scratch within one code, whose sink is only ever given bytes that the same
// code wrote, and the decoder with a window hands the strings it copies to the sink straight
// from the window, so that the stack keeps older strings where the plain walk leaves the last
// one. The strings themselves are compared code by code.
testing::AssertionResult sameCells(const TitleCells& a, const TitleCells& b) {
#define QUORVAN_SAME(cell) \
    if (!(a.cell == b.cell)) return testing::AssertionFailure() << #cell " differs"
    QUORVAN_SAME(stream);
    QUORVAN_SAME(streamLength);
    QUORVAN_SAME(colourMask);
    QUORVAN_SAME(clearCode);
    QUORVAN_SAME(endCode);
    QUORVAN_SAME(firstFreeCode);
    QUORVAN_SAME(initialCodeWidth);
    QUORVAN_SAME(imageWidth);
    QUORVAN_SAME(bitPosition);
    QUORVAN_SAME(codeWidth);
    QUORVAN_SAME(codeMask);
    QUORVAN_SAME(sizeLimit);
    QUORVAN_SAME(nextCode);
    QUORVAN_SAME(prevCode);
    QUORVAN_SAME(firstPixel);
    QUORVAN_SAME(clearPending);
    QUORVAN_SAME(rowFill);
    QUORVAN_SAME(pictureRow);
    QUORVAN_SAME(prefixTable);
    QUORVAN_SAME(suffixTable);
    QUORVAN_SAME(rowBuffer);
    QUORVAN_SAME(rowOffsetTable);
#undef QUORVAN_SAME
    return testing::AssertionSuccess();
}

// Tables as a decode before may have left them: the walk must not care what they held.
void scribbleTables(TitleCells& t, std::mt19937& random) {
    for (auto& p : t.prefixTable) p = static_cast<uint16_t>(random() % kCodeTableSize);
    for (auto& s : t.suffixTable) s = static_cast<uint8_t>(random());
    for (auto& s : t.stringStack) s = static_cast<uint8_t>(random());
}

// Code streams of every kind the fuzzer makes: noise, the title picture with a few bytes
// changed, and codes picked at random from the table's range, whose prefixes soon run in
// circles.
struct Streams {
    std::mt19937 random{2024};

    std::vector<uint8_t> noise() {
        std::vector<uint8_t> s(1 + random() % 6000);
        for (auto& b : s) b = static_cast<uint8_t>(random());
        return s;
    }
    std::vector<uint8_t> damagedTitle() {
        std::vector<uint8_t> s(titlePicture + kTitleCodeStreamOffset, titlePicture + titlePictureSize);
        for (int n = 1 + random() % 6; n > 0; --n) s[random() % s.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        return s;
    }
    std::vector<uint8_t> randomCodes() {
        std::vector<uint16_t> codes = {test::kClear, static_cast<uint16_t>(random() % 16)};
        uint16_t next = 18;
        for (int n = 2 + random() % 3000; n > 0; --n) {
            const uint32_t pick = random() % 100;
            uint16_t code;
            if (pick == 0) {
                code = test::kClear;
                next = 17;   // the code after it makes no entry
            } else {
                code = static_cast<uint16_t>(random() % std::min<uint32_t>(next + 40u, kCodeTableSize));
            }
            codes.push_back(code);
            if (next < kCodeTableSize) ++next;
        }
        codes.push_back(test::kEnd);
        return test::packCodes(codes);
    }
    std::vector<uint8_t> any(int i) {
        switch (i % 3) {
        case 0: return noise();
        case 1: return damagedTitle();
        default: return randomCodes();
        }
    }
};

TEST(TitleFastPaths, EveryCodeGivesThePlainWalksString) {
    Streams streams;
    int circling = 0;   // strings that filled the stack: the walk went round a circle or a long chain
    for (int i = 0; i < 150; ++i) {
        const std::vector<uint8_t> stream = streams.any(i);
        const uint8_t minimumCodeSize = i % 3 == 1 ? 4 : static_cast<uint8_t>(2 + streams.random() % 7);
        const auto colourMask = static_cast<uint16_t>((2u << (streams.random() % 8)) - 1);
        auto fast = std::make_unique<TitleCells>();
        scribbleTables(*fast, streams.random);
        auto plain = std::make_unique<TitleCells>(*fast);
        startCodeStream(*fast, stream.data(), static_cast<uint32_t>(stream.size()), minimumCodeSize, colourMask);
        startCodeStream(*plain, stream.data(), static_cast<uint32_t>(stream.size()), minimumCodeSize, colourMask);
        auto window = std::make_unique<StringWindow>();
        if (i % 5 == 4) window->end = StringWindow::kForgetAt - static_cast<uint32_t>(streams.random() % 100000);
        std::vector<uint8_t> fastString, plainString;
        auto intoFast = [&fastString](const uint8_t* p, size_t n) { fastString.assign(p, p + n); };
        auto intoPlain = [&plainString](const uint8_t* p, size_t n) { plainString.assign(p, p + n); };
        for (int code = 0;; ++code) {
            const bool more = decodeNextCode(*fast, *window, intoFast);
            const bool plainMore = decodeNextCode<ChainWalk::plain>(*plain, intoPlain);
            if (more != plainMore || fastString != plainString || fast->firstPixel != plain->firstPixel ||
                fast->bitPosition != plain->bitPosition)
                FAIL() << "stream " << i << ", code " << code << ": " << fastString.size() << " pixels for "
                       << plainString.size();
            if (plainString.size() == kStringStackSize) ++circling;
            if (!more) break;
        }
        ASSERT_TRUE(sameCells(*fast, *plain)) << "stream " << i;
    }
    EXPECT_GT(circling, 1000) << "the streams should reach the stack's bottom often";
}

// Past kForgetAt pixels the window forgets what it knew and counts from 0 again, so that no
// position it keeps can stand for an older one. A full table of known entries, then the window
// brought up to kForgetAt as if two thousand million pixels had gone by, then codes that use
// those entries again while the count passes where they were made.
TEST(TitleFastPaths, WindowForgetsWhatItKnewBeforeItsCountStartsAgain) {
    std::mt19937 random(5);
    // Entries 18 to 217 one pixel longer each (a run of one colour), then pixels up to a full
    // table, then codes picked from it.
    std::vector<uint16_t> codes = {test::kClear, 3};
    for (uint16_t code = 18; code < 218; ++code) codes.push_back(code);
    for (int i = 0; i < 3878; ++i) codes.push_back(static_cast<uint16_t>(i % 16));
    for (int i = 0; i < 8000; ++i) {
        uint16_t code;
        do code = static_cast<uint16_t>(random() % kCodeTableSize);
        while (code == test::kClear || code == test::kEnd);
        codes.push_back(code);
    }
    codes.push_back(test::kEnd);
    const std::vector<uint8_t> stream = test::packCodes(codes);
    auto fast = std::make_unique<TitleCells>();
    auto plain = std::make_unique<TitleCells>();
    startCodeStream(*fast, stream.data(), static_cast<uint32_t>(stream.size()), 4, 15);
    startCodeStream(*plain, stream.data(), static_cast<uint32_t>(stream.size()), 4, 15);
    auto window = std::make_unique<StringWindow>();
    std::vector<uint8_t> fastPixels, plainPixels;
    auto intoFast = [&fastPixels](const uint8_t* p, size_t n) { fastPixels.insert(fastPixels.end(), p, p + n); };
    auto intoPlain = [&plainPixels](const uint8_t* p, size_t n) { plainPixels.insert(plainPixels.end(), p, p + n); };
    for (int i = 0; i < 4100; ++i) ASSERT_TRUE(decodeNextCode(*fast, *window, intoFast));
    window->end = StringWindow::kForgetAt - 1;
    for (auto& p : window->pixels) p = static_cast<uint8_t>(random() & 0x0F);
    while (decodeNextCode(*fast, *window, intoFast)) {
    }
    decodeCodeStream<ChainWalk::plain>(*plain, intoPlain);
    ASSERT_EQ(fastPixels.size(), plainPixels.size());
    EXPECT_TRUE(fastPixels == plainPixels);
    EXPECT_TRUE(sameCells(*fast, *plain));
}

// The picture's rows from the whole decoder, as the title and the fuzz target run it.
TEST(TitleFastPaths, DecodedPictureAndCellsAreThePlainDecodersOnes) {
    Streams streams;
    for (int i = 0; i < 120; ++i) {
        const std::vector<uint8_t> stream = streams.any(i);
        std::vector<uint8_t> picture(titlePicture, titlePicture + kTitleCodeStreamOffset);
        picture[kTitleScreenFlagsOffset] = static_cast<uint8_t>(streams.random());
        // Narrow pictures reach the last row within a few codes, and the decode ends there.
        const uint16_t width = static_cast<uint16_t>(i % 4 == 0   ? 640
                                                     : i % 4 == 1 ? 1 + streams.random() % 4
                                                                  : 1 + streams.random() % 700);
        picture[kTitleImageWidthOffset] = static_cast<uint8_t>(width);
        picture[kTitleImageWidthOffset + 1] = static_cast<uint8_t>(width >> 8);
        if (i % 3 != 1) picture[kTitleMinimumCodeSizeOffset] = static_cast<uint8_t>(streams.random() % 10);
        picture.insert(picture.end(), stream.begin(), stream.end());

        HeadlessMachine fastMachine, plainMachine;
        auto fast = std::make_unique<State>(fastMachine);
        auto plain = std::make_unique<State>(plainMachine);
        if (i % 3 == 0) {
            // Tables left by a picture of four-bit pixels, but for a few entries or one pixel of
            // the row that may not be.
            TitleCells& t = fast->title;
            for (auto& p : t.prefixTable) p = static_cast<uint16_t>(streams.random() % kCodeTableSize);
            for (auto& p : t.suffixTable) p = static_cast<uint8_t>(streams.random() & 0x0F);
            for (auto& p : t.rowBuffer) p = static_cast<uint8_t>(streams.random() & 0x0F);
            if (i % 2 == 0)
                for (int n = 0; n < 60; ++n) t.suffixTable[streams.random() % kCodeTableSize] = 0x10;
            if (i % 4 == 3) t.rowBuffer[streams.random() % kTitleWidth] = 0xF0;
            plain->title = t;
        }
        for (State* s : {fast.get(), plain.get()}) {
            for (uint16_t r = 0; r < kTitleRows; ++r) s->title.rowOffsetTable[r] = static_cast<uint16_t>(r * kBytesPerRow);
            readTitleHeader(s->title, picture.data(), picture.size());
        }
        decodeTitlePicture(*fast);
        decodeTitlePicturePlain(*plain);
        SCOPED_TRACE("picture " + std::to_string(i));
        ASSERT_TRUE(sameCells(fast->title, plain->title));
        ASSERT_TRUE(fastMachine.video.pixels == plainMachine.video.pixels);
    }
}

// The picture the program carries goes the same way whichever walk it takes.
TEST(TitleFastPaths, TitlePictureDecodesAlikeBothWays) {
    HeadlessMachine fastMachine, plainMachine;
    auto fast = std::make_unique<State>(fastMachine);
    auto plain = std::make_unique<State>(plainMachine);
    for (State* s : {fast.get(), plain.get()}) {
        for (uint16_t r = 0; r < kTitleRows; ++r) s->title.rowOffsetTable[r] = static_cast<uint16_t>(r * kBytesPerRow);
        readTitleHeader(s->title, titlePicture, titlePictureSize);
    }
    decodeTitlePicture(*fast);
    decodeTitlePicturePlain(*plain);
    EXPECT_TRUE(sameCells(fast->title, plain->title));
    EXPECT_EQ(fast->title.pictureRow, kTitleRows);
    EXPECT_TRUE(fastMachine.video.pixels == plainMachine.video.pixels);
}

} // namespace
} // namespace quorvan
