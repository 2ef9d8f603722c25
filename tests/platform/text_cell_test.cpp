// Text cells: drawTextCell, which the display string and the repeated character draw with,
// sets every pixel of video memory as drawTextCellPlain does, for every code and colour.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "platform/machine.h"
#include "platform/text_font.h"

namespace quorvan {
namespace {

TEST(DrawTextCell, MatchesThePlainCellOnRandomPictures) {
    // The fixed seed makes a run repeatable, so a failing draw comes up again at the same step.
    std::mt19937 random(16);
    auto fast = std::make_unique<VideoMemory>(), plain = std::make_unique<VideoMemory>();
    // The ranges run past the picture on purpose. With 819 rows of video memory and cells 16 high,
    // cell row 51 is cut off after three pixel rows and rows 52 and 53 lie outside; columns 80 to
    // 82 are right of the last one.
    std::uniform_int_distribution<int> byte(0, 255), row(0, kVideoRows / kTextCellHeight + 2), column(0, 82);
    for (auto& p : fast->pixels) p = uint8_t(byte(random) & 0x0F);
    // Both start from the same picture, so any later difference comes from the drawing.
    plain->pixels = fast->pixels;
    for (int i = 0; i < 20000; ++i) {
        const uint8_t r = uint8_t(row(random)), c = uint8_t(column(random));
        // The first 256 passes go through the codes in order, so none depends on chance. The
        // colour is a full byte, which also tries the bits above the low four.
        const uint8_t code = i < 256 ? uint8_t(i) : uint8_t(byte(random)), colour = uint8_t(byte(random));
        drawTextCell(*fast, r, c, code, colour);
        drawTextCellPlain(*plain, r, c, code, colour);
        // Comparing after each of the first 256 draws pins a difference to one code. Later the
        // whole picture is compared once in 64 draws, so the message then names only the last cell
        // drawn.
        if (i % 64 == 63 || i < 256) {
            ASSERT_EQ(std::memcmp(fast->pixels.data(), plain->pixels.data(), fast->pixels.size()), 0)
                << "code " << int(code) << " colour " << int(colour) << " at cell row " << int(r) << ", column "
                << int(c);
        }
    }
    // 20000 is 312 * 64 + 32, so the last 32 draws are compared only here.
    ASSERT_EQ(std::memcmp(fast->pixels.data(), plain->pixels.data(), fast->pixels.size()), 0);
}

TEST(DrawTextCell, APairMatchesTwoPlainCellsOnRandomPictures) {
    std::mt19937 random(17);
    auto fast = std::make_unique<VideoMemory>(), plain = std::make_unique<VideoMemory>();
    // The first cell stops at column 78, so the second, at `c + 1`, is at most in column 79. The
    // rows still run past the end.
    std::uniform_int_distribution<int> byte(0, 255), row(0, kVideoRows / kTextCellHeight + 2), column(0, 78);
    for (auto& p : fast->pixels) p = uint8_t(byte(random) & 0x0F);
    plain->pixels = fast->pixels;
    for (int i = 0; i < 20000; ++i) {
        const uint8_t r = uint8_t(row(random)), c = uint8_t(column(random));
        // Here the second code goes through all 256 values in order, while the first is random
        // from the start.
        const uint8_t first = uint8_t(byte(random)), second = i < 256 ? uint8_t(i) : uint8_t(byte(random)),
                      colour = uint8_t(byte(random));
        drawTextCellPair(*fast, r, c, first, second, colour);
        drawTextCellPlain(*plain, r, c, first, colour);
        drawTextCellPlain(*plain, r, uint8_t(c + 1), second, colour);
        if (i % 64 == 63 || i < 256) {
            ASSERT_EQ(std::memcmp(fast->pixels.data(), plain->pixels.data(), fast->pixels.size()), 0)
                << "codes " << int(first) << ", " << int(second) << " colour " << int(colour) << " at cell row "
                << int(r) << ", column " << int(c);
        }
    }
    ASSERT_EQ(std::memcmp(fast->pixels.data(), plain->pixels.data(), fast->pixels.size()), 0);
}

// The plain cell draws the font as it is defined: the full block fills the cell with the
// colour's low four bits, a blank clears it.
TEST(DrawTextCell, PlainCellInksTheGlyphAndClearsTheRest) {
    auto video = std::make_unique<VideoMemory>();
    // 9 is neither the ink 0x0E nor the cleared 0, so a pixel that was not drawn can be
    // recognised.
    std::memset(video->pixels.data(), 9, video->pixels.size());
    // Cell row 2, column 3 covers pixel rows 32 to 47 and columns 24 to 31; the blank takes
    // columns 32 to 39.
    drawTextCellPlain(*video, 2, 3, 0xDB, 0x1E);
    drawTextCellPlain(*video, 2, 4, ' ', 0x1E);
    for (int y = 32; y < 48; ++y)
        for (int x = 24; x < 40; ++x)
            ASSERT_EQ(video->pixels[y * kScreenWidth + x], x < 32 ? 0x0E : 0) << x << ", " << y;
    // The pixels just above, just below and just right of the two cells must still hold the
    // background.
    EXPECT_EQ(video->pixels[31 * kScreenWidth + 24], 9);
    EXPECT_EQ(video->pixels[48 * kScreenWidth + 39], 9);
    EXPECT_EQ(video->pixels[32 * kScreenWidth + 40], 9);
}

} // namespace
} // namespace quorvan
