/*
 * Draws plates by running the viewer or the editor on a headless machine with a short key script,
 * and takes its video memory when the script runs out. renderPictures shares the plates out among
 * jobs; renderPlate reads and checks one file, draws its page or pages through renderPlatePicture
 * and hands them to writePicturePng. Errors travel up as strings until renderPlate makes notes of
 * them, which renderStatus folds into an exit status. The jobs share one OutputBatch and the
 * Progress, while each run of a program has a machine of its own.
 */
#include "tools/plate_render.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <numeric>
#include <vector>

#include "document/plate_buffer.h"
#include "editor/main_loop.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/png_snapshot.h"
#include "platform/quoted_name.h"
#include "tools/file_descriptor.h"
#include "tools/input_file.h"
#include "tools/output_file.h"
#include "tools/parallel.h"
#include "tools/plate_dump.h"
#include "tools/progress.h"
#include "tools/render_folder.h"
#include "tools/text_pages.h"
#include "viewer/viewer_loop.h"

namespace quorvan {

// The worst note decides: a damaged plate and a failed one give max(1, 2) = 2, no notes give 0. A
// skipped file's note is no failure, so it counts as 1.
int renderStatus(const RenderNotes& notes) {
    int status = 0;
    for (const RenderNote& note : notes) status = std::max(status, note.failure ? 2 : 1);
    return status;
}

namespace {

// The length test keeps the substr below within the name, and refuses a file called just ".kdr":
// "A.KDR" with its five characters is the shortest that passes.
bool isPlateName(const char* name) {
    const std::string_view n = name;
    if (n.size() <= 4) return false;
    std::string ending(n.substr(n.size() - 4));
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".kdr";
}

// A regular file itself, not a link to one: a plate of the folder is a file in it.
bool isRegularFile(DIR* dir, const dirent& entry) {
    // A link has a type of its own (DT_LNK), so it is refused by the next line without a stat.
    // Only a file system that does not tell the type costs the fstatat below.
    if (entry.d_type == DT_REG) return true;
    if (entry.d_type != DT_UNKNOWN) return false;
    struct stat st {};
    // The name is looked up relative to the open folder, not the current directory. Without
    // AT_SYMLINK_NOFOLLOW a link to a regular file would pass here and be refused where d_type is
    // known.
    return fstatat(dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool plateFilesIn(const std::string& folder, std::vector<std::string>& plates, std::string& error) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        error = "cannot read the folder " + quotedName(folder) + ": " +
                (errno == ENOENT ? "no such folder" : errno == ENOTDIR ? "not a folder" : systemReason(errno));
        return false;
    }
    std::vector<std::string> names;
    // readdir returns null at the end and on a failure alike; errno tells them apart, so it has to
    // be 0 before each call.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (isPlateName(entry->d_name) && isRegularFile(dir, *entry)) names.emplace_back(entry->d_name);
        // The fstatat of isRegularFile may have set errno, which the end of the folder would then
        // pass off as a read failure.
        errno = 0;
    }
    // Kept before closedir, which may change errno.
    const int failed = errno;
    closedir(dir);
    if (failed != 0) {
        error = "cannot read the folder " + quotedName(folder) + ": " + systemReason(failed);
        return false;
    }
    // readdir promises no order. Strings compare byte by byte, so "B.KDR" comes before "a.kdr".
    std::sort(names.begin(), names.end());
    const std::string lead = folder.ends_with('/') ? folder : folder + "/";
    plates.clear();
    plates.reserve(names.size());
    for (const std::string& name : names) plates.push_back(lead + name);
    return true;
}

// For B, A, B, A the sorted places are 1, 3, 0, 2. The run of A gives the pair 1 and 3, the run of
// B then the pair 0 and 2, which wins because 2 < 3. The two results are left untouched when the
// names all differ.
bool firstRepeatedName(const std::vector<std::string>& names, size_t& earlier, size_t& later) {
    // Sorted with their places kept, the same names stand side by side, earliest first.
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // A stable sort keeps equal names in the order of their places, so the first two of a run are
    // its earliest two.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    bool found = false;
    for (size_t k = 0; k + 1 < order.size(); ++k) {
        if (names[order[k]] != names[order[k + 1]]) continue;
        // The second of a run of the same name; of all runs the one that comes first.
        if (!found || order[k + 1] < later) {
            earlier = order[k];
            later = order[k + 1];
            found = true;
        }
        while (k + 1 < order.size() && names[order[k]] == names[order[k + 1]]) ++k;
    }
    return found;
}

// `file` is filled in even when this returns false: refusedPlate tells an unreadable file from one
// with the wrong contents by its ok(). A file that is too long passes here; the callers deal with
// `longer`.
bool readPlateInput(const std::string& plate, InputFile& file, std::string& error) {
    file = readInputFile(plate, kPlateFileMost, "plate file");
    if (!file.ok()) {
        error = file.error;
        return false;
    }
    if (file.bytes.size() < kHeaderSize) {
        error = quotedName(plate) + ": not a plate file: shorter than its 5-byte header";
        return false;
    }
    // checkMagic gets a bare pointer, so the size has to be checked before it.
    if (!checkMagic(file.bytes.data())) {
        error = quotedName(plate) + ": not a plate file: it does not begin with \"KDR\"";
        return false;
    }
    return true;
}

RenderNote refusedPlate(const InputFile& file, const std::string& error, const RenderOptions& options) {
    // Read, so no plate file: publish leaves such a file of a folder out in the same words.
    if (options.skipOtherFiles && file.ok()) return {false, error + ": skipped", true};
    // A file that could not be read stays a failure, also when it comes from a folder.
    return {true, error};
}

std::string damageReason(const InputFile& file) {
    // Tested before the walk, which sees just the bytes that were kept and could report a cut
    // record where the reading stopped.
    if (file.longer)
        return "longer than the " + std::to_string(kPlateFileMost) + " bytes a plate file holds: drawn from its first " +
               std::to_string(kPlateFileMost);
    const PlateWalk walk = walkPlate(file.bytes);
    if (!walk.damaged()) return "";
    return damageAt(walk) + ": drawn as far as it goes";
}

std::string damageOf(const std::string& plate, const InputFile& file) {
    const std::string reason = damageReason(file);
    return reason.empty() ? "" : quotedName(plate) + ": " + reason;
}

// The programs run until they ask for a key the script no longer has. ScriptEnded is therefore the
// good outcome here, and a normal return means the program quit before its picture could be taken.
bool renderPlateBytes(const std::string& plate, const std::vector<uint8_t>& bytes,
                      const std::vector<uint8_t>* userSymbols, const RenderOptions& options, VideoMemory& video,
                      std::string& error) {
    // The keys a user would press: past the title (the editor), DISPLAY, the only file, then
    // the page keys; the picture is taken when the program waits for the next key.
    std::vector<ScriptEvent> keys;
    if (options.asEditor) {
        keys.emplace_back(keyPressFor(NamedKey::Space));
        keys.emplace_back(keyPressFor(NamedKey::F4));
    }
    keys.emplace_back(keyPressFor(NamedKey::Enter));
    // Page 1 needs no key, page 3 two PgUp.
    for (int i = 1; i < options.page; ++i) keys.emplace_back(keyPressFor(NamedKey::PgUp));

    HeadlessMachine machine(std::make_unique<RenderFolder>(bytes, userSymbols), keys);
    bool waiting = false;
    try {
        if (options.asEditor) {
            runPlateEditor(machine);
        } else {
            runPlateViewer(machine);
        }
    } catch (const ScriptEnded&) {
        waiting = true;
    }
    if (!waiting) {
        error = quotedName(plate) + ": the program ended before it showed the plate";
        return false;
    }
    // Copied out, as the machine ends with this call.
    video = machine.video;
    return true;
}

bool renderPlatePicture(const std::string& plate, const InputFile& file, const RenderOptions& options,
                        std::unique_ptr<PlatePicture>& picture, std::string& error) {
    const std::vector<uint8_t>& bytes = file.bytes;
    // The editor would show " -READ ERR- " instead of the plate: no picture of it to give. The
    // viewer reads no more than the first 12,006 bytes, which are all the folder holds.
    if (options.asEditor && (bytes.size() < 6 || file.longer)) {
        // readPlateInput has refused fewer than 5 bytes, so the lower limit catches a file of
        // exactly 5, a header with nothing after it.
        error = quotedName(plate) + ": the editor refuses a plate file of " +
                (file.longer ? "more than " + std::to_string(kPlateFileMost) : std::to_string(bytes.size())) +
                " bytes (it takes 6 to " + std::to_string(kPlateFileMost) + ")";
        return false;
    }
    // Declared out here because renderPlateBytes is given a pointer to its bytes. A null pointer
    // stands for no symbol file, which is not the same as an empty one.
    InputFile symbols;
    if (!options.userSymbols.empty()) {
        // The programs read no more of a user.shp than this; the rest is ignored.
        symbols = readInputFile(options.userSymbols, kUserSymbolFileMost, "symbol file");
        if (!symbols.ok()) {
            error = symbols.error;
            return false;
        }
    }
    // Made before the program runs, so `picture` may be set although the call returns false; the
    // return value decides.
    picture = std::make_unique<PlatePicture>();
    if (!renderPlateBytes(plate, bytes, options.userSymbols.empty() ? nullptr : &symbols.bytes, options,
                          picture->video, error))
        return false;
    showIn(picture->video, options.palette);
    picture->firstRow = options.shownWindow ? firstShownRow(picture->video) : 0;
    picture->rows = options.shownWindow ? kShownRows : kPlateRows;
    return true;
}

std::string writePicturePng(const std::string& png, const VideoMemory& video, int firstRow, int rows, int scale,
                            OutputBatch* batch) {
    const OutputProducer encode = [&](OutputStream& out) {
        return encodeSnapshotPng(video, firstRow, rows, scale,
                                 [&out](const uint8_t* data, size_t size) { return out.write(data, size); });
    };
    return (batch != nullptr ? batch->write(png, encode) : writeOutputFile(png, encode)).error;
}

RenderNotes renderPlate(const std::string& plate, const std::string& png, const RenderOptions& options,
                        OutputBatch& batch) {
    InputFile file;
    std::string error;
    if (!readPlateInput(plate, file, error)) return {refusedPlate(file, error, options)};
    // With eachPage, `page` is ignored and the loop runs from 1 to 5, or from 1 to 1 for a plate
    // without text pages. Otherwise first and last are both `page` and it runs once.
    const int first = options.eachPage ? 1 : options.page;
    const int last = !options.eachPage ? options.page : hasTextPages(file.bytes) ? 5 : 1;
    for (int page = first; page <= last; ++page) {
        RenderOptions shown = options;
        shown.page = page;
        std::unique_ptr<PlatePicture> picture;
        if (!renderPlatePicture(plate, file, shown, picture, error)) return {{true, error}};
        error = writePicturePng(options.eachPage ? pagePictureName(png, page) : png, picture->video, picture->firstRow,
                                picture->rows, options.scale, &batch);
        // The first page that fails ends the plate, and its note replaces the one about damage.
        if (!error.empty()) return {{true, error}};
    }
    // Said of a picture that was written: what it shows is not the whole plate.
    if (std::string damage = damageOf(plate, file); !damage.empty()) return {{false, damage}};
    return {};
}

RenderNotes renderPictures(const std::vector<std::string>& plates, const std::vector<std::string>& pictures,
                           const RenderOptions& options, unsigned jobs, Progress& progress) {
    // One slot for each plate, made before the jobs start: they write to different elements and
    // need no lock, and the notes keep the order of the plates whichever job ends first.
    std::vector<RenderNotes> notes(plates.size());
    OutputBatch batch;
    if (plates.size() > 1) progress.start("plates drawn", plates.size());
    forEach(
        plates.size(), jobs,
        [&](size_t k) {
            notes[k] = renderPlate(plates[k], pictures[k], options, batch);
            progress.advance();
        },
        [&](size_t k, const std::string& why) {
            notes[k] = {{true, quotedName(plates[k]) + ": cannot render: " + why}};
            progress.advance();
        });
    // Comes after the last job and before the return, by which callers may count on the pictures
    // being on the disk.
    batch.finish();
    RenderNotes all;
    for (const RenderNotes& plateNotes : notes) all.insert(all.end(), plateNotes.begin(), plateNotes.end());
    return all;
}

} // namespace quorvan
