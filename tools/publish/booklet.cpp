#include "tools/publish/booklet.h"

#include <algorithm>

#include "platform/headless/png_chunks.h"
#include "platform/quoted_name.h"
#include "tools/publish/site_folder.h"
#include "tools/utf8.h"

namespace quorvan {

namespace {

std::string roman(int n) {
    static const struct {
        int value;
        const char* letters;
    } kNumerals[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                     {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},   {4, "iv"},  {1, "i"}};
    std::string out;
    for (const auto& r : kNumerals)
        for (; n >= r.value; n -= r.value) out += r.letters;
    return out;
}

// The page's layout, in points from the bottom left, all from the paper's width.
struct Layout {
    double width, height, margin, size, line;
    double headerTop() const { return height - margin; }
    double footerBase() const { return margin; }
    // Between the header's rule and the footer's.
    double areaTop() const { return height - margin - 2 * line - line / 2; }
    double areaBottom() const { return margin + line + line / 2; }
    double textWidth() const { return width - 2 * margin; }
    // Characters of Courier (each 0.6 of its size across) that fit across the text width.
    int columns(double fontSize) const { return static_cast<int>(textWidth() / (0.6 * fontSize)); }
};

Layout layoutFor(const PaperSize& paper) {
    const double size = paper.width / 50;
    return {paper.width, paper.height, paper.width * 0.05, size, size * 1.3};
}

size_t lengthOf(const std::string& text) { return codePointsOf(text).size(); }

// At most `columns` characters: a longer text is cut and ends in an ellipsis.
std::string cutTo(const std::string& text, int columns) {
    const std::u32string chars = codePointsOf(text);
    if (columns <= 0) return "";
    if (chars.size() <= static_cast<size_t>(columns)) return text;
    return utf8Of(chars.substr(0, static_cast<size_t>(columns - 1)) + U"\u2026");
}

// Text in Courier (F1) or Courier-Bold (F2) at (x, y).
std::string textAt(double x, double y, bool bold, double size, const std::string& text) {
    return "BT /" + std::string(bold ? "F2 " : "F1 ") + pdfNumber(size) + " Tf " + pdfNumber(x) + " " + pdfNumber(y) + " Td " +
           pdfShownString(text) + " Tj ET\n";
}

// One line: `left` from the left margin and `right` ending at the right margin, cut to share it.
std::string lineOfTwo(const Layout& l, double y, bool bold, double size, const std::string& left,
                      const std::string& right, int rightColumns = 0) {
    const int columns = l.columns(size);
    const std::string r = cutTo(right, rightColumns > 0 ? rightColumns : columns / 2);
    const std::string le = cutTo(left, columns - static_cast<int>(lengthOf(r)) - 2);
    return textAt(l.margin, y, bold, size, le) +
           textAt(l.width - l.margin - 0.6 * size * static_cast<double>(lengthOf(r)), y, bold, size, r);
}

std::string ruleAt(const Layout& l, double y) {
    return "0.4 w " + pdfNumber(l.margin) + " " + pdfNumber(y) + " m " + pdfNumber(l.width - l.margin) + " " + pdfNumber(y) +
           " l S\n";
}

// A row of the contents: an airport, or a plate under it, and the plate page it starts on.
struct ContentsRow {
    bool airport;
    std::string text;
    int page; // counted from 1, as the plate pages are
};

// What goes where: the contents' rows and how many pages they take, then the plate pages.
struct BookletPlan {
    std::vector<ContentsRow> rows;
    int platePages = 0;
    double firstRowOnFirst = 0; // under the heading "Contents"
    int rowsOnFirst = 0, rowsOnOthers = 0, contentsPages = 1;
};

BookletPlan planBooklet(const Layout& l, const std::vector<BookletAirport>& airports, bool contents) {
    BookletPlan plan;
    for (const BookletAirport& a : airports) {
        plan.rows.push_back({true, a.name, plan.platePages + 1});
        for (const BookletPlate& p : a.plates) {
            plan.rows.push_back({false, std::string(p.procedure) + " (" + std::string(p.file) + ")", plan.platePages + 1});
            plan.platePages += static_cast<int>(p.pictures());
        }
    }
    if (!contents) {
        plan.rows.clear();
        plan.contentsPages = 0;
        return plan;
    }
    plan.firstRowOnFirst = l.areaTop() - 3 * l.line;
    plan.rowsOnFirst = std::max(1, static_cast<int>((plan.firstRowOnFirst - l.areaBottom()) / l.line));
    plan.rowsOnOthers = std::max(1, static_cast<int>((l.areaTop() - l.areaBottom()) / l.line));
    for (int left = static_cast<int>(plan.rows.size()) - plan.rowsOnFirst; left > 0; left -= plan.rowsOnOthers)
        ++plan.contentsPages;
    return plan;
}

// A booklet on its way into its PDF: the page objects are numbered before any is written, so
// that the contents can link to the plates' pages.
struct BookletPdf {
    PdfWriter pdf;
    const SiteFolder& site; // whose pictures it shows
    const BookletDescription& description;
    Layout l;
    BookletPlan plan;
    int courier = 0, courierBold = 0;
    std::vector<int> pageIds;

