#pragma once
// The booklets of a published set, to print: one PDF of plates with a contents page (but for a
// plate's own PDF), a header and a footer on every page, each picture as large as the paper allows within its margins, an
// outline by airport then plate, page labels, and the document's title and subject.
//
// Each picture is taken from the palette PNG the site already holds, its compressed rows
// unchanged (tools/pdf_writer.h). That keeps a booklet of the whole set to the time of copying
// its pictures, which is what lets a publish of 2,000 plates, booklets and all, stay within
// four renders of each plate.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/plate_format.h"
#include "tools/pdf_writer.h"
#include "tools/publish/site_folder.h"
#include "tools/publish/site_model.h"

namespace quorvan {

// One plate of a booklet: its names, and its pictures (the site's PNG files: the plate, then
// each further text page shown), with the text page of each. What it holds is the set's, which
// outlives the booklet: a set's booklets hold every plate twice, and a world's set of plates has
// 200,000.
struct BookletPlate {
    const SetPlate* plate = nullptr;
    std::string_view procedure; // as the index names it
    std::string_view file;      // the plate file's name

    size_t pictures() const { return plate->pictured.size(); }
    std::string picture(size_t k) const { return picturePath(*plate, plate->pictured[k]); } // its path in the site
    // Of a SID/STAR plate, the text page of picture `k`; else 0.
    int textPage(size_t k) const { return hasTextPages(plate->kind) ? plate->pictured[k] : 0; }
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
    std::string until;     // YYYY-MM-DD, beside it
    std::string cycle;     // "2701", beside them; or "" for none
    std::string created;   // the PDF date it was made, "D:20270128000000Z"
    PaperSize paper = kDefaultPaper;
    // The colours to show the pictures in (paper, say); none: each PNG's own palette.
    std::optional<std::array<std::array<uint8_t, 3>, 16>> colours;
    bool contents = true; // a contents page first; a plate's own PDF has none
};

// Called with each plate's place in a booklet (counted across its airports, from 0) before its
// pictures are read: a booklet can be written while the pictures are still being made.
using BookletPlateReady = std::function<void(size_t plate)>;

// Writes the booklet to the new file `path` of the site being made (`ready`: when the pictures
// of each plate are there, if not all are yet). "" or the reason it could not be made, as a line
// naming the picture or the file.
std::string writeBooklet(const SiteFolder& site, const std::string& path, const BookletDescription& description,
                         const std::vector<BookletAirport>& airports, const BookletPlateReady& ready = {});
// The booklet's bytes into `pdf`, for a file the caller writes (a plate's own, into the site
// being made). "" or the reason it could not be made, as a line naming the picture.
std::string makeBookletBytes(const SiteFolder& site, const BookletDescription& description,
                             const std::vector<BookletAirport>& airports, std::string& pdf);

} // namespace quorvan
