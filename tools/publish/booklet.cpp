#include "tools/publish/booklet.h"

#include <cstdio>
#include <map>
#include <memory>

#include "platform/headless/png_chunks.h"
#include "platform/version.h"
#include "platform/quoted_name.h"
#include "tools/input_file.h"
#include "tools/output_file.h"
#include "tools/publish/escape.h"
#include "tools/publish/site_folder.h"
#include "tools/utf8.h"

namespace quorvan {

namespace {

constexpr PaperSize kPapers[] = {
    {"5.5x8.5", 396, 612},
    {"a5", 419.53, 595.28},
    {"a4", 595.28, 841.89},
    {"letter", 612, 792},
};

// A number as a PDF writes it: up to three decimals, no trailing zeros.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out == "-0" ? "0" : out;
}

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

// The objects of a PDF file written one after the other, each one's offset kept for the
// cross-reference table at the end.
class PdfWriter {
public:
    explicit PdfWriter(OutputStream& out) : out_(out) {
        // A binary comment tells tools the file holds bytes beyond ASCII.
        write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    }

    int reserve() {
        offsets_.push_back(-1);
        return static_cast<int>(offsets_.size());
    }
    void object(int id, const std::string& body) {
        offsets_[static_cast<size_t>(id - 1)] = offset_;
        write(std::to_string(id) + " 0 obj\n" + body + "\nendobj\n");
    }
    void stream(int id, const std::string& dictionary, std::string_view data) {
        offsets_[static_cast<size_t>(id - 1)] = offset_;
        write(std::to_string(id) + " 0 obj\n<<" + dictionary + " /Length " + std::to_string(data.size()) +
              ">>\nstream\n");
        write(data);
        write("\nendstream\nendobj\n");
    }
    // The cross-reference table and the trailer.
    void finish(int catalog, int info) {
        const long start = offset_;
        std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        char entry[32];
        for (long at : offsets_) {
            std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", at < 0 ? 0 : at);
            table += entry;
        }
        write(table);
        write("trailer\n<</Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(catalog) +
              " 0 R /Info " + std::to_string(info) + " 0 R>>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n");
        out_.write(buffer_);
        buffer_.clear();
    }

private:
    // Gathered into writes of a quarter of a megabyte: a booklet of a whole set is some 20
    // small pieces a page. A failed write is the output writer's to report.
    void write(std::string_view bytes) {
        buffer_.append(bytes);
        offset_ += static_cast<long>(bytes.size());
        if (buffer_.size() >= 256 * 1024) {
            out_.write(buffer_);
            buffer_.clear();
        }
    }

    OutputStream& out_;
    std::string buffer_;
    long offset_ = 0;
    std::vector<long> offsets_;
};

std::string ref(int id) { return std::to_string(id) + " 0 R"; }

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
    return "BT /" + std::string(bold ? "F2 " : "F1 ") + number(size) + " Tf " + number(x) + " " + number(y) + " Td " +
           pdfShownString(text) + " Tj ET\n";
}

// One line: `left` from the left margin and `right` ending at the right margin, cut to share it.
std::string lineOfTwo(const Layout& l, double y, bool bold, double size, const std::string& left,
                      const std::string& right) {
    const int columns = l.columns(size);
    const std::string r = cutTo(right, columns / 2);
    const std::string le = cutTo(left, columns - static_cast<int>(lengthOf(r)) - 2);
    return textAt(l.margin, y, bold, size, le) +
           textAt(l.width - l.margin - 0.6 * size * static_cast<double>(lengthOf(r)), y, bold, size, r);
}

std::string ruleAt(const Layout& l, double y) {
    return "0.4 w " + number(l.margin) + " " + number(y) + " m " + number(l.width - l.margin) + " " + number(y) +
           " l S\n";
}

struct OutlineItem {
    std::string title;
    int page = 0; // the page object it goes to
    std::vector<OutlineItem> children;
};