    int plateId(int platePage) const { return pageIds[static_cast<size_t>(plan.contentsPages + platePage - 1)]; }
    std::string fonts() const { return "/Font <</F1 " + pdfRef(courier) + " /F2 " + pdfRef(courierBold) + ">>"; }
    // The set's title and the days it is in force, on every page; the days before the title
    // where the two do not fit.
    std::string header() const {
        const std::string days = "Effective " + description.effective + " until " + description.until +
                                 (description.cycle.empty() ? "" : ", cycle " + description.cycle);
        return "0 g 0 G\n" + lineOfTwo(l, l.headerTop() - l.size, false, l.size, description.setTitle, days,
                                        l.columns(l.size) - 12);
    }
};

// A row of the contents at `y`: its name, leader dots and the page, and a link to that page.
std::string contentsRow(BookletPdf& b, const ContentsRow& row, double y, int& link) {
    const Layout& l = b.l;
    const int columns = l.columns(l.size);
    const std::string pageText = std::to_string(row.page);
    const std::string named = cutTo((row.airport ? "" : "  ") + row.text, columns - static_cast<int>(pageText.size()) - 3);
    const int dots = columns - static_cast<int>(lengthOf(named) + pageText.size()) - 2;
    std::string leader = " ";
    for (int d = 0; d < dots; ++d) leader += d % 2 == 0 ? '.' : ' ';
    link = b.pdf.reserve();
    b.pdf.object(link, "<</Type /Annot /Subtype /Link /Border [0 0 0] /Rect [" + pdfNumber(l.margin) + " " +
                           pdfNumber(y - l.size * 0.3) + " " + pdfNumber(l.width - l.margin) + " " +
                           pdfNumber(y + l.size * 0.9) + "] /Dest [" + pdfRef(b.plateId(row.page)) + " /Fit]>>");
    return textAt(l.margin, y, row.airport, l.size, named + leader + " " + pageText);
}

// Contents page `c` (from 0), from row `next` on: the airports and their plates.
void writeContentsPage(BookletPdf& b, int c, size_t& next) {
    const Layout& l = b.l;
    std::string content = b.header() + ruleAt(l, l.areaTop() + l.line / 2);
    double y = l.areaTop() - l.size;
    if (c == 0) {
        content += textAt(l.margin, y - l.size * 0.5, true, l.size * 1.6, "Contents");
        y = b.plan.firstRowOnFirst;
    }
    std::vector<int> links;
    const int fits = c == 0 ? b.plan.rowsOnFirst : b.plan.rowsOnOthers;
    for (int k = 0; k < fits && next < b.plan.rows.size(); ++k, ++next, y -= l.line)
        content += contentsRow(b, b.plan.rows[next], y, links.emplace_back());
    content += ruleAt(l, l.areaBottom() - l.line / 2);
    content += lineOfTwo(l, l.footerBase(), false, l.size, "",
                         "contents, page " + roman(c + 1) + " of " + roman(b.plan.contentsPages));
    b.pdf.page(b.pageIds[static_cast<size_t>(c)], content, b.fonts(), links);
}

// The page of the plate's picture `k`, plate page `number`: header, picture, footer. "" or
// what is wrong with the picture.
std::string writePlatePage(BookletPdf& b, const BookletAirport& a, const BookletPlate& p, size_t k, int number) {
    const Layout& l = b.l;
    std::string png;
    const std::string picture = b.site.file(p.picture(k));
    if (!readSiteFile(picture, png)) return "cannot read " + quotedName(picture);
    PaletteImageData image;
    const std::string wrong = readPaletteImageData(png, image);
    if (!wrong.empty()) return quotedName(picture) + ": " + wrong;
    const int imageId = b.pdf.paletteImage(image, b.description.colours);
    // As large as the space between header and footer allows, centred across.
    const double scale = std::min(l.textWidth() / image.width, (l.areaTop() - l.areaBottom()) / image.height);
    const double w = image.width * scale, h = image.height * scale;
    const double x = (l.width - w) / 2, y = l.areaTop() - h;
    std::string content = b.header() + lineOfTwo(l, l.headerTop() - l.size - l.line, true, l.size, a.name, std::string(p.procedure)) +
                          ruleAt(l, l.areaTop() + l.line / 2);
    content += "q " + pdfNumber(w) + " 0 0 " + pdfNumber(h) + " " + pdfNumber(x) + " " + pdfNumber(y) + " cm /P Do Q\n";
    const std::string file = p.textPage(k) == 0 ? std::string(p.file) : std::string(p.file) + ", text page " + std::to_string(p.textPage(k));
    content += ruleAt(l, l.areaBottom() - l.line / 2);
    content += lineOfTwo(l, l.footerBase(), false, l.size, file,
                         "page " + std::to_string(number) + " of " + std::to_string(b.plan.platePages));
    b.pdf.page(b.plateId(number), content, b.fonts() + " /XObject <</P " + pdfRef(imageId) + ">>");
    return "";
}

std::string makeBooklet(PdfOutput out, const SiteFolder& site, const BookletDescription& description,
                        const std::vector<BookletAirport>& airports, const BookletPlateReady& ready) {
    const Layout l = layoutFor(description.paper);
    BookletPdf b{PdfWriter(std::move(out), description.paper), site, description, l,
                 planBooklet(l, airports, description.contents), 0, 0, {}};
    b.courier = b.pdf.reserve();
    b.courierBold = b.pdf.reserve();
    for (int i = 0; i < b.plan.contentsPages + b.plan.platePages; ++i) b.pageIds.push_back(b.pdf.reserve());
    b.pdf.object(b.courier, "<</Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding>>");
    b.pdf.object(b.courierBold, "<</Type /Font /Subtype /Type1 /BaseFont /Courier-Bold /Encoding /WinAnsiEncoding>>");

    size_t next = 0;
    for (int c = 0; c < b.plan.contentsPages; ++c) writeContentsPage(b, c, next);

    std::vector<PdfOutlineItem> outline;
    if (b.plan.contentsPages > 0) outline.push_back({"Contents", b.pageIds[0], {}});
    int number = 0;
    size_t plate = 0;
    for (const BookletAirport& a : airports) {
        PdfOutlineItem& airportItem = outline.emplace_back(PdfOutlineItem{a.name, b.plateId(number + 1), {}});
        for (const BookletPlate& p : a.plates) {
            if (ready) ready(plate);
            ++plate;
            PdfOutlineItem& plateItem =
                airportItem.children.emplace_back(PdfOutlineItem{std::string(p.procedure) + " (" + std::string(p.file) + ")", b.plateId(number + 1), {}});
            for (size_t k = 0; k < p.pictures(); ++k) {
                if (std::string wrong = writePlatePage(b, a, p, k, ++number); !wrong.empty()) return wrong;
                if (p.textPage(k) != 0 && k > 0)
                    plateItem.children.push_back({"Text page " + std::to_string(p.textPage(k)), b.plateId(number), {}});
            }
        }
    }
    // The contents pages are numbered i, ii ...; the plate pages 1, 2 ... as the contents name them.
    std::vector<PdfPageLabels> labels;
    if (b.plan.contentsPages > 0) labels.push_back({0, "r", ""});
    labels.push_back({b.plan.contentsPages, "D", ""});
    b.pdf.finish(outline, labels, {description.title, description.subject, description.created});
    return "";
}

std::string pictureMissing(const std::vector<BookletAirport>& airports) {
    for (const BookletAirport& a : airports)
        for (const BookletPlate& p : a.plates)
            if (p.pictures() == 0) return "no picture of " + quotedName(std::string(p.file));
    return "";
}

} // namespace

std::string writeBooklet(const SiteFolder& site, const std::string& path, const BookletDescription& description,
                         const std::vector<BookletAirport>& airports, const BookletPlateReady& ready) {
    if (std::string missing = pictureMissing(airports); !missing.empty()) return missing;
    return site.write(path, [&](OutputStream& out) {
        return makeBooklet([&out](std::string_view bytes) { out.write(bytes); }, site, description, airports, ready);
    });
}

std::string makeBookletBytes(const SiteFolder& site, const BookletDescription& description,
                             const std::vector<BookletAirport>& airports, std::string& pdf) {
    if (std::string missing = pictureMissing(airports); !missing.empty()) return missing;
    pdf.clear();
    return makeBooklet([&pdf](std::string_view bytes) { pdf.append(bytes); }, site, description, airports, {});
}

} // namespace quorvan
