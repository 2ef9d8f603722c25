#pragma once
// The PDF files plate-tool writes (render's PDF of plates, publish's booklets): their paper,
// their objects one after the other, pictures, outline, page labels and document information.
//
// Written by hand rather than through a drawing library: each picture is a palette PNG's
// compressed rows unchanged (a PDF's FlateDecode reads them with the PNG predictors), where a
// library would compress every picture again, as 24-bit colour. A PDF of a whole chart set
// then takes about the time of copying its pictures.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/png_chunks.h"
#include "tools/output_file.h"

namespace quorvan {

struct PaperSize {
    const char* name;     // as --paper takes it
    double width, height; // points (1/72 in)
};

// 5.5 x 8.5 in (a chart binder's leaves, the default), A5, A4 and US letter.
inline constexpr PaperSize kPapers[] = {
    {"5.5x8.5", 396, 612},
    {"a5", 419.53, 595.28},
    {"a4", 595.28, 841.89},
    {"letter", 612, 792},
};
inline constexpr PaperSize kDefaultPaper = kPapers[0];

std::optional<PaperSize> paperNamed(const std::string& name);

// A number as a PDF writes it: up to three decimals, no trailing zeros.
std::string pdfNumber(double value);
// A reference to the object: "12 0 R".
std::string pdfRef(int id);
// The moment as a PDF date in UTC: "D:20270128000000Z".
std::string pdfDate(std::time_t when);

// For a PDF's text strings (its outline, document information and page labels): UTF-16BE in
// hexadecimal with its byte order mark, "<FEFF...>", which holds any character and no
// delimiter; controls as U+FFFD. Any bytes: what is not well-formed UTF-8 becomes U+FFFD.
std::string pdfTextString(std::string_view text);

// For text shown on a PDF's page in a standard font with WinAnsiEncoding: a literal string,
// "(...)", with ( ) \ escaped; the characters the encoding lacks (and controls) become '?'.
std::string pdfShownString(std::string_view text);

// An entry of the outline, and the entries under it (all shown open).
struct PdfOutlineItem {
    std::string title;
    int page = 0; // the page object it shows, whole
    std::vector<PdfOutlineItem> children;
};

// The labels of the pages from `firstPage` (counted from 0) on: `prefix`, then the page's
// number in `style` ("D": 1, 2, 3; "r": i, ii, iii; none: no number).
struct PdfPageLabels {
    int firstPage = 0;
    std::string style;
    std::string prefix;
};

// What the document says of itself. The creator is plate-tool.
struct PdfInfo {
    std::string title;
    std::string subject; // none when empty
    std::string created; // a PDF date
};

// Where a PDF's bytes go as they are made, a piece at a time.
using PdfOutput = std::function<void(std::string_view bytes)>;

// The objects of a PDF, written to `out` one after the other as they are made, each one's
// offset kept for the cross-reference table at the end. Every page is of the one paper.
class PdfWriter {
public:
    PdfWriter(OutputStream& out, const PaperSize& paper);
    PdfWriter(PdfOutput out, const PaperSize& paper);

    // A number for an object written later (a page a link goes to before it is written).
    int reserve();
    void object(int id, const std::string& body);
    void stream(int id, const std::string& dictionary, std::string_view data);

    // The page `id`, after the pages written before it: `content` drawn with `resources` (the
    // inside of a resource dictionary), and the link annotations `links`.
    void page(int id, std::string_view content, const std::string& resources, const std::vector<int>& links = {});

    // The picture as an image: its rows as they are, shown in `colours` (its own palette when
    // none). Pictures of one palette share one colour space. Returns the image's object.
    int paletteImage(const PaletteImageData& image, const std::optional<std::array<std::array<uint8_t, 3>, 16>>& colours);

    // The page tree, the outline, the page labels, the catalog, the document information, the
    // cross-reference table and the trailer. Nothing is written after it.
    void finish(const std::vector<PdfOutlineItem>& outline, const std::vector<PdfPageLabels>& labels, const PdfInfo& info);

private:
    void write(std::string_view bytes);
    void place(int id);
    int writeOutline(const std::vector<PdfOutlineItem>& items, int parent, int& first, int& last);

    PdfOutput out_;
    std::string mediaBox_;
    std::string buffer_;
    long offset_ = 0;
    std::vector<long> offsets_;
    int pagesId_;
    std::vector<int> pages_;
    std::map<std::string, int> colourSpaces_; // by palette, as the PDF writes it
};

} // namespace quorvan
