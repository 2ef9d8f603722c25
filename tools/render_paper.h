#pragma once
// `plate-tool render` into a PDF of plates or an SVG picture.
#include <string>
#include <vector>

#include "tools/plate_render.h"

namespace quorvan {

enum class BookletPages {
    Shown,     // text page 1, and each other text page that holds text
    Chosen,    // the text page of RenderOptions::page only
    All,       // all five text pages
};

// A PDF of the plates in the order given, on pages of the default paper: one page for each
// plate's picture, and on a SID/STAR plate one for each text page `pages` asks for, each page
// named by its file and page in the outline and by its page label. The pictures are made
// `jobs` at a time; the PDF's bytes are the same for any number. No PDF is written when a
// plate fails: the notes are then a line for each plate that failed; otherwise one for each
// plate drawn although it is not sound or file skipped, or the one saying the PDF could not be
// written. Each plate drawn is counted on `progress`.
RenderNotes renderBooklet(const std::vector<std::string>& plates, const std::string& pdf,
                          const RenderOptions& options, BookletPages pages, unsigned jobs, Progress& progress);

// The plate's picture as an SVG image.
RenderNotes renderSvg(const std::string& plate, const std::string& svg, const RenderOptions& options);

// The page's title: the file's name, and on a SID/STAR plate the text page.
std::string bookletPageTitle(const std::string& plate, bool withPage, int page);

} // namespace quorvan
