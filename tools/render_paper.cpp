#include "tools/render_paper.h"

#include <ctime>
#include <filesystem>
#include <memory>

#include "format/plate_format.h"
#include "platform/version.h"
#include "tools/output_file.h"
#include "tools/pdf_booklet.h"
#include "tools/source_date.h"
#include "tools/svg_picture.h"
#include "tools/text_pages.h"

namespace quorvan {

namespace {

// SOURCE_DATE_EPOCH, the agreed way to make the same files again to the byte, as a date;
// empty when it is not set or not a number of seconds.
std::string sourceDate() {
    const auto epoch = sourceDateEpoch();
    if (!epoch) return "";
    const std::time_t when = *epoch;
    std::tm utc{};
    if (gmtime_r(&when, &utc) == nullptr) return "";
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return date;
}

// The text pages a booklet shows of a plate file: one picture for a plate without pages.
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

} // namespace

std::string bookletPageTitle(const std::string& plate, bool withPage, int page) {
    std::string title = std::filesystem::path(plate).filename().string();
    if (withPage) title += " page " + std::to_string(page);
    return title;
}

RenderNotes renderBooklet(const std::vector<std::string>& plates, const std::string& pdf, const RenderOptions& options,
                          BookletPages pages) {
    // One page after another: cairo's compression of each page's picture takes longer than
    // the program run that makes it, so making pictures side by side would gain little.
    PdfBooklet booklet;
    booklet.describe(std::filesystem::path(pdf).stem().string(), std::string("plate-tool (Quorvan) ") + QUORVAN_VERSION,
                     sourceDate());
    RenderNotes failures, damaged;
    for (const std::string& plate : plates) {
        InputFile file;
        std::string error;
        bool sound = readPlateInput(plate, file, error);
        for (int page : sound ? bookletPagesOf(file.bytes, options, pages) : std::vector<int>{}) {
            RenderOptions one = options;
            one.page = page;
            std::unique_ptr<PlatePicture> picture;
            sound = renderPlatePicture(plate, file, one, picture, error);
            if (!sound) break;
            // After a failure the files are still rendered, to name every one that fails.
            if (failures.empty()) booklet.addPage(*picture, bookletPageTitle(plate, hasTextPages(file.bytes), page));
        }
        if (!sound) {
            failures.push_back({true, error});
        } else if (std::string damage = damageOf(plate, file); !damage.empty()) {
            damaged.push_back({false, damage});
        }
    }
    if (!failures.empty()) return failures;
    std::string bytes, error;
    if (!booklet.finish(bytes, error)) return {{true, error}};
    if (const OutputResult written = writeOutputFile(pdf, bytes); !written.ok()) return {{true, written.error}};
    return damaged;
}

RenderNotes renderSvg(const std::string& plate, const std::string& svg, const RenderOptions& options) {
    InputFile file;
    std::unique_ptr<PlatePicture> picture;
    std::string error;
    if (!readPlateInput(plate, file, error) || !renderPlatePicture(plate, file, options, picture, error))
        return {{true, error}};
    if (const OutputResult written = writeOutputFile(svg, svgOfPicture(*picture)); !written.ok())
        return {{true, written.error}};
    if (std::string damage = damageOf(plate, file); !damage.empty()) return {{false, damage}};
    return {};
}

} // namespace quorvan
