// Text cells: drawTextCell, which the display string and the repeated character draw with.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/machine.h"
#include "platform/text_font.h"

namespace quorvan {
namespace {

// A cell draws the font as it is defined: the full block fills the cell with the colour's low
// four bits, a blank clears it.
TEST(DrawTextCell, InksTheGlyphAndClearsTheRest) {
    auto video = std::make_unique<VideoMemory>();
    std::memset(video->pixels.data(), 9, video->pixels.size());
    drawTextCell(*video, 2, 3, 0xDB, 0x1E);
    drawTextCell(*video, 2, 4, ' ', 0x1E);
    for (int y = 32; y < 48; ++y)
        for (int x = 24; x < 40; ++x)
            ASSERT_EQ(video->pixels[y * kScreenWidth + x], x < 32 ? 0x0E : 0) << x << ", " << y;
    EXPECT_EQ(video->pixels[31 * kScreenWidth + 24], 9);
    EXPECT_EQ(video->pixels[48 * kScreenWidth + 39], 9);
    EXPECT_EQ(video->pixels[32 * kScreenWidth + 40], 9);
}

} // namespace
} // namespace quorvan
