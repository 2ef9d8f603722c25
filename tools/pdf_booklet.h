#pragma once
// A PDF of plate pictures, one a page, each page with an outline entry and a page label.
#include <memory>
#include <string>

#include "tools/plate_render.h"

namespace quorvan {

// The page: 5.5 x 8.5 in, the size of a chart binder's leaves. A picture pixel is half a
// point (1/144 in), so a 640 x 751 picture is 4.44 x 5.22 in, centred on the page to the half
// point; at 144 dpi and its multiples every pixel is a whole block of device pixels.
constexpr double kBookletPageWidth = 396; // points
constexpr double kBookletPageHeight = 612;

class PdfBooklet {
public:
    PdfBooklet();
    ~PdfBooklet();
    PdfBooklet(const PdfBooklet&) = delete;
    PdfBooklet& operator=(const PdfBooklet&) = delete;

    // The document's title, the program that made it and, unless empty, the time it was
    // made (as "YYYY-MM-DDThh:mm:ssZ"; otherwise now), for its metadata.
    void describe(const std::string& title, const std::string& creator, const std::string& made);
    // A page with the picture, named `title` in the outline and by its page label. False
    // when the page cannot be made; the booklet then takes no more pages.
    bool addPage(const PlatePicture& picture, const std::string& title);
    // The finished PDF's bytes. False with `error` when something went wrong on the way.
    bool finish(std::string& pdf, std::string& error);

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

} // namespace quorvan
