#include "tools/publish/plate_files.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "document/plate_buffer.h"
#include "platform/headless/png_snapshot.h"
#include "platform/quoted_name.h"
#include "tools/input_file.h"
#include "tools/parallel.h"
#include "tools/plate_diff.h"
#include "tools/plate_dump.h"
#include "tools/plate_render.h"
#include "tools/progress.h"
#include "tools/publish/booklet_plan.h"
#include "tools/publish/plate_texts.h"
#include "tools/publish/set_reading.h"
#include "tools/publish/sha256.h"
#include "tools/publish/site_pages.h"
#include "tools/text_pages.h"
#include "tools/thumbnail_scale.h"

namespace quorvan {

namespace {

// A picture's PNG, made in memory and written as it is (the site goes in place whole): rows
// compressed once under one of their palettes (a layer when `alpha` says how opaque each colour
// is), or an RGBA picture. "" or the line that says why it cannot be made or written.
std::string writePicture(const SiteFolder& site, const std::string& path, const CompressedPicture* picture,
                         const PngPalette& palette, const RgbaPicture* rgba = nullptr, const PngAlpha* alpha = nullptr) {
    std::string png;
    const PngSink sink = [&png](const uint8_t* data, size_t size) {
        png.append(reinterpret_cast<const char*>(data), size);
        return true;
    };
    const std::string failed = picture != nullptr ? encodePalettePng(*picture, palette, sink, alpha)
                                                  : encodeRgbaPng(rgba->rgba.data(), rgba->width, rgba->height, sink);
    return failed.empty() ? site.write(path, png) : "cannot make " + site.named(path) + ": " + failed;
}

// Rows compressed once, for the pictures that differ only in their palettes. "" or the line.
std::string compressRows(const SiteFolder& site, const std::string& path, const VideoMemory& video, int rows,
                         CompressedPicture& picture) {
    const std::string failed = compressSnapshot(video, 0, rows, 1, picture);
    return failed.empty() ? "" : "cannot make " + site.named(path) + ": " + failed;
}

std::string writeThumbnail(const SiteFolder& site, const std::string& path, const RgbaPicture& thumb) {
    return writePicture(site, path, nullptr, {}, &thumb);
}

std::string_view textOf(const std::vector<uint8_t>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The plate's copy and its pictures (plateFilesOf), into the new site: each text page's picture
// in the screen's and the paper's colours (printing takes a sheet of each), the plate's in the
// night's too, and its thumbnail in the site's palette. "" or why not.
std::string renderPlateFiles(const SetPlate& p, const std::vector<uint8_t>& bytes, const SiteFolder& site,
                             Palette palette) {
    if (std::string failed = site.write(plateFilePath(p), textOf(bytes)); !failed.empty()) return failed;
    const std::vector<uint8_t> drawn = drawnBytes(bytes);
    const PngPalette paper = eightBitColours(kPaperColours), night = eightBitColours(kNightColours);
    auto video = std::make_unique<VideoMemory>();
    for (int page : p.pictured) {
        RenderOptions options;
        options.page = page;
        std::string error;
        if (!renderPlateBytes(quotedName(p.file), drawn, nullptr, options, *video, error)) return error;
        // The pictures of a page differ only in their palettes: one compression.
        CompressedPicture picture;
        if (std::string failed = compressRows(site, picturePath(p, page), *video, kPlateRows, picture); !failed.empty())
            return failed;
        for (const auto& [path, colours] : {std::pair{picturePath(p, page), shownPalette(*video)},
                                            std::pair{paperPicturePath(p, page), paper}})
            if (std::string failed = writePicture(site, path, &picture, colours); !failed.empty()) return failed;
        if (page != 1) continue;
        if (std::string failed = writePicture(site, nightPicturePath(p), &picture, night); !failed.empty()) return failed;
        showIn(*video, palette);
        const RgbaPicture thumb = scalePlateRows(*video, kThumbnailWidth, kThumbnailHeight);
        if (std::string failed = writeThumbnail(site, thumbnailPath(p), thumb); !failed.empty()) return failed;
    }
    return "";
}

// The pictures of what changed on a plate (each also as a layer over the plate's picture, where
// only the pixels that changed show), and its texts that changed.
std::string renderChange(const SetPlate& p, const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                         const SiteFolder& site, Palette palette, PlateChange& change) {
    const std::vector<uint8_t> o = drawnBytes(before), n = drawnBytes(after);
    const bool paged = hasTextPages(o) || hasTextPages(n);
    auto oldPicture = std::make_unique<VideoMemory>(), newPicture = std::make_unique<VideoMemory>(),
         diff = std::make_unique<VideoMemory>();
    // Over the plate, the ink both have the same and the paper between show through.
    PngAlpha layer;
    layer.fill(255);
    layer[0] = layer[kDiffSame] = 0;
    for (int page = 1; page <= (paged ? kTextPages : 1); ++page) {
        RenderOptions options;
        options.page = page;
        std::string error;
        if (!renderPlateBytes("the previous " + quotedName(p.file), o, nullptr, options, *oldPicture, error) ||
            !renderPlateBytes(quotedName(p.file), n, nullptr, options, *newPicture, error))
            return error;
        if (!platePicturesDiffer(*oldPicture, *newPicture)) continue;
        composeDiffPicture(*oldPicture, *newPicture, paged ? page : 0, *diff);
        showIn(*diff, palette);
        CompressedPicture picture;
        if (std::string failed = compressRows(site, diffPicturePath(p, page), *diff, kDiffPictureRows, picture); !failed.empty())
            return failed;
        if (std::string failed = writePicture(site, diffPicturePath(p, page), &picture, shownPalette(*diff)); !failed.empty())
            return failed;
        if (std::string failed = writePicture(site, changesLayerPath(p, page), &picture, shownPalette(*diff), nullptr, &layer);
            !failed.empty())
            return failed;
        change.diffPages.push_back(page);
    }
    auto reading = [](const std::string& chars) {
        return readingOf(reinterpret_cast<const uint8_t*>(chars.data()), chars.size());
    };
    for (const TextChange& t : textChanges(o, n)) change.texts.push_back({t.removed, t.added, reading(t.oldChars), reading(t.newChars)});
    return "";
}

// The plate file's bytes read again, as they were when the set was read. "" or why not.
std::string readAgain(const PublishOptions& options, const SetPlate& p, std::vector<uint8_t>& bytes) {
    InputFile input = readInputFile(options.plates + "/" + p.file, kPlateFileMost, "plate file");
    if (!input.ok()) return input.error;
    if (hexOf(sha256Of(input.bytes.data(), input.bytes.size())) != p.sha256)
        return quotedName(p.file) + ": changed while the set was being published";
    bytes = std::move(input.bytes);
    return "";
}

// The plate's files as the site before holds them, when it made them of the same bytes for the
// same page: true when every one was taken, else none is.
bool takeFiles(const SiteBefore& before, const SetPlate& p, const SiteFolder& site) {
    if (before.sameAs(p) == nullptr) return false;
    const std::vector<std::string> files = plateFilesOf(p);
    for (size_t k = 0; k < files.size(); ++k) {
        if (before.take(files[k], site.file(files[k]))) continue;
        for (size_t taken = 0; taken < k; ++taken) ::unlink(site.file(files[taken]).c_str());
        return false;
    }
    return true;
}

// The plate's page and its PDF; when its files were taken, the page as it was where it is the
// same to the byte, and with it the PDF taken with them (the page names all the PDF shows: the
// set, its dates, the plate, the paper): no new file to write and sync.
std::string writePlatePage(const SetModel& set, size_t i, const std::vector<uint8_t>& bytes, bool taken,
                           const PlateChange* change, const PublishOptions& options, const SiteBefore& before,
                           const SiteFolder& site) {
    const SetPlate& p = set.plates[i];
    std::string records;
    dumpPlate(bytes, DumpOptions{}, records);
    const std::string page = platePage(set, i, records, options.paper.name, change);
    const std::string path = platePagePath(p);
    if (taken && before.holds(path, page) && before.take(path, site.file(path))) return "";
    if (std::string failed = site.write(path, page); !failed.empty()) return failed;
    if (!hasPlatePdf(p)) return "";
    // Written as the site's other files are: the site goes in place whole, each file of it
    // synced once.
    const Booklet booklet = plateBooklet(set, i, options);
    std::string pdf;
    if (std::string failed = makeBookletBytes(site, booklet.description, booklet.airports, pdf); !failed.empty())
        return failed;
    if (taken) ::unlink(site.file(booklet.path).c_str()); // the one taken with the pictures is of another page
    return site.write(booklet.path, pdf);
}

// What changed on a changed plate since the previous set.
std::string writeChange(const SetPlate& p, size_t i, const std::vector<uint8_t>& bytes, const PreviousSet& previous,
                        const SiteFolder& site, Palette palette, PlateChange& change) {
    std::vector<uint8_t> was;
    std::string error;
    const PreviousPlate& plate = previous.plates.at(p.previousFile.empty() ? p.file : p.previousFile);
    if (!readPreviousPlate(previous, plate, was, error)) return error;
    if (was.size() < kHeaderSize + 1u || !checkMagic(was.data())) return "the previous " + quotedName(plate.name) + " is no plate file";
    change.plate = i;
    return renderChange(p, was, bytes, site, palette, change);
}

} // namespace

std::string takeOrWrite(const SiteBefore& before, const SiteFolder& site, const std::string& path, const std::string& bytes) {
    if (before.holds(path, bytes) && before.take(path, site.file(path))) return "";
    return site.write(path, bytes);
}

namespace {

// The plates worked on as one item: at most this many of one folder, one after the other.
constexpr size_t kPlatesAtOnce = 8;

// The set's plates in runs of one folder each, of at most kPlatesAtOnce plates: threads working
// on runs side by side make their files in folders of their own, as making a file in a folder
// waits for any other thread making one there.
std::vector<std::pair<size_t, size_t>> runsOf(const SetModel& set) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t from = 0, to; from < set.plates.size(); from = to) {
        to = from + 1;
        while (to < set.plates.size() && to - from < kPlatesAtOnce && set.plates[to].folder == set.plates[from].folder) ++to;
        runs.emplace_back(from, to);
    }
    return runs;
}

} // namespace

