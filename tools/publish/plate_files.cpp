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
#include "tools/publish/plate_texts.h"
#include "tools/publish/set_reading.h"
#include "tools/publish/sha256.h"
#include "tools/publish/site_pages.h"
#include "tools/text_pages.h"
#include "tools/thumbnail_scale.h"

namespace quorvan {

namespace {

// A picture's PNG, made in memory and written as it is (the site goes in place whole): rows
// compressed once under one of their palettes, or an RGBA picture. False when it cannot be made
// or written.
bool writePicture(const SiteFolder& site, const std::string& path, const CompressedPicture* picture,
                  const PngPalette& palette, const RgbaPicture* rgba = nullptr) {
    std::string png;
    const PngSink sink = [&png](const uint8_t* data, size_t size) {
        png.append(reinterpret_cast<const char*>(data), size);
        return true;
    };
    const std::string failed = picture != nullptr ? encodePalettePng(*picture, palette, sink)
                                                  : encodeRgbaPng(rgba->rgba.data(), rgba->width, rgba->height, sink);
    return failed.empty() && site.write(path, png);
}

// Rows of video memory in the palette it shows.
bool writePicture(const SiteFolder& site, const std::string& path, const VideoMemory& video, int rows) {
    CompressedPicture picture;
    return compressSnapshot(video, 0, rows, 1, picture).empty() && writePicture(site, path, &picture, shownPalette(video));
}

bool writeThumbnail(const SiteFolder& site, const std::string& path, const RgbaPicture& thumb) {
    return writePicture(site, path, nullptr, {}, &thumb);
}

std::string_view textOf(const std::vector<uint8_t>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The plate's copy and its pictures, into the new site, their paths into `paths`. "" or why not.
std::string renderPlateFiles(const SetPlate& p, const std::vector<uint8_t>& bytes, const SiteFolder& site,
                             Palette palette, std::vector<std::string>& paths) {
    if (!site.write(plateFilePath(p), textOf(bytes))) return "cannot write " + plateFilePath(p);
    paths.push_back(plateFilePath(p));
    const std::vector<uint8_t> drawn = drawnBytes(bytes);
    auto video = std::make_unique<VideoMemory>();
    for (int page : p.pictured) {
        RenderOptions options;
        options.page = page;
        std::string error;
        if (!renderPlateBytes(quotedName(p.file), drawn, nullptr, options, *video, error)) return error;
        // The screen's and the paper's pictures differ only in their palettes: one compression.
        CompressedPicture picture;
        if (!compressSnapshot(*video, 0, kPlateRows, 1, picture).empty() ||
            !writePicture(site, picturePath(p, page), &picture, shownPalette(*video)))
            return "cannot write " + picturePath(p, page);
        paths.push_back(picturePath(p, page));
        if (page != 1) continue;
        auto small = std::make_unique<VideoMemory>(*video);
        showIn(*small, palette);
        const RgbaPicture thumb = scalePlateRows(*small, kThumbnailWidth, kThumbnailHeight);
        if (!writeThumbnail(site, thumbnailPath(p), thumb)) return "cannot write " + thumbnailPath(p);
        paths.push_back(thumbnailPath(p));
        showOnPaper(*video);
        if (!writePicture(site, paperPicturePath(p), &picture, shownPalette(*video)))
            return "cannot write " + paperPicturePath(p);
        paths.push_back(paperPicturePath(p));
    }
    return "";
}

// The pictures of what changed on a plate, and its texts that changed.
std::string renderChange(const SetPlate& p, const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                         const SiteFolder& site, Palette palette, PlateChange& change) {
    const std::vector<uint8_t> o = drawnBytes(before), n = drawnBytes(after);
    const bool paged = hasTextPages(o) || hasTextPages(n);
    auto oldPicture = std::make_unique<VideoMemory>(), newPicture = std::make_unique<VideoMemory>(),
         diff = std::make_unique<VideoMemory>();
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
        if (!writePicture(site, diffPicturePath(p, page), *diff, kDiffPictureRows))
            return "cannot write " + diffPicturePath(p, page);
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
    InputFile input = readInputFile(options.plates + "/" + p.file, kLargestPlateFile, "plate file");
    if (!input.ok()) return input.error;
    if (hexOf(sha256Of(input.bytes.data(), input.bytes.size())) != p.sha256)
        return quotedName(p.file) + ": changed while the set was being published";
    bytes = std::move(input.bytes);
    return "";
}

// The plate's files as the site before holds them, when it made them of the same bytes for the
// same page: true when every one was taken, else none is.
bool takeFiles(const SiteBefore& before, const SetPlate& p, const SiteFolder& site, std::vector<std::string>& paths) {
    const PreviousPlate* was = before.sameAs(p);
    if (was == nullptr) return false;
    for (size_t k = 0; k < was->files.size(); ++k) {
        if (before.take(was->files[k], site.file(was->files[k]))) continue;
        for (size_t taken = 0; taken < k; ++taken) ::unlink(site.file(was->files[taken]).c_str());
        return false;
    }
    paths = was->files;
    return true;
}

// The plate's page; when its files were taken, the page as it was where it is the same to the
// byte: no new file to write and sync.
std::string writePlatePage(const SetModel& set, size_t i, const std::vector<uint8_t>& bytes, bool taken,
                           const SiteBefore& before, const SiteFolder& site) {
    const SetPlate& p = set.plates[i];
    std::string records;
    dumpPlate(bytes, DumpOptions{}, records);
    const std::string page = platePage(set, i, records);
    const std::string path = platePagePath(p);
    if (taken && before.holds(path, page) && before.take(path, site.file(path))) return "";
    return site.write(path, page) ? "" : "cannot write " + path;
}

// What changed on a changed plate since the previous set.
std::string writeChange(const SetPlate& p, size_t i, const std::vector<uint8_t>& bytes, const PreviousSet& previous,
                        const SiteFolder& site, Palette palette, PlateChange& change) {
    std::vector<uint8_t> was;
    std::string error;
    if (!readPreviousPlate(previous, previous.plates.at(p.file), was, error)) return error;
    if (was.size() < kHeaderSize + 1u || !checkMagic(was.data())) return "the previous " + quotedName(p.file) + " is no plate file";
    change.plate = i;
    return renderChange(p, was, bytes, site, palette, change);
}

} // namespace

std::string makePlateFiles(const PublishOptions& options, SetModel& set, const SiteBefore& before,
                           const PreviousSet* previous, const SiteFolder& site, std::vector<PlateFiles>& files) {
    files.assign(set.plates.size(), {});
    std::vector<std::string> failures(set.plates.size());
    std::vector<PlateChange> changes(set.plates.size());
    forEach(set.plates.size(), options.jobs, [&](size_t i) {
        const SetPlate& p = set.plates[i];
        std::vector<uint8_t> bytes;
        failures[i] = readAgain(options, p, bytes);
        const bool taken = failures[i].empty() && takeFiles(before, p, site, files[i].paths);
        if (failures[i].empty() && !taken) {
            files[i].paths.clear();
            failures[i] = renderPlateFiles(p, bytes, site, set.palette, files[i].paths);
        }
        if (failures[i].empty()) failures[i] = writePlatePage(set, i, bytes, taken, before, site);
        if (failures[i].empty() && p.change == Change::Changed)
            failures[i] = writeChange(p, i, bytes, *previous, site, set.palette, changes[i]);
    }, [&](size_t i, const std::string& why) { failures[i] = quotedName(set.plates[i].file) + ": " + why; });
    for (const std::string& failure : failures)
        if (!failure.empty()) return failure;
    for (size_t i = 0; i < set.plates.size(); ++i)
        if (set.plates[i].change == Change::Changed) set.changes.push_back(std::move(changes[i]));
    return "";
}

} // namespace quorvan
