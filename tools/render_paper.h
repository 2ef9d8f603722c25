#pragma once
// `plate-tool render` into a PDF booklet or an SVG picture.
#include <string>
#include <vector>

#include "tools/plate_render.h"

namespace quorvan {

enum class BookletPages {
    Shown,     // text page 1, and each other text page that holds text
    Chosen,    // the text page of RenderOptions::page only
    All,       // all five text pages
};

// A PDF of the plates in the order given: one page for each plate's picture, and on a SID/STAR
// plate one for each text page `pages` asks for. No PDF is written when a plate fails: the
// notes are then a line for each plate that failed; otherwise one for each plate drawn
// although it is not sound, or the one saying the PDF could not be written.
RenderNotes renderBooklet(const std::vector<std::string>& plates, const std::string& pdf,
                          const RenderOptions& options, BookletPages pages);

// The plate's picture as an SVG image.
RenderNotes renderSvg(const std::string& plate, const std::string& svg, const RenderOptions& options);

// The page's title: the file's name, and on a SID/STAR plate the text page.
std::string bookletPageTitle(const std::string& plate, bool withPage, int page);

} // namespace quorvan
