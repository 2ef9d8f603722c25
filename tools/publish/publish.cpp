#include "tools/publish/publish.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "document/plate_buffer.h"
#include "platform/headless/png_snapshot.h"
#include "platform/version.h"
#include "platform/quoted_name.h"
#include "tools/file_descriptor.h"
#include "tools/input_file.h"
#include "tools/plate_diff.h"
#include "tools/plate_dump.h"
#include "tools/plate_render.h"
#include "tools/publish/escape.h"
#include "tools/publish/plate_texts.h"
#include "tools/publish/search_index.h"
#include "tools/publish/sha256.h"
#include "tools/publish/site_assets.h"
#include "tools/publish/site_files.h"
#include "tools/publish/site_folder.h"
#include "tools/publish/site_model.h"
#include "tools/publish/site_pages.h"
#include "tools/publish/web_edition.h"
#include "tools/source_date.h"
#include "tools/text_pages.h"
#include "tools/thumbnail_scale.h"

namespace quorvan {

namespace fs = std::filesystem;

namespace {

// Larger than any plate file: the bytes read of a file named like one, to copy it whole.
constexpr size_t kLargestPlateFile = 1024 * 1024;
// The search's files are kept offline from the first visit while they are no larger than this.
constexpr size_t kSearchKeptAtOnce = 2 * 1024 * 1024;

// work(i) for each i below `count`, `jobs` at a time; an item that throws gets `failed(i)`.
void forEach(size_t count, unsigned jobs, const std::function<void(size_t)>& work,
             const std::function<void(size_t, const std::string&)>& failed) {
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (const std::bad_alloc&) {
                failed(i, "out of memory");
            } catch (...) {
                failed(i, "an unexpected failure");
            }
        }
    };
    std::vector<std::thread> threads;
    try {
        for (unsigned t = 1; t < std::min<size_t>(jobs, count); ++t) threads.emplace_back(run);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones there are share the work.
    }
    run();
    for (auto& thread : threads) thread.join();
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isPlateName(const std::string& name) { return name.size() > 4 && lowerCase(name.substr(name.size() - 4)) == ".kdr"; }

// The names in `folder` that end in .kdr in any case, in the order of their bytes.
bool plateNamesIn(const std::string& folder, std::vector<std::string>& names, std::string& error) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        error = "cannot read the folder " + quotedName(folder) + ": " + (errno == ENOENT ? "no such folder" : errno == ENOTDIR ? "not a folder" : systemReason(errno));
        return false;
    }
    while (const dirent* entry = readdir(dir))
        if (isPlateName(entry->d_name)) names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

std::string dayOf(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

// The PDF date of the moment: SOURCE_DATE_EPOCH, else the effective day's beginning.
std::string pdfDate(const std::string& effective) {
    if (const auto epoch = sourceDateEpoch()) {
        std::tm utc{};
        gmtime_r(&*epoch, &utc);
        char text[32];
        std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
        return text;
    }
    return "D:" + effective.substr(0, 4) + effective.substr(5, 2) + effective.substr(8, 2) + "000000Z";
}

// The site's names of a plate's files: its file name's stem in letters, digits, - and _, with
// a part of the SHA-256 of the whole name where that stem was changed or is not the only one
// (in any case: not every web server tells case apart).
void assignSlugs(std::vector<SetPlate>& plates) {
    auto stemOf = [](const std::string& file) { return isPlateName(file) ? file.substr(0, file.size() - 4) : file; };
    auto baseOf = [&](const std::string& file) {
        std::string base;
        for (char c : stemOf(file))
            base += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
        return base.empty() ? std::string("plate") : base;
    };
    std::map<std::string, int> uses;
    for (const SetPlate& p : plates) ++uses[lowerCase(baseOf(p.file))];
    for (SetPlate& p : plates) {
        const std::string base = baseOf(p.file);
        p.slug = base == stemOf(p.file) && uses[lowerCase(base)] == 1 ? base : base + "-" + hexOf(sha256Of(p.file)).substr(0, 10);
    }
}

// A plate file of a folder, as read.
struct ReadFile {
    InputFile input;
    std::string problem; // why it is no plate file to show, or "": the line that says so
    std::string reason;  // the same without the file's name, for the index
    bool skip = false;   // not a plate file at all: said, and left out
};

ReadFile readPlateFile(const std::string& path, const std::string& name) {
    ReadFile r;
    r.input = readInputFile(path, kLargestPlateFile, "plate file");
    const std::vector<uint8_t>& b = r.input.bytes;
    if (!r.input.ok()) {
        r.problem = r.input.error;
        // readInputFile says "cannot read the plate file 'NAME': REASON".
        r.reason = "cannot be read: " + r.input.error.substr(r.input.error.rfind(": ") + 2);
        return r;
    }
    if (r.input.longer) {
        r.reason = "not a plate file: longer than any plate file";
        r.skip = true;
    } else if (b.size() < kHeaderSize) {
        r.reason = "not a plate file: shorter than its 5-byte header";
        r.skip = true;
    } else if (!checkMagic(b.data())) {
        r.reason = "not a plate file: it does not begin with \"KDR\"";
        r.skip = true;
    } else if (b.size() < kHeaderSize + 1u) {
        r.reason = "a header without records, nothing to draw";
    }
    if (!r.reason.empty()) r.problem = quotedName(name) + ": " + r.reason;
    return r;
}

// The bytes the programs read of a plate file.
std::vector<uint8_t> drawnBytes(const std::vector<uint8_t>& bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), kPlateFileMost)));
}

