/*
 * Breaks a notice into rows and paints them as a framed box over a finished ARGB frame. The two
 * steps share the column limit but no state: the rows are made first, and the drawing takes them
 * as they are, clipping what does not fit instead of wrapping it again. The box is sized from its
 * rows, so a short notice covers little of the picture.
 */
#include "platform/sdl/window_notice.h"

#include <algorithm>

#include "platform/text_font.h"
#include "platform/video_memory.h"

namespace quorvan {

namespace {

constexpr uint32_t kInk = 0xFFFFFFFFu;
constexpr uint32_t kPaper = 0xFF000000u;
constexpr uint32_t kFrame = 0xFFAAAAAAu;
constexpr int kFrameWidth = 2;
constexpr int kSideMargin = 14;  // black between the frame and the text
constexpr int kTopMargin = 10;

// Nothing is clipped here: the rectangle must lie inside the 640 x 480 frame. The largest notice,
// 72 columns by 28 rows, gives a box of 608 x 472, which fits.
void fillRectangle(uint32_t* argb, int x0, int y0, int width, int height, uint32_t colour) {
    for (int y = y0; y < y0 + height; ++y) std::fill_n(argb + y * kScreenWidth + x0, width, colour);
}

} // namespace

std::vector<std::string> noticeRows(const std::string& text) {
    std::vector<std::string> rows;
    std::string row;
    size_t at = 0;
    while (at < text.size()) {
        const size_t blank = text.find(' ', at);
        std::string word = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        at = blank == std::string::npos ? text.size() : blank + 1;
        // A word of exactly 72 characters is not cut. One of 150 gives two full rows, and its last
        // 6 characters begin the next row, where further words may join them.
        while (word.size() > static_cast<size_t>(kNoticeColumns)) {
            if (!row.empty()) rows.push_back(row), row.clear();
            rows.push_back(word.substr(0, kNoticeColumns));
            word.erase(0, kNoticeColumns);
        }
        // The 1 is the joining blank: a row of 66 takes a word of 5 (72 in all), while a word of 6
        // starts a new row.
        if (!row.empty() && row.size() + 1 + word.size() > static_cast<size_t>(kNoticeColumns))
            rows.push_back(row), row.clear();
        row += row.empty() ? word : " " + word;
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

void drawNotice(uint32_t* argb, const std::vector<std::string>& rows) {
    // Rows past the window's height are left out, and so are characters past a row's width.
    const size_t shown = std::min(rows.size(), static_cast<size_t>((kShownRows - 2 * (kFrameWidth + kTopMargin)) /
                                                                   kTextCellHeight));
    size_t columns = 0;
    for (size_t r = 0; r < shown; ++r) columns = std::max(columns, std::min(rows[r].size(), size_t{kNoticeColumns}));
    const int textWidth = static_cast<int>(columns) * kTextCellWidth;
    const int textHeight = static_cast<int>(shown) * kTextCellHeight;
    const int width = textWidth + 2 * (kFrameWidth + kSideMargin);
    const int height = textHeight + 2 * (kFrameWidth + kTopMargin);
    const int left = (kScreenWidth - width) / 2, top = (kShownRows - height) / 2;
    fillRectangle(argb, left, top, width, height, kFrame);
    fillRectangle(argb, left + kFrameWidth, top + kFrameWidth, width - 2 * kFrameWidth, height - 2 * kFrameWidth,
                  kPaper);
    const int textLeft = left + kFrameWidth + kSideMargin, textTop = top + kFrameWidth + kTopMargin;
    for (size_t r = 0; r < shown; ++r) {
        for (size_t c = 0; c < std::min(rows[r].size(), columns); ++c) {
            const uint8_t* glyph = textFontGlyph(static_cast<uint8_t>(rows[r][c]));
            const int x0 = textLeft + static_cast<int>(c) * kTextCellWidth;
            const int y0 = textTop + static_cast<int>(r) * kTextCellHeight;
            // Only set glyph bits are written, so the black laid down before stays between the
            // strokes.
            for (int y = 0; y < kTextCellHeight; ++y)
                for (int x = 0; x < kTextCellWidth; ++x)
                    if (glyph[y] & (0x80 >> x)) argb[(y0 + y) * kScreenWidth + x0 + x] = kInk;
        }
    }
}

} // namespace quorvan