// Writes the items under `parent`; returns the number of items below it, all of them shown.
int writeOutline(PdfWriter& pdf, std::vector<OutlineItem>& items, int parent, int& first, int& last) {
    std::vector<int> ids;
    for (size_t i = 0; i < items.size(); ++i) ids.push_back(pdf.reserve());
    int count = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        OutlineItem& item = items[i];
        int childFirst = 0, childLast = 0;
        const int below = item.children.empty() ? 0 : writeOutline(pdf, item.children, ids[i], childFirst, childLast);
        std::string body = "<</Title " + pdfTextString(item.title) + " /Parent " + ref(parent) + " /Dest [" +
                           ref(item.page) + " /Fit]";
        if (i > 0) body += " /Prev " + ref(ids[i - 1]);
        if (i + 1 < items.size()) body += " /Next " + ref(ids[i + 1]);
        if (below > 0) body += " /First " + ref(childFirst) + " /Last " + ref(childLast) + " /Count " + std::to_string(below);
        pdf.object(ids[i], body + ">>");
        count += 1 + below;
    }
    first = ids.empty() ? 0 : ids.front();
    last = ids.empty() ? 0 : ids.back();
    return count;
}

std::string paletteHex(const std::vector<std::array<uint8_t, 3>>& colours) {
    std::string hex = "<";
    char two[4];
    for (const auto& c : colours)
        for (uint8_t v : c) {
            std::snprintf(two, sizeof two, "%02X", v);
            hex += two;
        }
    return hex + ">";
}

} // namespace

const PaperSize kDefaultPaper = kPapers[0];

std::optional<PaperSize> paperNamed(const std::string& name) {
    for (const PaperSize& p : kPapers)
        if (name == p.name) return p;
    return std::nullopt;
}

