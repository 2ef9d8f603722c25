#pragma once
// A notice over the shown window: a line the program wrote on standard error that its user must
// read, drawn into the frame the window presents (the program's video memory is not touched).
// The text is in rows of the 8 x 16 text font, white on black, inside a grey frame two pixels
// wide, with 14 pixels of black on each side and 10 above and below; the box stands in the
// middle of the window.
#include <cstdint>
#include <string>
#include <vector>

namespace quorvan {

constexpr int kNoticeColumns = 72; // characters a row at most

// `text` in rows of at most kNoticeColumns characters, broken at blanks; a word longer than a
// row is cut.
std::vector<std::string> noticeRows(const std::string& text);

// The box of `rows` over `argb`, the shown window (kScreenWidth x kShownRows, ARGB).
void drawNotice(uint32_t* argb, const std::vector<std::string>& rows);

} // namespace quorvan
