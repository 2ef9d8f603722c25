#include "tools/plate_render.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "document/plate_buffer.h"
#include "editor/main_loop.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/png_snapshot.h"
#include "platform/quoted_name.h"
#include "tools/input_file.h"
#include "tools/output_file.h"
#include "tools/plate_dump.h"
#include "tools/render_folder.h"
#include "tools/text_pages.h"
#include "viewer/viewer_loop.h"

namespace quorvan {

int renderStatus(const RenderNotes& notes) {
    int status = 0;
    for (const RenderNote& note : notes) status = std::max(status, note.failure ? 2 : 1);
    return status;
}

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
    if (!checkMagic(file.bytes.data())) {
        error = quotedName(plate) + ": not a plate file: it does not begin with \"KDR\"";
        return false;
    }
    return true;
}

std::string damageReason(const InputFile& file) {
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
    video = machine.video;
    return true;
}

bool renderPlatePicture(const std::string& plate, const InputFile& file, const RenderOptions& options,
                        std::unique_ptr<PlatePicture>& picture, std::string& error) {
    const std::vector<uint8_t>& bytes = file.bytes;
    // The editor would show " -READ ERR- " instead of the plate: no picture of it to give. The
    // viewer reads no more than the first 12,006 bytes, which are all the folder holds.
    if (options.asEditor && (bytes.size() < 6 || file.longer)) {
        error = quotedName(plate) + ": the editor refuses a plate file of " +
                (file.longer ? "more than " + std::to_string(kPlateFileMost) : std::to_string(bytes.size())) +
                " bytes (it takes 6 to " + std::to_string(kPlateFileMost) + ")";
        return false;
    }
    InputFile symbols;
    if (!options.userSymbols.empty()) {
        // The programs read no more of a user.shp than this; the rest is ignored.
        symbols = readInputFile(options.userSymbols, kUserSymbolFileMost, "symbol file");
        if (!symbols.ok()) {
            error = symbols.error;
            return false;
        }
    }
    picture = std::make_unique<PlatePicture>();
    if (!renderPlateBytes(plate, bytes, options.userSymbols.empty() ? nullptr : &symbols.bytes, options,
                          picture->video, error))
        return false;
    showIn(picture->video, options.palette);
    picture->firstRow = options.shownWindow ? firstShownRow(picture->video) : 0;
    picture->rows = options.shownWindow ? kShownRows : kPlateRows;
    return true;
}

std::string writePicturePng(const std::string& png, const VideoMemory& video, int firstRow, int rows, int scale) {
    return writeOutputFile(png, [&](OutputStream& out) {
               return encodeSnapshotPng(video, firstRow, rows, scale,
                                        [&out](const uint8_t* data, size_t size) { return out.write(data, size); });
           }).error;
}

RenderNotes renderPlate(const std::string& plate, const std::string& png, const RenderOptions& options) {
    InputFile file;
    std::string error;
    if (!readPlateInput(plate, file, error)) return {{true, error}};
    const int first = options.eachPage ? 1 : options.page;
    const int last = !options.eachPage ? options.page : hasTextPages(file.bytes) ? 5 : 1;
    for (int page = first; page <= last; ++page) {
        RenderOptions shown = options;
        shown.page = page;
        std::unique_ptr<PlatePicture> picture;
        if (!renderPlatePicture(plate, file, shown, picture, error)) return {{true, error}};
        error = writePicturePng(options.eachPage ? pagePictureName(png, page) : png, picture->video, picture->firstRow,
                                picture->rows, options.scale);
        if (!error.empty()) return {{true, error}};
    }
    // Said of a picture that was written: what it shows is not the whole plate.
    if (std::string damage = damageOf(plate, file); !damage.empty()) return {{false, damage}};
    return {};
}

} // namespace quorvan