std::string makePlateFiles(const PublishOptions& options, SetModel& set, const SiteBefore& before,
                           const PreviousSet* previous, const SiteFolder& site, const PlateWatchers& watchers) {
    std::vector<std::string> failures(set.plates.size());
    if (watchers.progress != nullptr) watchers.progress->start("plates drawn", set.plates.size());
    std::vector<PlateChange> changes(set.plates.size());
    const std::vector<std::pair<size_t, size_t>> runs = runsOf(set);
    std::vector<size_t> working(runs.size()); // of each run, the plate being worked on
    forEach(runs.size(), options.jobs, [&](size_t r) {
        for (size_t i = runs[r].first; i < runs[r].second; ++i) {
            working[r] = i;
            // Told however the plate's work ends.
            const struct Made {
                const PlateWatchers& w;
                size_t i;
                ~Made() {
                    if (w.made) w.made(i);
                }
            } made{watchers, i};
            const SetPlate& p = set.plates[i];
            std::vector<uint8_t> bytes;
            failures[i] = readAgain(options, p, bytes);
            const bool taken = failures[i].empty() && takeFiles(before, p, site);
            if (failures[i].empty() && !taken) failures[i] = renderPlateFiles(p, bytes, site, set.palette);
            // What changed first: the page lays it over the plate.
            const bool changed = p.change == Change::Changed;
            if (failures[i].empty() && changed)
                failures[i] = writeChange(p, i, bytes, *previous, site, set.palette, changes[i]);
            if (failures[i].empty())
                failures[i] = writePlatePage(set, i, bytes, taken, changed ? &changes[i] : nullptr, options, before, site);
            // The texts as drawn, for the search, without holding them for the whole set.
            if (failures[i].empty()) failures[i] = watchers.texts(i, textsOf(drawnBytes(bytes)));
            if (watchers.progress != nullptr) watchers.progress->advance();
        }
    }, [&](size_t r, const std::string& why) { failures[working[r]] = quotedName(set.plates[working[r]].file) + ": " + why; });
    for (const std::string& failure : failures)
        if (!failure.empty()) return failure;
    for (size_t i = 0; i < set.plates.size(); ++i)
        if (set.plates[i].change == Change::Changed) set.changes.push_back(std::move(changes[i]));
    return "";
}

} // namespace quorvan
