// The notice over the window: its rows broken at blanks, and its box in the middle of the shown
// window, leaving the picture around it alone.
#include "platform/sdl/window_notice.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text_font.h"
#include "platform/video_memory.h"

namespace quorvan {
namespace {

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const auto& row : rows) text += (text.empty() ? "" : " ") + row;
    return text;
}

TEST(WindowNotice, RowsBreakAtBlanksWithinTheWidth) {
    const std::string kept = "The unsaved plate was kept as UNSAVED1.KDR";
    EXPECT_EQ(noticeRows(kept), std::vector<std::string>{kept});
    const std::string failed =
        "The unsaved plate could not be saved: UNSAVED1.KDR to UNSAVED9.KDR all exist or cannot be created";
    const auto rows = noticeRows(failed);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) EXPECT_LE(row.size(), size_t{kNoticeColumns}) << row;
    EXPECT_EQ(joined(rows), failed) << "every word kept, in order";
    EXPECT_NE(rows[0].back(), ' ') << "the blank at the break goes";
    EXPECT_NE(rows[1].front(), ' ');
}

TEST(WindowNotice, AWordLongerThanARowIsCut) {
    const std::string word(kNoticeColumns + 5, 'W');
    EXPECT_EQ(noticeRows("A " + word),
              (std::vector<std::string>{"A", word.substr(0, kNoticeColumns), word.substr(kNoticeColumns)}));
}

TEST(WindowNotice, TheBoxStandsInTheMiddleAndLeavesThePictureAroundIt) {
    constexpr uint32_t kPicture = 0xFF123456u;
    std::vector<uint32_t> frame(kScreenWidth * kShownRows, kPicture);
    drawNotice(frame.data(), {"ABC"});
    // Three cells of text, 14 + 2 pixels each side; one row, 10 + 2 above and below.
    const int width = 3 * kTextCellWidth + 2 * 16, height = kTextCellHeight + 2 * 12;
    const int left = (kScreenWidth - width) / 2, top = (kShownRows - height) / 2;
    for (int y = 0; y < kShownRows; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool inside = x >= left && x < left + width && y >= top && y < top + height;
            const uint32_t pixel = frame[y * kScreenWidth + x];
            if (!inside) {
                ASSERT_EQ(pixel, kPicture) << "outside the box at " << x << ", " << y;
            } else if (x < left + 2 || x >= left + width - 2 || y < top + 2 || y >= top + height - 2) {
                ASSERT_EQ(pixel, 0xFFAAAAAAu) << "the grey frame at " << x << ", " << y;
            }
        }
    // The text: the glyph of A in white on black from the first cell on.
    const uint8_t* a = textFontGlyph('A');
    for (int y = 0; y < kTextCellHeight; ++y)
        for (int x = 0; x < kTextCellWidth; ++x) {
            const uint32_t pixel = frame[(top + 12 + y) * kScreenWidth + left + 16 + x];
            EXPECT_EQ(pixel, (a[y] & (0x80 >> x)) ? 0xFFFFFFFFu : 0xFF000000u) << x << ", " << y;
        }
}

} // namespace
} // namespace quorvan
