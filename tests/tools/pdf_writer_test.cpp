// The PDF writer of render's PDFs and publish's booklets, read back as a PDF reader finds its
// objects: through the cross-reference table that startxref points at, each entry the offset of
// its object, every reference naming an object written, every stream as long as its /Length
// says, and the pictures' rows as they were given.
#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/test_state.h"
#include "tools/output_file.h"
#include "tools/pdf_writer.h"

namespace quorvan {
namespace {

long numberAt(const std::string& pdf, size_t at) {
    long value = -1;
    std::from_chars(pdf.data() + at, pdf.data() + pdf.size(), value);
    return value;
}

// The objects' offsets as the cross-reference table gives them, by number; failures for
// whatever in the table and trailer is not where and what it should be.
std::map<int, long> crossReferences(const std::string& pdf) {
    std::map<int, long> offsets;
    const size_t startxref = pdf.rfind("startxref\n");
    if (startxref == std::string::npos) {
        ADD_FAILURE() << "no startxref";
        return offsets;
    }
    const long table = numberAt(pdf, startxref + 10);
    if (table < 0 || pdf.compare(static_cast<size_t>(table), 7, "xref\n0 ") != 0) {
        ADD_FAILURE() << "startxref " << table << " does not point at the table";
        return offsets;
    }
    const long size = numberAt(pdf, static_cast<size_t>(table) + 7);
    size_t entry = pdf.find('\n', static_cast<size_t>(table) + 7) + 1;
    EXPECT_EQ(pdf.compare(entry, 20, "0000000000 65535 f \n"), 0) << "the table's first entry";
    for (int id = 1; id < size; ++id) {
        entry += 20;
        EXPECT_EQ(pdf.compare(entry + 10, 10, " 00000 n \n"), 0) << "entry " << id;
        offsets[id] = numberAt(pdf, entry);
    }
    const size_t trailer = entry + 20;
    EXPECT_EQ(pdf.compare(trailer, 15, "trailer\n<</Size"), 0) << "the trailer after the table's last entry";
    EXPECT_EQ(numberAt(pdf, trailer + 16), size) << "the trailer's /Size";
    return offsets;
}

// The body of object `id` (between "N 0 obj\n" and "\nendobj"), found through the table.
std::string objectAt(const std::string& pdf, const std::map<int, long>& offsets, int id) {
    const auto at = offsets.find(id);
    if (at == offsets.end()) return "";
    const std::string head = std::to_string(id) + " 0 obj\n";
    const size_t start = static_cast<size_t>(at->second);
    if (pdf.compare(start, head.size(), head) != 0) return "";
    const size_t end = pdf.find("\nendobj\n", start);
    return end == std::string::npos ? "" : pdf.substr(start + head.size(), end - start - head.size());
}

PaletteImageData pictureOf(const std::string& rows, uint8_t red) {
    PaletteImageData image;
    image.width = 3;
    image.height = 2;
    image.palette = {{0, 0, 0}, {red, 255, 255}};
    image.rows = rows; // not read by the writer: any bytes
    return image;
}

TEST(PdfWriter, ObjectsAreFoundThroughTheTableAndEveryReferenceNamesOne) {
    test::TemporaryDirectory dir;
    const std::string path = dir.file("out.pdf");
    const std::string rows[] = {std::string("rows\0of\nA", 9), "endstream B", "C"};
    std::vector<int> images;
    const OutputResult written = writeOutputFile(path, [&](OutputStream& out) {
        PdfWriter pdf(out, kPapers[2]);
        std::vector<int> pages = {pdf.reserve(), pdf.reserve(), pdf.reserve()};
        // Two pictures of one palette, one of another.
        images = {pdf.paletteImage(pictureOf(rows[0], 10), std::nullopt),
                  pdf.paletteImage(pictureOf(rows[1], 10), std::nullopt),
                  pdf.paletteImage(pictureOf(rows[2], 20), std::nullopt)};
        for (size_t k = 0; k < pages.size(); ++k)
            pdf.page(pages[k], "q 1 0 0 1 0 0 cm /P Do Q\n", "/XObject <</P " + pdfRef(images[k]) + ">>");
        pdf.finish({{"first", pages[0], {{"inner (a)", pages[1], {}}}}, {"last", pages[2], {}}},
                   {{0, "r", ""}, {1, "", "named"}}, {"title", "", "D:20270128000000Z"});
        return std::string();
    });
    ASSERT_TRUE(written.ok()) << written.error;
    const std::string pdf = test::readFile(path);
    ASSERT_EQ(pdf.rfind("%PDF-1.7\n", 0), 0u);
    const std::map<int, long> offsets = crossReferences(pdf);
    ASSERT_FALSE(offsets.empty());

    // Every object where the table says; every reference to one of them.
    std::map<int, std::string> bodies;
    for (const auto& [id, offset] : offsets) {
        bodies[id] = objectAt(pdf, offsets, id);
        EXPECT_FALSE(bodies[id].empty()) << "object " << id << " is not at offset " << offset;
    }
    const std::regex reference("(\\d+) 0 R");
    for (auto r = std::sregex_iterator(pdf.begin(), pdf.end(), reference); r != std::sregex_iterator(); ++r)
        EXPECT_EQ(offsets.count(std::stoi((*r)[1])), 1u) << "a reference to no object: " << r->str();

    // Each stream as long as it says, a picture's rows unchanged.
    int streams = 0, colourSpaces = 0;
    for (const auto& [id, body] : bodies) {
        colourSpaces += body.rfind("[/Indexed /DeviceRGB 1 <", 0) == 0;
        const size_t length = body.find("/Length ");
        if (length == std::string::npos) continue;
        ++streams;
        const size_t data = body.find(">>\nstream\n") + 10;
        const long size = numberAt(body, length + 8);
        EXPECT_EQ(body.compare(data + static_cast<size_t>(size), 10, "\nendstream"), 0) << "object " << id;
        for (size_t k = 0; k < images.size(); ++k) {
            if (id != images[k]) continue;
            EXPECT_EQ(body.substr(data, static_cast<size_t>(size)), rows[k]) << "picture " << k;
        }
    }
    EXPECT_EQ(streams, 6) << "three pictures and three pages' contents";
    EXPECT_EQ(colourSpaces, 2) << "one for each palette";

    // The catalog names the tree of the three pages on A4, the outline and the labels.
    const std::string catalog = bodies[static_cast<int>(numberAt(pdf, pdf.find("/Root ") + 6))];
    EXPECT_NE(catalog.find("/PageLabels <</Nums [0 <</S /r>> 1 <</P " + pdfTextString("named") + ">>]>>"),
              std::string::npos) << catalog;
    const std::string tree = bodies[static_cast<int>(numberAt(catalog, catalog.find("/Pages ") + 7))];
    EXPECT_NE(tree.find("/Count 3>>"), std::string::npos) << tree;
    const std::string outline = bodies[static_cast<int>(numberAt(catalog, catalog.find("/Outlines ") + 10))];
    EXPECT_NE(outline.find("/Count 3>>"), std::string::npos) << "three entries, all shown: " << outline;
    for (const char* title : {"first", "inner (a)", "last"})
        EXPECT_NE(pdf.find(std::string("/Title ") + pdfTextString(title)), std::string::npos) << title;
    EXPECT_NE(pdf.find("/MediaBox [0 0 595.28 841.89]"), std::string::npos);
}

} // namespace
} // namespace quorvan