// What the site shows of a plate file's bytes; `damaged` gets render's line for a damaged one.
void describePlate(SetPlate& p, const std::vector<uint8_t>& bytes, std::string& damaged) {
    InputFile drawnFile;
    drawnFile.bytes = drawnBytes(bytes);
    drawnFile.longer = bytes.size() > kPlateFileMost;
    const std::vector<uint8_t>& drawn = drawnFile.bytes;
    p.sha256 = hexOf(sha256Of(bytes.data(), bytes.size()));
    p.kind = static_cast<uint16_t>(drawn[3] | drawn[4] << 8);
    // As render says it: "'NAME': damaged at offset 812 (cut text record): drawn as far as it goes".
    damaged = damageOf(p.file, drawnFile);
    if (!damaged.empty()) p.damage = damaged.substr(quotedName(p.file).size() + 2);
    const std::vector<PlateText> texts = textsOf(drawn);
    p.names = namesOf(texts);
    p.pictured = {1};
    for (int page : pagesHoldingText(drawn))
        if (page != 1) p.pictured.push_back(page);
    if (p.kind == 0)
        for (int page = 1; page <= 5; ++page) p.textPages.push_back(textPageLines(texts, page));
    for (const PlateText& t : texts) p.searchText += t.reading + "\n";
}

// What a publish knew of the site it replaces: the plates and booklets it can take as they are.
struct OldSite {
    bool present = false;   // SITE_DIR holds a published set
    bool sameMaker = false; // made by this plate-tool, with the same palette
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> plates; // file: slug + sha, files
    std::map<std::string, std::string> booklets;                                     // path: key
};

// index.json of a published set, or null when `folder` holds none.
nlohmann::json publishedIndex(const std::string& folder) {
    const InputFile file = readInputFile(folder + "/index.json", 256 * 1024 * 1024, "index");
    if (!file.ok() || file.longer) return nullptr;
    const nlohmann::json index = nlohmann::json::parse(file.bytes.begin(), file.bytes.end(), nullptr, false);
    if (!index.is_object() || !index.contains("generator") || !index["generator"].is_string() ||
        !index["generator"].get<std::string>().starts_with(kGeneratorPrefix))
        return nullptr;
    return index;
}

std::string stringIn(const nlohmann::json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : "";
}

// A plate's file name as index.json keeps it: its bytes, when they are not UTF-8.
std::string fileNameIn(const nlohmann::json& plate) {
    const std::string bytes = stringIn(plate, "fileBytes");
    return bytes.empty() ? stringIn(plate, "file") : bytesOfHex(bytes);
}

OldSite readOldSite(const nlohmann::json& index, const std::string& palette) {
    OldSite old;
    if (index.is_null()) return old;
    old.present = true;
    old.sameMaker = stringIn(index, "generator") == std::string(kGeneratorPrefix) + QUORVAN_VERSION &&
                    stringIn(index, "palette") == palette;
    if (index.contains("plates") && index["plates"].is_array())
        for (const auto& p : index["plates"]) {
            std::vector<std::string> files;
            if (p.contains("files") && p["files"].is_array())
                for (const auto& f : p["files"])
                    if (f.is_string()) files.push_back(f.get<std::string>());
            const std::string page = stringIn(p, "page");
            old.plates[fileNameIn(p)] = {page + " " + stringIn(p, "sha256"), files};
        }
    if (index.contains("booklets") && index["booklets"].is_array())
        for (const auto& b : index["booklets"]) old.booklets[stringIn(b, "file")] = stringIn(b, "key");
    return old;
}

// A plate of the previous set.
struct PreviousPlate {
    std::string sha256, path, airport, procedure;
};

