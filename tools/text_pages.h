#pragma once
// Which text pages of a SID/STAR plate hold text: the pages a booklet of the plate shows; and
// the names of the pictures made of each page.
#include <cstdint>
#include <string>
#include <vector>

namespace quorvan {

// True for a plate file of the SID/STAR kind, the only kind with text pages.
bool hasTextPages(const std::vector<uint8_t>& plateFile);

// The pages, 1 to 5 in order, that at least one text record of the plate file is typed on,
// walking the records as replay does (it stops where replay stops). Empty for a plate of
// another kind.
std::vector<int> pagesHoldingText(const std::vector<uint8_t>& plateFile);

// The picture of text page `page` where a picture is made of each page: OUT.png, page 3:
// OUT-p3.png, in the same folder.
std::string pagePictureName(const std::string& picture, int page);

} // namespace quorvan
