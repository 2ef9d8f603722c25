#include "tools/render_paper.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>

#include "format/plate_format.h"
#include "platform/headless/png_chunks.h"
#include "platform/headless/png_snapshot.h"
#include "platform/quoted_name.h"
#include "platform/version.h"
#include "tools/output_file.h"
#include "tools/parallel.h"
#include "tools/pdf_writer.h"
#include "tools/progress.h"
#include "tools/source_date.h"
#include "tools/svg_picture.h"
#include "tools/text_pages.h"

namespace quorvan {

namespace {

// Plates made at once before their pages are written: the pictures of no more than these are
// held at a time, whatever the number of plates.
constexpr size_t kPlatesAtOnce = 256;

// SOURCE_DATE_EPOCH, the agreed way to make the same files again to the byte; else now.
std::string madeWhen() {
    const auto epoch = sourceDateEpoch();
    return pdfDate(epoch ? *epoch : std::time(nullptr));
}

// The text pages a PDF shows of a plate file: one picture for a plate without pages.
std::vector<int> bookletPagesOf(const std::vector<uint8_t>& bytes, const RenderOptions& options, BookletPages pages) {
    if (!hasTextPages(bytes)) return {1};
    if (pages == BookletPages::All) {
        std::vector<int> all;
        for (int page = 1; page <= kTextPages; ++page) all.push_back(page);
        return all;
    }
    if (pages == BookletPages::Chosen) return {options.page};
    std::vector<int> shown = {1};
    for (int page : pagesHoldingText(bytes))
        if (page != 1) shown.push_back(page);
    return shown;
}

struct PdfPage {
    std::string title;
    PaletteImageData image;
};

// What a plate gives the PDF: its pages, or the line saying why it has none (a failure, or a
// file of a folder skipped); and the line saying it was drawn although it is not sound.
struct PlatePages {
    std::vector<PdfPage> pages;
    std::string failure, damage;
    std::string skipped = "";
};

// The picture as a palette PNG's parts, as the PDF takes them.
std::string imageOf(const PlatePicture& picture, PaletteImageData& image) {
    std::string png;
    bool outOfMemory = false;
    const std::string wrong =
        encodeSnapshotPng(picture.video, picture.firstRow, picture.rows, 1, [&](const uint8_t* data, size_t size) {
            try {
                png.append(reinterpret_cast<const char*>(data), size);
                return true;
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
                return false;
            }
        });
    if (outOfMemory) return "out of memory";
    return wrong.empty() ? readPaletteImageData(png, image) : wrong;
}

PlatePages renderPlatePages(const std::string& plate, const RenderOptions& options, BookletPages pages) {
    PlatePages made;
    InputFile file;
    std::string error;
    if (!readPlateInput(plate, file, error)) {
        const RenderNote refused = refusedPlate(file, error, options);
        (refused.skipped ? made.skipped : made.failure) = refused.text;
        return made;
    }
    for (int page : bookletPagesOf(file.bytes, options, pages)) {
        RenderOptions one = options;
        one.page = page;
        std::unique_ptr<PlatePicture> picture;
        if (!renderPlatePicture(plate, file, one, picture, made.failure)) return {{}, made.failure, ""};
        PdfPage& shown = made.pages.emplace_back();
        shown.title = bookletPageTitle(plate, hasTextPages(file.bytes), page);
        if (const std::string wrong = imageOf(*picture, shown.image); !wrong.empty())
            return {{}, quotedName(plate) + ": cannot make its picture: " + wrong, ""};
    }
    made.damage = damageOf(plate, file);
    return made;
}

// The picture on its page: a picture pixel is half a point (1/144 in), so a 640 x 751 picture
// is 4.44 x 5.22 in, centred on the page to the half point; at 144 dpi and its multiples every
// pixel is a whole block of device pixels. Clipped to its rectangle, as some readers draw an
// image a device pixel wider and taller than it is.
void writePage(PdfWriter& pdf, const PdfPage& page, std::vector<PdfOutlineItem>& outline,
               std::vector<PdfPageLabels>& labels) {
    const int across = static_cast<int>(kDefaultPaper.width * 2), down = static_cast<int>(kDefaultPaper.height * 2);
    const int left = (across - page.image.width) / 2, top = (down - page.image.height) / 2;
    const int bottom = down - top - page.image.height;
    const std::string x = pdfNumber(left / 2.0), y = pdfNumber(bottom / 2.0);
    const std::string w = pdfNumber(page.image.width / 2.0), h = pdfNumber(page.image.height / 2.0);
    const int image = pdf.paletteImage(page.image, std::nullopt);
    const int id = pdf.reserve();
    pdf.page(id, "q " + x + " " + y + " " + w + " " + h + " re W n " + w + " 0 0 " + h + " " + x + " " + y + " cm /P Do Q\n",
             "/XObject <</P " + pdfRef(image) + ">>");
    labels.push_back({static_cast<int>(outline.size()), "", page.title});
    outline.push_back({page.title, id, {}});
}

} // namespace

std::string bookletPageTitle(const std::string& plate, bool withPage, int page) {
    std::string title = std::filesystem::path(plate).filename().string();
    if (withPage) title += " page " + std::to_string(page);
    return title;
}

RenderNotes renderBooklet(const std::vector<std::string>& plates, const std::string& pdf, const RenderOptions& options,
                          BookletPages pages, unsigned jobs, Progress& progress) {
    RenderNotes failures, said; // said: of plates drawn although not sound, and of files skipped
    bool nothingToPut = false;
    if (plates.size() > 1) progress.start("plates drawn", plates.size());
    const OutputResult written = writeOutputFile(pdf, [&](OutputStream& out) -> std::string {
        PdfWriter writer(out, kDefaultPaper);
        std::vector<PdfOutlineItem> outline;
        std::vector<PdfPageLabels> labels;
        for (size_t first = 0; first < plates.size(); first += kPlatesAtOnce) {
            std::vector<PlatePages> made(std::min(kPlatesAtOnce, plates.size() - first));
            forEach(
                made.size(), jobs,
                [&](size_t i) {
                    made[i] = renderPlatePages(plates[first + i], options, pages);
                    progress.advance();
                },
                [&](size_t i, const std::string& why) {
                    made[i] = {{}, quotedName(plates[first + i]) + ": cannot render: " + why, ""};
                    progress.advance();
                });
            for (const PlatePages& plate : made) {
                if (!plate.failure.empty()) failures.push_back({true, plate.failure});
                if (!plate.skipped.empty()) said.push_back({false, plate.skipped, true});
                if (!plate.damage.empty()) said.push_back({false, plate.damage});
                // After a failure the files are still rendered, to name every one that fails.
                if (failures.empty())
                    for (const PdfPage& page : plate.pages) writePage(writer, page, outline, labels);
            }
        }
        if (!failures.empty()) return "a plate failed";
        // Every file of the folder skipped: a PDF without a page is no booklet.
        nothingToPut = outline.empty();
        if (nothingToPut) return "no plate file to put in it";
        writer.finish(outline, labels, {std::filesystem::path(pdf).stem().string(), "", madeWhen()});
        return "";
    });
    if (!failures.empty()) return failures;
    if (!written.ok()) {
        // With nothing to put in it, the lines of the files skipped tell why.
        RenderNotes notes = nothingToPut ? said : RenderNotes{};
        notes.push_back({true, written.error});
        return notes;
    }
    return said;
}

RenderNotes renderSvg(const std::string& plate, const std::string& svg, const RenderOptions& options) {
    InputFile file;
    std::unique_ptr<PlatePicture> picture;
    std::string error;
    if (!readPlateInput(plate, file, error)) return {refusedPlate(file, error, options)};
    if (!renderPlatePicture(plate, file, options, picture, error)) return {{true, error}};
    if (const OutputResult written = writeOutputFile(svg, svgOfPicture(*picture)); !written.ok())
        return {{true, written.error}};
    if (std::string damage = damageOf(plate, file); !damage.empty()) return {{false, damage}};
    return {};
}

} // namespace quorvan