// The previous set: its site's index and plate files, or a folder of plate files.
bool readPrevious(const std::string& folder, unsigned jobs, std::map<std::string, PreviousPlate>& plates,
                  std::string& effective, std::string& error) {
    const nlohmann::json index = publishedIndex(folder);
    if (!index.is_null()) {
        effective = stringIn(index, "effective");
        if (index.contains("plates") && index["plates"].is_array())
            for (const auto& p : index["plates"]) {
                PreviousPlate plate;
                plate.sha256 = stringIn(p, "sha256");
                plate.procedure = stringIn(p, "procedure");
                const std::string ident = stringIn(p, "ident");
                plate.airport = ident.empty() ? "Other plates" : stringIn(p, "airport") + " (" + ident + ")";
                if (p.contains("files") && p["files"].is_array())
                    for (const auto& f : p["files"])
                        if (f.is_string() && f.get<std::string>().ends_with(".KDR")) plate.path = folder + "/" + f.get<std::string>();
                plates[fileNameIn(p)] = plate;
            }
        return true;
    }
    std::vector<std::string> names;
    if (!plateNamesIn(folder, names, error)) {
        error = "--previous: " + error;
        return false;
    }
    std::vector<PreviousPlate> read(names.size());
    std::vector<bool> sound(names.size(), false);
    forEach(names.size(), jobs, [&](size_t i) {
        const std::string path = folder + "/" + names[i];
        const ReadFile r = readPlateFile(path, names[i]);
        if (!r.problem.empty()) return;
        SetPlate p;
        std::string damaged;
        describePlate(p, r.input.bytes, damaged);
        read[i] = {p.sha256, path, p.names.ident.empty() ? "Other plates" : p.names.airport + " (" + p.names.ident + ")",
                   p.names.procedure};
        sound[i] = true;
    }, [](size_t, const std::string&) {});
    for (size_t i = 0; i < names.size(); ++i)
        if (sound[i]) plates[names[i]] = read[i];
    return true;
}

