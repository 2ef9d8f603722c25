#pragma once
// The booklets of a published set, to print: one PDF of plates with a contents page, a header
// and a footer on every page, each picture as large as the paper allows within its margins, an
// outline by airport then plate, page labels, and the document's title and subject.
//
// Each picture is taken from the palette PNG the site already holds, its compressed rows
// unchanged (tools/pdf_writer.h). That keeps a booklet of the whole set to the time of copying
// its pictures, which is what lets a publish of 2,000 plates, booklets and all, stay within
// four renders of each plate.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/pdf_writer.h"
#include "tools/publish/site_folder.h"

namespace quorvan {

// One plate of a booklet: its names, and its pictures (PNG files: the plate, then each further
// text page shown), with the text page of each.
struct BookletPlate {
    std::string procedure; // as the index names it
    std::string file;      // the plate file's name
    std::vector<std::string> pictures;
    std::vector<int> textPages; // for a SID/STAR plate, the page of each picture; else empty
};

struct BookletAirport {
    std::string name; // "BRANWELL (QBRW)", or "Other plates"
    std::vector<BookletPlate> plates;
};

struct BookletDescription {
    std::string title;     // the document's title
    std::string subject;   // and its subject
    std::string setTitle;  // in every page's header
    std::string effective; // YYYY-MM-DD, in every page's header
    std::string created;   // the PDF date it was made, "D:20270128000000Z"
    PaperSize paper = kDefaultPaper;
    // The colours to show the pictures in (paper, say); none: each PNG's own palette.
    std::optional<std::array<std::array<uint8_t, 3>, 16>> colours;
};

// Writes the booklet to the new file `path` of the site being made. "" or the reason it could
// not be made, as a line naming the picture or the file.
std::string writeBooklet(const SiteFolder& site, const std::string& path, const BookletDescription& description,
                         const std::vector<BookletAirport>& airports);

} // namespace quorvan