namespace {

std::string makeBooklet(OutputStream& out, const BookletDescription& description,
                        const std::vector<BookletAirport>& airports) {
    const Layout l = layoutFor(description.paper);
    PdfWriter pdf(out);

    // The plan: contents rows, then the plate pages, numbered from 1.
    struct Row {
        bool airport;
        std::string text;
        int page; // the plate page it names (1-based)
    };
    std::vector<Row> rows;
    int platePages = 0;
    for (const BookletAirport& a : airports) {
        rows.push_back({true, a.name, platePages + 1});
        for (const BookletPlate& p : a.plates) {
            rows.push_back({false, p.procedure + " (" + p.file + ")", platePages + 1});
            platePages += static_cast<int>(p.pictures.size());
        }
    }
    const double contentsFirstRow = l.areaTop() - 3 * l.line;
    const int rowsOnFirst = std::max(1, static_cast<int>((contentsFirstRow - l.areaBottom()) / l.line));
    const int rowsOnOthers = std::max(1, static_cast<int>((l.areaTop() - l.areaBottom()) / l.line));
    int contentsPages = 1;
    for (int left = static_cast<int>(rows.size()) - rowsOnFirst; left > 0; left -= rowsOnOthers) ++contentsPages;

    const int catalog = pdf.reserve(), pagesId = pdf.reserve(), info = pdf.reserve(), courier = pdf.reserve(),
              courierBold = pdf.reserve(), outlines = pdf.reserve();
    std::vector<int> pageIds;
    for (int i = 0; i < contentsPages + platePages; ++i) pageIds.push_back(pdf.reserve());
    const std::string resourcesStart = "/Font <</F1 " + ref(courier) + " /F2 " + ref(courierBold) + ">>";
    pdf.object(courier, "<</Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding>>");
    pdf.object(courierBold, "<</Type /Font /Subtype /Type1 /BaseFont /Courier-Bold /Encoding /WinAnsiEncoding>>");
    const std::string mediaBox = "[0 0 " + number(l.width) + " " + number(l.height) + "]";
    auto page = [&](int index, const std::string& content, const std::string& resources, const std::string& annots) {
        const int contentId = pdf.reserve();
        pdf.stream(contentId, "", content);
        pdf.object(pageIds[static_cast<size_t>(index)], "<</Type /Page /Parent " + ref(pagesId) + " /MediaBox " + mediaBox +
                                                            " /Resources <<" + resources + ">> /Contents " +
                                                            ref(contentId) + annots + ">>");
    };
    const std::string effective = "Effective " + description.effective;

    // The contents pages: the airports and their plates, each with the page it starts on and
    // a link to it.
    size_t next = 0;
    for (int c = 0; c < contentsPages; ++c) {
        std::string content = "0 g 0 G\n" + lineOfTwo(l, l.headerTop() - l.size, false, l.size, description.setTitle, effective);
        content += ruleAt(l, l.areaTop() + l.line / 2);
        double y = l.areaTop() - l.size;
        if (c == 0) {
            content += textAt(l.margin, y - l.size * 0.5, true, l.size * 1.6, "Contents");
            y = contentsFirstRow;
        }
        std::string annots;
        const int fits = c == 0 ? rowsOnFirst : rowsOnOthers;
        const int columns = l.columns(l.size);
        for (int k = 0; k < fits && next < rows.size(); ++k, ++next, y -= l.line) {
            const Row& row = rows[next];
            const std::string pageText = std::to_string(row.page);
            const std::string indent = row.airport ? "" : "  ";
            const std::string named = cutTo(indent + row.text, columns - static_cast<int>(pageText.size()) - 3);
            const int dots = columns - static_cast<int>(lengthOf(named) + pageText.size()) - 2;
            std::string leader = " ";
            for (int d = 0; d < dots; ++d) leader += d % 2 == 0 ? '.' : ' ';
            content += textAt(l.margin, y, row.airport, l.size, named + leader + " " + pageText);
            const int annot = pdf.reserve();
            pdf.object(annot, "<</Type /Annot /Subtype /Link /Border [0 0 0] /Rect [" + number(l.margin) + " " +
                                  number(y - l.size * 0.3) + " " + number(l.width - l.margin) + " " +
                                  number(y + l.size * 0.9) + "] /Dest [" +
                                  ref(pageIds[static_cast<size_t>(contentsPages + row.page - 1)]) + " /Fit]>>");
            annots += " " + ref(annot);
        }
        content += ruleAt(l, l.areaBottom() - l.line / 2);
        content += lineOfTwo(l, l.footerBase(), false, l.size, "",
                             "contents, page " + roman(c + 1) + " of " + roman(contentsPages));
        page(c, content, resourcesStart, annots.empty() ? "" : " /Annots [" + annots.substr(1) + "]");
    }

    // The plate pages: header, picture, footer.
    std::map<std::string, int> colourSpaces; // by palette
    std::string png;
    std::vector<OutlineItem> outline{{"Contents", pageIds[0], {}}};
    int plateNumber = 0;
    for (const BookletAirport& a : airports) {
        OutlineItem airportItem{a.name, pageIds[static_cast<size_t>(contentsPages + plateNumber)], {}};
        for (const BookletPlate& p : a.plates) {
            OutlineItem plateItem{p.procedure + " (" + p.file + ")",
                                  pageIds[static_cast<size_t>(contentsPages + plateNumber)], {}};
            for (size_t k = 0; k < p.pictures.size(); ++k) {
                if (!readSiteFile(p.pictures[k], png)) return "cannot read " + quotedName(p.pictures[k]);
                PaletteImageData image;
                const std::string wrong = readPaletteImageData(png, image);
                if (!wrong.empty()) return quotedName(p.pictures[k]) + ": " + wrong;
                std::vector<std::array<uint8_t, 3>> colours = image.palette;
                if (description.colours) colours.assign(description.colours->begin(), description.colours->end());
                const std::string palette = paletteHex(colours);
                int& space = colourSpaces[palette];
                if (space == 0) {
                    space = pdf.reserve();
                    pdf.object(space, "[/Indexed /DeviceRGB " + std::to_string(colours.size() - 1) + " " + palette + "]");
                }
                const int imageId = pdf.reserve();
                pdf.stream(imageId,
                           "/Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                               std::to_string(image.height) + " /ColorSpace " + ref(space) +
                               " /BitsPerComponent " + std::to_string(image.bitDepth) +
                               " /Interpolate false /Filter /FlateDecode /DecodeParms <</Predictor 15 /Colors 1"
                               " /BitsPerComponent " + std::to_string(image.bitDepth) + " /Columns " +
                               std::to_string(image.width) + ">>",
                           image.rows);
                // As large as the space between header and footer allows, centred across.
                const double scale = std::min(l.textWidth() / image.width, (l.areaTop() - l.areaBottom()) / image.height);
                const double w = image.width * scale, h = image.height * scale;
                const double x = (l.width - w) / 2, y = l.areaTop() - h;
                ++plateNumber;
                std::string content = "0 g 0 G\n" +
                                      lineOfTwo(l, l.headerTop() - l.size, false, l.size, description.setTitle, effective) +
                                      lineOfTwo(l, l.headerTop() - l.size - l.line, true, l.size, a.name, p.procedure) +
                                      ruleAt(l, l.areaTop() + l.line / 2);
                content += "q " + number(w) + " 0 0 " + number(h) + " " + number(x) + " " + number(y) + " cm /P Do Q\n";
                const bool paged = !p.textPages.empty();
                const std::string file = paged ? p.file + ", text page " + std::to_string(p.textPages[k]) : p.file;
                content += ruleAt(l, l.areaBottom() - l.line / 2);
                content += lineOfTwo(l, l.footerBase(), false, l.size, file,
                                     "page " + std::to_string(plateNumber) + " of " + std::to_string(platePages));
                page(contentsPages + plateNumber - 1, content,
                     resourcesStart + " /XObject <</P " + ref(imageId) + ">>", "");
                if (paged && k > 0)
                    plateItem.children.push_back({"Text page " + std::to_string(p.textPages[k]),
                                                  pageIds[static_cast<size_t>(contentsPages + plateNumber - 1)], {}});
            }
            airportItem.children.push_back(std::move(plateItem));
        }
        outline.push_back(std::move(airportItem));
    }

    int first = 0, last = 0;
    const int shown = writeOutline(pdf, outline, outlines, first, last);
    pdf.object(outlines, "<</Type /Outlines /First " + ref(first) + " /Last " + ref(last) + " /Count " +
                             std::to_string(shown) + ">>");
    std::string kids;
    for (int id : pageIds) kids += ref(id) + " ";
    kids.pop_back();
    pdf.object(pagesId, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageIds.size()) + ">>");
    // The contents pages are numbered i, ii ...; the plate pages 1, 2 ... as the contents name them.
    pdf.object(catalog, "<</Type /Catalog /Pages " + ref(pagesId) + " /Outlines " + ref(outlines) +
                            " /PageMode /UseOutlines /PageLabels <</Nums [0 <</S /r>> " +
                            std::to_string(contentsPages) + " <</S /D>>]>>>>");
    pdf.object(info, "<</Title " + pdfTextString(description.title) + " /Subject " + pdfTextString(description.subject) +
                         " /Creator " + pdfTextString(std::string("plate-tool (Quorvan) ") + QUORVAN_VERSION) +
                         " /CreationDate (" + description.created + ")>>");
    pdf.finish(catalog, info);
    return "";
}

} // namespace

std::string writeBooklet(const std::string& path, const BookletDescription& description,
                         const std::vector<BookletAirport>& airports) {
    for (const BookletAirport& a : airports)
        for (const BookletPlate& p : a.plates)
            if (p.pictures.empty()) return "no picture of " + quotedName(p.file);
    return writeOutputFile(path, [&](OutputStream& out) { return makeBooklet(out, description, airports); }).error;
}

} // namespace quorvan