// A picture's PNG, made in memory (the site's files are written as they are: the site goes in
// place whole); empty when it cannot be made.
std::string palettePng(const VideoMemory& video, int rows) {
    std::string png;
    const std::string failed = encodeSnapshotPng(video, 0, rows, 1, [&png](const uint8_t* data, size_t size) {
        png.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    return failed.empty() ? png : "";
}

std::string rgbaPng(const RgbaPicture& picture) {
    std::string png;
    const std::string failed =
        encodeRgbaPng(picture.rgba.data(), picture.width, picture.height, [&png](const uint8_t* data, size_t size) {
            png.append(reinterpret_cast<const char*>(data), size);
            return true;
        });
    return failed.empty() ? png : "";
}

bool writePicture(const SiteFolder& site, const std::string& path, const std::string& png) {
    return !png.empty() && writeSiteFile(site.file(path), png);
}

// The plate's pictures and its copy, into the new site. "" or why not.
std::string renderPlateFiles(const SetPlate& p, const std::vector<uint8_t>& bytes, const SiteFolder& site,
                             Palette palette, std::vector<std::string>& paths) {
    if (!writeSiteFile(site.file(plateFilePath(p)), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return "cannot write " + plateFilePath(p);
    paths.push_back(plateFilePath(p));
    const std::vector<uint8_t> drawn = drawnBytes(bytes);
    auto video = std::make_unique<VideoMemory>();
    for (int page : p.pictured) {
        RenderOptions options;
        options.page = page;
        std::string error;
        if (!renderPlateBytes(quotedName(p.file), drawn, nullptr, options, *video, error)) return error;
        if (!writePicture(site, picturePath(p, page), palettePng(*video, kPlateRows))) return "cannot write " + picturePath(p, page);
        paths.push_back(picturePath(p, page));
        if (page != 1) continue;
        auto small = std::make_unique<VideoMemory>(*video);
        showIn(*small, palette);
        const RgbaPicture thumb = scalePlateRows(*small, kThumbnailWidth, kThumbnailHeight);
        if (!writePicture(site, thumbnailPath(p), rgbaPng(thumb))) return "cannot write " + thumbnailPath(p);
        paths.push_back(thumbnailPath(p));
        showOnPaper(*video);
        if (!writePicture(site, paperPicturePath(p), palettePng(*video, kPlateRows)))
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
    for (int page = 1; page <= (paged ? 5 : 1); ++page) {
        RenderOptions options;
        options.page = page;
        std::string error;
        if (!renderPlateBytes("the previous " + quotedName(p.file), o, nullptr, options, *oldPicture, error) ||
            !renderPlateBytes(quotedName(p.file), n, nullptr, options, *newPicture, error))
            return error;
        if (!platePicturesDiffer(*oldPicture, *newPicture)) continue;
        composeDiffPicture(*oldPicture, *newPicture, paged ? page : 0, *diff);
        showIn(*diff, palette);
        if (!writePicture(site, diffPicturePath(p, page), palettePng(*diff, kDiffPictureRows)))
            return "cannot write " + diffPicturePath(p, page);
        change.diffPages.push_back(page);
    }
    auto reading = [](const std::string& chars) {
        return readingOf(reinterpret_cast<const uint8_t*>(chars.data()), chars.size());
    };
    for (const TextChange& t : textChanges(o, n)) change.texts.push_back({t.removed, t.added, reading(t.oldChars), reading(t.newChars)});
    return "";
}

// The key of a booklet: all that goes into it. The same key, the same booklet.
std::string bookletKey(const BookletDescription& d, const std::vector<BookletAirport>& airports,
                       const std::vector<const SetPlate*>& plates) {
    std::string key = std::string(kGeneratorPrefix) + QUORVAN_VERSION + "\n" + d.title + "\n" + d.subject + "\n" +
                      d.setTitle + "\n" + d.effective + "\n" + d.created + "\n" + d.paper.name + "\n" +
                      (d.colours ? "paper" : "screen") + "\n";
    for (const BookletAirport& a : airports) {
        key += "airport " + a.name + "\n";
        for (const BookletPlate& p : a.plates) key += p.procedure + "\n" + p.file + "\n";
    }
    for (const SetPlate* p : plates) key += p->sha256 + "\n";
    return hexOf(sha256Of(key));
}

using Say = std::function<void(const std::string&)>;

// SITE_DIR: a new folder, an empty one or a published set, nothing else; and not holding the
// plates, which the new site would take the place of. False after one line saying why.
bool checkSiteFolder(const PublishOptions& options, const std::string& paletteName, OldSite& old, const Say& say) {
    struct stat there {};
    if (::stat(options.site.c_str(), &there) != 0) return true;
    if (!S_ISDIR(there.st_mode)) return say(quotedName(options.site) + " is not a folder"), false;
    const nlohmann::json index = publishedIndex(options.site);
    std::error_code unreadable;
    const bool empty = fs::is_empty(options.site, unreadable);
    if (index.is_null() && (unreadable || !empty)) {
        say(quotedName(options.site) + " holds files but no published set (its index.json): give a new or an "
            "empty folder, or a set published before");
        return false;
    }
    std::error_code e1, e2;
    const fs::path site = fs::canonical(options.site, e1), plates = fs::canonical(options.plates, e2);
    if (!e1 && !e2 && std::mismatch(site.begin(), site.end(), plates.begin(), plates.end()).first == site.end()) {
        say("the plates " + quotedName(options.plates) + " are inside the site's folder " + quotedName(options.site) +
            ", which a publish replaces");
        return false;
    }
    old = readOldSite(index, paletteName);
    return true;
}

// Every plate file of the folder read and described, side by side: the sound plates, the
// damaged, and in `set` those that could not be read. 1 when some plate was not sound or a file
// was skipped, else 0; each said in one line, in the order of the names.
int readSet(const PublishOptions& options, const std::vector<std::string>& names, SetModel& set,
            std::vector<SetPlate>& sound, std::vector<SetPlate>& damaged, const Say& say) {
    std::vector<SetPlate> read(names.size());
    // What was wrong with each, if anything; its bytes are read again when its pages are made,
    // so that the set is held by its index alone.
    struct Problem {
        std::string problem, reason;
        bool skip = false;
    };
    std::vector<Problem> files(names.size());
    std::vector<std::string> damageLines(names.size());
    forEach(names.size(), options.jobs, [&](size_t i) {
        read[i].file = names[i];
        const ReadFile r = readPlateFile(options.plates + "/" + names[i], names[i]);
        files[i] = {r.problem, r.reason, r.skip};
        if (r.problem.empty()) describePlate(read[i], r.input.bytes, damageLines[i]);
    }, [&](size_t i, const std::string& why) {
        files[i].reason = "cannot be read: " + why;
        files[i].problem = quotedName(names[i]) + ": " + files[i].reason;
    });
    int status = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!files[i].problem.empty()) {
            say(files[i].problem + (files[i].skip ? ": skipped" : ""));
            if (!files[i].skip) set.unread.push_back({names[i], files[i].reason});
            status = 1;
        } else if (!read[i].damage.empty()) {
            say(damageLines[i]);
            damaged.push_back(std::move(read[i]));
            status = 1;
        } else {
            sound.push_back(std::move(read[i]));
        }
    }
    return status;
}

// The plates in the index's order (by airport, kind, procedure; the other plates, then the
// damaged ones), with their airports, their files' names and what changed since the previous set.
void arrangeSet(SetModel& set, std::vector<SetPlate>& sound, std::vector<SetPlate>& damaged,
                const std::map<std::string, PreviousPlate>& previous) {
    // The airports by identifier, each named as most of its plates name it.
    std::map<std::string, std::map<std::string, int>> namings;
    for (const SetPlate& p : sound)
        if (!p.names.ident.empty()) ++namings[p.names.ident][p.names.airport];
    for (const auto& [ident, counts] : namings) {
        SetAirport a;
        a.ident = ident;
        int most = 0;
        for (const auto& [name, count] : counts)
            if (count > most) most = count, a.name = name;
        set.airports.push_back(a);
    }
    std::sort(set.airports.begin(), set.airports.end(),
              [](const SetAirport& a, const SetAirport& b) { return a.name != b.name ? a.name < b.name : a.ident < b.ident; });
    std::map<std::string, int> airportOf;
    for (size_t i = 0; i < set.airports.size(); ++i) airportOf[set.airports[i].ident] = static_cast<int>(i);
    for (SetPlate& p : sound) p.airport = p.names.ident.empty() ? -1 : airportOf[p.names.ident];
    std::sort(sound.begin(), sound.end(), [&set](const SetPlate& a, const SetPlate& b) {
        const int aa = a.airport < 0 ? INT32_MAX : a.airport, ba = b.airport < 0 ? INT32_MAX : b.airport;
        if (aa != ba) return aa < ba;
        if (kindOrder(a.kind) != kindOrder(b.kind)) return kindOrder(a.kind) < kindOrder(b.kind);
        if (set.titleOf(a) != set.titleOf(b)) return set.titleOf(a) < set.titleOf(b);
        return a.file < b.file;
    });
    for (SetPlate& p : sound) set.plates.push_back(std::move(p));
    for (SetPlate& p : damaged) set.plates.push_back(std::move(p));
    assignSlugs(set.plates);
    for (size_t i = 0; i < set.plates.size(); ++i) {
        SetPlate& p = set.plates[i];
        p.folder = !p.damage.empty() ? "damaged" : p.airport < 0 ? "other" : set.airports[static_cast<size_t>(p.airport)].ident;
        if (!p.damage.empty()) set.damaged.push_back(i);
        else if (p.airport < 0) set.others.push_back(i);
        else set.airports[static_cast<size_t>(p.airport)].plates.push_back(i);
        if (set.previous) {
            const auto was = previous.find(p.file);
            p.change = was == previous.end() ? Change::Added : was->second.sha256 != p.sha256 ? Change::Changed : Change::None;
            if (p.change != Change::None && p.airport >= 0) set.airports[static_cast<size_t>(p.airport)].anyChange = true;
        }
    }
    if (set.previous) {
        std::set<std::string> now;
        for (const SetPlate& p : set.plates) now.insert(p.file);
        for (const UnreadFile& u : set.unread) now.insert(u.file);
        for (const auto& [file, was] : previous)
            if (!now.count(file)) set.removed.push_back({file, was.airport, was.procedure});
    }
    set.booklets = set.plates.size() > set.damaged.size();
}

// Each plate's pictures (taken from the site before where its bytes are the same), its page and,
// for a changed plate, the pictures of what changed; the files each has into `plateFiles`. ""
// or the first failure.
std::string makePlateFiles(const PublishOptions& options, SetModel& set, const OldSite& old,
                           const std::map<std::string, PreviousPlate>& previous, const SiteFolder& site,
                           std::vector<PlateFiles>& plateFiles) {
    plateFiles.assign(set.plates.size(), {});
    std::vector<std::string> failures(set.plates.size());
    std::vector<PlateChange> changes(set.plates.size());
    std::vector<bool> changed(set.plates.size(), false);
    forEach(set.plates.size(), options.jobs, [&](size_t i) {
        const SetPlate& p = set.plates[i];
        const InputFile input = readInputFile(options.plates + "/" + p.file, kLargestPlateFile, "plate file");
        if (!input.ok()) {
            failures[i] = input.error;
            return;
        }
        if (hexOf(sha256Of(input.bytes.data(), input.bytes.size())) != p.sha256) {
            failures[i] = quotedName(p.file) + ": changed while the set was being published";
            return;
        }
        bool taken = false;
        const auto was = old.plates.find(p.file);
        if (old.sameMaker && was != old.plates.end() && was->second.first == platePagePath(p) + " " + p.sha256) {
            taken = true;
            for (const std::string& path : was->second.second)
                taken = taken && linkOrCopy(options.site + "/" + path, site.file(path));
            if (taken) plateFiles[i].paths = was->second.second;
        }
        if (!taken) {
            plateFiles[i].paths.clear();
            const std::string problem = renderPlateFiles(p, input.bytes, site, set.palette, plateFiles[i].paths);
            if (!problem.empty()) {
                failures[i] = problem;
                return;
            }
        }
        std::string records;
        dumpPlate(input.bytes, DumpOptions{}, records);
        const std::string page = platePage(set, i, records);
        // The page as it was, when it is the same to the byte: no new file to write and sync.
        bool same = false;
        if (taken) {
            const InputFile before = readInputFile(options.site + "/" + platePagePath(p), page.size(), "page");
            same = before.ok() && !before.longer && before.bytes.size() == page.size() &&
                   std::equal(before.bytes.begin(), before.bytes.end(), page.begin(),
                              [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }) &&
                   linkOrCopy(options.site + "/" + platePagePath(p), site.file(platePagePath(p)));
        }
        if (!same && !writeSiteFile(site.file(platePagePath(p)), page)) {
            failures[i] = "cannot write " + platePagePath(p);
            return;
        }
        if (p.change == Change::Changed) {
            const InputFile before = readInputFile(previous.at(p.file).path, kLargestPlateFile, "previous plate file");
            if (!before.ok() || before.bytes.size() < kHeaderSize + 1u) {
                failures[i] = before.ok() ? "the previous " + quotedName(p.file) + " is no plate file" : before.error;
                return;
            }
            changes[i].plate = i;
            const std::string problem = renderChange(p, before.bytes, input.bytes, site, set.palette, changes[i]);
            if (!problem.empty()) failures[i] = problem;
            changed[i] = true;
        }
    }, [&](size_t i, const std::string& why) { failures[i] = quotedName(set.plates[i].file) + ": " + why; });
    for (const std::string& failure : failures)
        if (!failure.empty()) return failure;
    for (size_t i = 0; i < set.plates.size(); ++i)
        if (changed[i]) set.changes.push_back(std::move(changes[i]));
    return "";
}

// A booklet to make: its path in the site, what it says of itself, its plates, and its key.
struct Booklet {
    std::string path;
    BookletDescription description;
    std::vector<BookletAirport> airports;
    std::vector<const SetPlate*> plates;
    BookletKey key;
};

// The booklets: the whole set, each airport and the other plates.
std::vector<Booklet> planBooklets(const SetModel& set, const PublishOptions& options, const SiteFolder& site) {
    std::vector<Booklet> booklets;
    if (!set.booklets) return booklets;
    auto bookletAirport = [&](const std::string& name, const std::vector<size_t>& plates, std::vector<const SetPlate*>& out) {
        BookletAirport a{name, {}};
        for (size_t i : plates) {
            const SetPlate& p = set.plates[i];
            BookletPlate b{set.titleOf(p), p.file, {}, {}};
            for (int page : p.pictured) b.pictures.push_back(site.file(picturePath(p, page)));
            if (p.kind == 0) b.textPages = p.pictured;
            a.plates.push_back(b);
            out.push_back(&p);
        }
        return a;
    };
    Booklet whole;
    whole.path = kSetBooklet;
    for (const SetAirport& a : set.airports) whole.airports.push_back(bookletAirport(a.label(), a.plates, whole.plates));
    if (!set.others.empty()) whole.airports.push_back(bookletAirport("Other plates", set.others, whole.plates));
    whole.description.title = set.title;
    whole.description.subject = "The plates of " + set.title + ", effective " + set.effective;
    booklets.push_back(std::move(whole));
    for (const SetAirport& a : set.airports) {
        Booklet one;
        one.path = bookletPath(a);
        one.airports.push_back(bookletAirport(a.label(), a.plates, one.plates));
        one.description.title = set.title + ": " + a.label();
        one.description.subject = "The plates of " + a.label() + ", effective " + set.effective;
        booklets.push_back(std::move(one));
    }
    if (!set.others.empty()) {
        Booklet others;
        others.path = kOtherPlatesBooklet;
        others.airports.push_back(bookletAirport("Other plates", set.others, others.plates));
        others.description.title = set.title + ": other plates";
        others.description.subject = "The plates of " + set.title + " that name no airport, effective " + set.effective;
        booklets.push_back(std::move(others));
    }
    // Paper colours unless --palette says otherwise.
    std::optional<std::array<std::array<uint8_t, 3>, 16>> colours;
    if (options.palette.value_or(Palette::Paper) == Palette::Paper) {
        colours.emplace();
        for (size_t i = 0; i < 16; ++i)
            (*colours)[i] = {scale6to8(kPaperColours[i].red), scale6to8(kPaperColours[i].green), scale6to8(kPaperColours[i].blue)};
    }
    for (Booklet& b : booklets) {
        b.description.setTitle = set.title;
        b.description.effective = set.effective;
        b.description.created = pdfDate(set.effective);
        b.description.paper = options.paper;
        b.description.colours = colours;
        b.key = {b.path, bookletKey(b.description, b.airports, b.plates)};
    }
    return booklets;
}

// Makes the booklets, `jobs` at a time, each taken from the site before when its key is the
// same. The failure of each, or "".
std::vector<std::string> makeBooklets(const std::vector<Booklet>& booklets, const PublishOptions& options,
                                      const OldSite& old, const SiteFolder& site) {
    std::vector<std::string> failures(booklets.size());
    forEach(booklets.size(), options.jobs, [&](size_t k) {
        const Booklet& b = booklets[k];
        const auto was = old.booklets.find(b.path);
        if (was != old.booklets.end() && was->second == b.key.key && linkOrCopy(options.site + "/" + b.path, site.file(b.path)))
            return;
        failures[k] = writeBooklet(site.file(b.path), b.description, b.airports);
    }, [&](size_t k, const std::string& why) { failures[k] = booklets[k].path + ": " + why; });
    return failures;
}

} // namespace

bool isCalendarDate(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(date[i]))) return false;
    const int year = std::stoi(date.substr(0, 4)), month = std::stoi(date.substr(5, 2)), day = std::stoi(date.substr(8, 2));
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A publish again into the site takes what did not change from it (hard links of the pictures,
// the pages and the booklets whose bytes are the same), but the new site is still a folder of
// its own: every file is linked into it and the old one removed, and the booklet of the whole set
// is written again whenever any plate changed. That work is the file system's and does not
// spread over cores as the drawing does: for 2,000 plates (bench/publish_bench) a publish again
// is a twentieth of a whole publish on two cores, a seventh on fifteen (links and the old site's
// removal some 200 ms, the whole set's booklet 150 ms). Reaching a twentieth there needs the
// old site kept to be made into the next one, rather than linked afresh and removed.
int publishSet(const PublishOptions& options, const Say& say) {
    SetModel set;
    set.title = options.title;
    set.palette = options.palette.value_or(Palette::Screen);
    const std::string paletteName = set.palette == Palette::Paper ? "paper" : "screen";
    OldSite old;
    if (!checkSiteFolder(options, paletteName, old, say)) return 2;
    std::vector<std::string> names;
    std::string error;
    if (!plateNamesIn(options.plates, names, error)) return say(error), 2;
    set.effective = !options.effective.empty() ? options.effective
                    : sourceDateEpoch()       ? dayOf(*sourceDateEpoch())
                                              : dayOf(std::time(nullptr));
    // A set is in force for one cycle of 28 days.
    set.until = daysAfter(set.effective, 28);
    std::map<std::string, PreviousPlate> previous;
    if (!options.previous.empty()) {
        if (!readPrevious(options.previous, options.jobs, previous, set.previousEffective, error)) return say(error), 2;
        set.previous = true;
    }
    std::vector<SetPlate> sound, damaged;
    const int status = readSet(options, names, set, sound, damaged, say);
    arrangeSet(set, sound, damaged, previous);
    set.viewer = !options.webEdition.empty();
    // The publication's name: what the set holds and how it is shown.
    std::string key = std::string(kGeneratorPrefix) + QUORVAN_VERSION + "\n" + set.title + "\n" + set.effective + "\n" +
                      paletteName + "\n" + options.paper.name + "\n";
    for (const SetPlate& p : set.plates) key += p.file + "\n" + p.sha256 + "\n";
    for (const RemovedPlate& r : set.removed) key += "removed " + r.file + "\n";
    set.setId = hexOf(sha256Of(key)).substr(0, 16);

    SiteFolder site(options.site);
    if (!site.ok()) return say(site.error()), 2;
    std::set<std::string> folders = {"plates", "search", "booklets", "changes", "viewer"};
    for (const SetPlate& p : set.plates) folders.insert(plateFolderPath(p));
    for (const std::string& folder : folders)
        if (::mkdir(site.file(folder).c_str(), 0777) != 0) return say("cannot make " + quotedName(site.file(folder))), 2;
    std::vector<PlateFiles> plateFiles;
    if (const std::string failed = makePlateFiles(options, set, old, previous, site, plateFiles); !failed.empty())
        return say(failed + ": no site made"), 2;

    // The booklets are made while the pages and the search are written (the booklet of the
    // whole set is one long write); joined however this function is left.
    const std::vector<Booklet> booklets = planBooklets(set, options, site);
    std::vector<std::string> bookletFailures;
    struct Joined {
        std::thread thread;
        ~Joined() {
            if (thread.joinable()) thread.join();
        }
    } bookletMaker;
    try {
        bookletMaker.thread = std::thread([&] { bookletFailures = makeBooklets(booklets, options, old, site); });
    } catch (const std::system_error&) {
        bookletFailures = makeBooklets(booklets, options, old, site);
    }

    // The pages of the set, its index for machines, its search and its static files.
    std::vector<BookletKey> keys;
    for (const Booklet& b : booklets) keys.push_back(b.key);
    std::vector<std::pair<std::string, std::string>> written = {
        {"index.html", indexPage(set)},
        {"search.html", searchPage(set)},
        {"manifest.webmanifest", webManifest(set)},
        {"index.json", indexJson(set, options.paper.name, plateFiles, keys)},
    };
    if (set.previous) {
        written.emplace_back("changes.html", changesPage(set));
        written.emplace_back("changes.atom", changesFeed(set));
    }
    SearchIndex search;
    for (const SetPlate& p : set.plates)
        if (p.damage.empty())
            search.add({platePagePath(p), set.titleOf(p), set.airportOf(p), p.file},
                       {p.searchText, p.file, p.names.airport, p.names.ident, p.names.procedure});
    size_t searchBytes = 0;
    std::vector<std::string> searchFiles;
    for (auto& [name, bytes] : search.files()) {
        searchBytes += bytes.size();
        searchFiles.push_back("search/" + name);
        written.emplace_back("search/" + name, std::move(bytes));
    }
    for (const SiteAsset& asset : siteAssets())
        written.emplace_back(asset.name, std::string(reinterpret_cast<const char*>(asset.bytes), asset.size));
    std::string unwritten;
    for (const auto& [name, bytes] : written)
        if (unwritten.empty() && !writeSiteFile(site.file(name), bytes))
            unwritten = "cannot write " + quotedName(site.file(name)) + ": no site made";
    const std::vector<std::string> viewerFiles = set.viewer ? webEditionFiles(options.webEdition) : std::vector<std::string>{};
    for (const std::string& name : viewerFiles) {
        std::error_code ignored;
        fs::create_directories(fs::path(site.file("viewer/" + name)).parent_path(), ignored);
        if (unwritten.empty() && !linkOrCopy(options.webEdition + "/" + name, site.file("viewer/" + name)))
            unwritten = "cannot copy the web edition's " + quotedName(name) + ": no site made";
    }
    if (bookletMaker.thread.joinable()) bookletMaker.thread.join();
    for (const std::string& failure : bookletFailures)
        if (!failure.empty()) return say(failure + ": no site made"), 2;
    if (!unwritten.empty()) return say(unwritten), 2;

    // What a first visit keeps for offline use, and what the button keeps.
    std::vector<std::string> shell = {"./", "index.html", "search.html", "style.css", "site.js", "manifest.webmanifest",
                                      "icon-192.png", "icon-512.png", "index.json", "search/index.json"};
    if (set.previous) shell.push_back("changes.html");
    if (searchBytes <= kSearchKeptAtOnce)
        for (const std::string& f : searchFiles)
            if (f != "search/index.json") shell.push_back(f);
    std::set<std::string> everything(shell.begin() + 1, shell.end());
    for (const auto& [name, bytes] : written)
        if (name != "sw.js") everything.insert(name);
    for (size_t i = 0; i < set.plates.size(); ++i) {
        everything.insert(platePagePath(set.plates[i]));
        for (const std::string& path : plateFiles[i].paths) everything.insert(path);
    }
    for (const PlateChange& c : set.changes)
        for (int page : c.diffPages) everything.insert(diffPicturePath(set.plates[c.plate], page));
    for (const std::string& name : viewerFiles) everything.insert("viewer/" + name);
    const std::string offline = offlineJson(set, shell, std::vector<std::string>(everything.begin(), everything.end()));
    if (!writeSiteFile(site.file("offline.json"), offline)) return say("cannot write offline.json: no site made"), 2;
    if (!writeSiteFile(site.file("set.json"), setJson(set, offline))) return say("cannot write set.json: no site made"), 2;

    const std::string placed = site.putInPlace(options.jobs);
    if (!placed.empty()) return say(placed), 2;
    return status;
}

} // namespace quorvan
