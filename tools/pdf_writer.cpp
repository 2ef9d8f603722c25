/*
 * Writes a PDF piece by piece, keeping only a small buffer, the byte offset of each object and the
 * lists that finish needs. reserve gives out an object's number, so that others can refer to it
 * before it is written; place notes where it starts. Pages, images and outline entries go out
 * through object and stream, and all bytes pass through write, which counts them. finish comes
 * last, and once: it writes the page tree, outline, catalog and cross-reference table, which
 * depend on everything before. The free functions turn numbers, dates and text into PDF syntax.
 */
#include "tools/pdf_writer.h"

#include <cstdio>
#include <utility>

#include "platform/version.h"
#include "tools/utf8.h"

namespace quorvan {

namespace {

// WinAnsiEncoding's codes for the characters it holds above ASCII: Latin-1 from 0xA0, and the
// characters it puts at 0x80 to 0x9F.
int winAnsiCode(char32_t c) {
    // Here the code equals the code point. 0x7F to 0x9F are in neither range nor in the table, so
    // they end as -1.
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    if (c >= 0xA0 && c <= 0xFF) return static_cast<int>(c);
    constexpr struct {
        char32_t c;
        int code;
    } high[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
                {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
                {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
                {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
                {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    for (const auto& h : high)
        if (h.c == c) return h.code;
    return -1;
}

// The colours as one hex string: {255, 0, 128} alone gives "<FF0080>". paletteImage also uses it
// as the key by which equal palettes share a colour space.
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

// A picture of a palette PNG's rows: FlateDecode reads them, the predictor 15 undoes each
// row's own PNG filter, one palette index a pixel. Never smoothed: pixels stay square blocks
// at any zoom, in print and on screen.
std::string paletteImageDictionary(const PaletteImageData& image, int colourSpace) {
    const std::string bits = std::to_string(image.bitDepth);
    const std::string width = std::to_string(image.width);
    return "/Type /XObject /Subtype /Image /Width " + width + " /Height " + std::to_string(image.height) +
           " /ColorSpace " + pdfRef(colourSpace) + " /BitsPerComponent " + bits +
           " /Interpolate false /Filter /FlateDecode /DecodeParms <</Predictor 15 /Colors 1 /BitsPerComponent " + bits +
           " /Columns " + width + ">>";
}

// A number tree from page index, counted from 0, to label style: first page 4 with style "D" and
// no prefix gives "4 <</S /D>>". The ranges go out in the order given, and PDF wants the keys
// rising, so the caller must sort them.
std::string pageLabelsOf(const std::vector<PdfPageLabels>& labels) {
    std::string nums;
    for (const PdfPageLabels& l : labels) {
        std::string entry;
        if (!l.style.empty()) entry += "/S /" + l.style;
        if (!l.prefix.empty()) entry += (entry.empty() ? "" : " ") + std::string("/P ") + pdfTextString(l.prefix);
        nums += (nums.empty() ? "" : " ") + std::to_string(l.firstPage) + " <<" + entry + ">>";
    }
    return "<</Nums [" + nums + "]>>";
}

} // namespace

std::optional<PaperSize> paperNamed(const std::string& name) {
    for (const PaperSize& p : kPapers)
        if (name == p.name) return p;
    return std::nullopt;
}

// PDF has no exponent form, hence fixed decimals, then trimmed: 612 goes from "612.000" to "612".
// The point stops the trimming, so 100 keeps its zeros. -0.0001 rounds to "-0.000" and ends as
// "0".
std::string pdfNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out == "-0" ? "0" : out;
}

std::string pdfRef(int id) { return std::to_string(id) + " 0 R"; }

// In UTC, as the Z says: 0 gives "D:19700101000000Z". Empty when the time cannot be broken down
// into a date.
std::string pdfDate(std::time_t when) {
    std::tm utc{};
    if (gmtime_r(&when, &utc) == nullptr) return "";
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
    return text;
}

// UTF-16 in hex, big end first, after the byte order mark FEFF that tells readers so. In hex,
// parentheses and backslashes need no escape.
std::string pdfTextString(std::string_view text) {
    std::string out = "<FEFF";
    auto unit = [&out](unsigned u) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", u);
        out += hex;
    };
    for (char32_t c : codePointsOf(text)) {
        if (isControlOrNoncharacter(c)) c = kReplacement;
        if (c >= 0x10000) {
            // A surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D and lower
            // ten bits 0x200 give D83D DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(static_cast<unsigned>(c));
        }
    }
    return out + ">";
}

// One byte a character, for text drawn in a font with WinAnsiEncoding; what that encoding lacks,
// and controls, show as "?".
std::string pdfShownString(std::string_view text) {
    std::string out = "(";
    for (char32_t c : codePointsOf(text)) {
        const int code = isControlOrNoncharacter(c) ? -1 : winAnsiCode(c);
        if (code == '(' || code == ')' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code < 0) {
            out += '?';
        } else if (code < 0x80) {
            out += static_cast<char>(code);
        } else {
            out += '\\';
            // Three octal digits, so that a digit following in the text is not read as part of the
            // escape: 0xE9 becomes "\351".
            for (int shift = 6; shift >= 0; shift -= 3) out += static_cast<char>('0' + (code >> shift & 7));
        }
    }
    return out + ")";
}

// The stream is held by reference and must outlive the writer. The result of a write is dropped
// here because the stream keeps its own error.
PdfWriter::PdfWriter(OutputStream& out, const PaperSize& paper)
    : PdfWriter([&out](std::string_view bytes) { out.write(bytes); }, paper) {}

PdfWriter::PdfWriter(PdfOutput out, const PaperSize& paper)
    : out_(std::move(out)), mediaBox_("[0 0 " + pdfNumber(paper.width) + " " + pdfNumber(paper.height) + "]") {
    // A binary comment tells tools the file holds bytes beyond ASCII.
    write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    // Reserved first because each page names the page tree as its parent, though the tree is
    // written only by finish, when its pages are known.
    pagesId_ = reserve();
}

int PdfWriter::reserve() {
    // -1 marks a number given out but not yet placed. Numbers start at 1, as object 0 belongs to
    // the table's free list.
    offsets_.push_back(-1);
    return static_cast<int>(offsets_.size());
}

// Must run just before the object's first byte is written, since the offset is taken as it stands;
// id must come from reserve.
void PdfWriter::place(int id) { offsets_[static_cast<size_t>(id - 1)] = offset_; }

void PdfWriter::object(int id, const std::string& body) {
    place(id);
    write(std::to_string(id) + " 0 obj\n" + body + "\nendobj\n");
}

void PdfWriter::stream(int id, const std::string& dictionary, std::string_view data) {
    place(id);
    // The length counts the data alone, not the line break before "endstream". The data must
    // already be encoded as the dictionary's filter says.
    write(std::to_string(id) + " 0 obj\n<<" + dictionary + " /Length " + std::to_string(data.size()) + ">>\nstream\n");
    write(data);
    write("\nendstream\nendobj\n");
}

// The caller reserves id, so links and outline entries can point to a page not yet written.
// resources is the inside of a dictionary, without its brackets.
void PdfWriter::page(int id, std::string_view content, const std::string& resources, const std::vector<int>& links) {
    const int contentId = reserve();
    stream(contentId, "", content);
    std::string annots;
    for (int link : links) annots += (annots.empty() ? "" : " ") + pdfRef(link);
    object(id, "<</Type /Page /Parent " + pdfRef(pagesId_) + " /MediaBox " + mediaBox_ + " /Resources <<" + resources +
                   ">> /Contents " + pdfRef(contentId) + (annots.empty() ? "" : " /Annots [" + annots + "]") + ">>");
    // The order of calls is the order of the pages, whatever their object numbers.
    pages_.push_back(id);
}

int PdfWriter::paletteImage(const PaletteImageData& image,
                            const std::optional<std::array<std::array<uint8_t, 3>, 16>>& colours) {
    // Other colours replace the palette only; the compressed rows are passed on untouched, so with
    // these 16 each pixel's index must be below 16.
    const std::vector<std::array<uint8_t, 3>> shown =
        colours ? std::vector<std::array<uint8_t, 3>>(colours->begin(), colours->end()) : image.palette;
    const std::string palette = paletteHex(shown);
    // A palette not met before gets 0 from the map, which is no object's number, so each distinct
    // palette is written once.
    int& space = colourSpaces_[palette];
    if (space == 0) {
        space = reserve();
        // Indexed takes the highest index, not the number of colours: 16 colours give 15.
        object(space, "[/Indexed /DeviceRGB " + std::to_string(shown.size() - 1) + " " + palette + "]");
    }
    const int id = reserve();
    stream(id, paletteImageDictionary(image, space), image.rows);
    return id;
}

// Writes the items under `parent`; returns the number of items below it, all of them shown.
int PdfWriter::writeOutline(const std::vector<PdfOutlineItem>& items, int parent, int& first, int& last) {
    std::vector<int> ids;
    // All siblings get their numbers before any is written, because an item names the one after
    // it.
    for (size_t i = 0; i < items.size(); ++i) ids.push_back(reserve());
    int count = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const PdfOutlineItem& item = items[i];
        int childFirst = 0, childLast = 0;
        // Children go out before their parent, which needs their first and last numbers and their
        // count.
        const int below = writeOutline(item.children, ids[i], childFirst, childLast);
        std::string body = "<</Title " + pdfTextString(item.title) + " /Parent " + pdfRef(parent) + " /Dest [" +
                           pdfRef(item.page) + " /Fit]";
        if (i > 0) body += " /Prev " + pdfRef(ids[i - 1]);
        if (i + 1 < items.size()) body += " /Next " + pdfRef(ids[i + 1]);
        if (below > 0)
            body += " /First " + pdfRef(childFirst) + " /Last " + pdfRef(childLast) + " /Count " + std::to_string(below);
        object(ids[i], body + ">>");
        // An item with three children and a sibling without any make 1 + 3 + 1 = 5. The count is
        // positive, which tells readers to show the entries open.
        count += 1 + below;
    }
    first = ids.empty() ? 0 : ids.front();
    last = ids.empty() ? 0 : ids.back();
    return count;
}

void PdfWriter::finish(const std::vector<PdfOutlineItem>& outline, const std::vector<PdfPageLabels>& labels,
                       const PdfInfo& info) {
    std::string kids;
    for (int id : pages_) kids += (kids.empty() ? "" : " ") + pdfRef(id);
    object(pagesId_, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + ">>");
    std::string catalog = "<</Type /Catalog /Pages " + pdfRef(pagesId_);
    if (!outline.empty()) {
        const int outlines = reserve();
        int first = 0, last = 0;
        const int shown = writeOutline(outline, outlines, first, last);
        object(outlines, "<</Type /Outlines /First " + pdfRef(first) + " /Last " + pdfRef(last) + " /Count " +
                             std::to_string(shown) + ">>");
        catalog += " /Outlines " + pdfRef(outlines) + " /PageMode /UseOutlines";
    }
    if (!labels.empty()) catalog += " /PageLabels " + pageLabelsOf(labels);
    const int catalogId = reserve();
    object(catalogId, catalog + ">>");
    const int infoId = reserve();
    // The date goes between parentheses as it is; the form pdfDate makes holds nothing to escape.
    object(infoId, "<</Title " + pdfTextString(info.title) +
                       (info.subject.empty() ? "" : " /Subject " + pdfTextString(info.subject)) + " /Creator " +
                       pdfTextString(std::string("plate-tool (Quorvan) ") + QUORVAN_VERSION) + " /CreationDate (" +
                       info.created + ")>>");

    // Taken before the table moves the offset on: startxref must name the table's first byte. No
    // object may be reserved after this point, or the table would lack it.
    const long start = offset_;
    std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (long at : offsets_) {
        // Each entry must be exactly 20 bytes, the space before the line break included, because
        // readers find an object's entry by multiplying.
        std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", at < 0 ? 0 : at);
        table += entry;
    }
    write(table);
    write("trailer\n<</Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(catalogId) +
          " 0 R /Info " + std::to_string(infoId) + " 0 R>>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n");
    // Passes on what is left below the buffer's limit; without it the end of the file would be
    // lost.
    out_(buffer_);
    buffer_.clear();
}

// Gathered into writes of a quarter of a megabyte: a PDF of a whole set is some 20 small
// pieces a page. A failed write is the output writer's to report.
void PdfWriter::write(std::string_view bytes) {
    buffer_.append(bytes);
    // Counts bytes when they are gathered, not when they are passed on, so offsets hold whatever
    // is still in the buffer.
    offset_ += static_cast<long>(bytes.size());
    if (buffer_.size() >= 256 * 1024) {
        // The receiver gets a view of the buffer, good only for this call, as the buffer is
        // cleared next.
        out_(buffer_);
        buffer_.clear();
    }
}

} // namespace quorvan
