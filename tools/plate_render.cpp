#include "tools/plate_render.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "editor/main_loop.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/png_snapshot.h"
#include "tools/input_file.h"
#include "viewer/viewer_loop.h"

namespace quorvan {

namespace fs = std::filesystem;

namespace {

// A directory of its own for one run, removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::error_code noTemporary;
        fs::path base = fs::temp_directory_path(noTemporary);
        if (noTemporary) base = "/tmp";
        std::string pattern = (base / "plate-render-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

bool writeWhole(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

bool readPlateInput(const std::string& plate, InputFile& file, std::string& error) {
    file = readInputFile(plate, kPlateFileMost, "plate file");
    if (!file.ok()) {
        error = file.error;
        return false;
    }
    if (file.bytes.size() < 5) {
        error = plate + ": not a plate file: shorter than its 5-byte header";
        return false;
    }
    if (!checkMagic(file.bytes.data())) {
        error = plate + ": not a plate file: it does not begin with \"KDR\"";
        return false;
    }
    return true;
}

bool renderPlateBytes(const std::string& plate, const std::vector<uint8_t>& bytes,
                      const std::vector<uint8_t>* userSymbols, const RenderOptions& options, VideoMemory& video,
                      std::string& error) {
    ScratchDirectory scratch;
    if (scratch.path().empty() || !writeWhole(scratch.path() / "PLATE.KDR", bytes) ||
        (userSymbols != nullptr && !writeWhole(scratch.path() / "user.shp", *userSymbols))) {
        error = plate + ": cannot make a scratch folder for the render";
        return false;
    }

    // The keys a user would press: past the title (the editor), DISPLAY, the only file, then
    // the page keys; the picture is taken when the program waits for the next key.
    std::vector<ScriptEvent> keys;
    if (options.asEditor) {
        keys.emplace_back(keyPressFor(NamedKey::Space));
        keys.emplace_back(keyPressFor(NamedKey::F4));
    }
    keys.emplace_back(keyPressFor(NamedKey::Enter));
    for (int i = 1; i < options.page; ++i) keys.emplace_back(keyPressFor(NamedKey::PgUp));

    HeadlessMachine machine(scratch.path().string(), keys);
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
        error = plate + ": the program ended before it showed the plate";
        return false;
    }
    video = machine.video;
    return true;
}

bool renderPlatePicture(const std::string& plate, const InputFile& file, const RenderOptions& options,
                        std::unique_ptr<PlatePicture>& picture, std::string& error) {
    const std::vector<uint8_t>& bytes = file.bytes;
    // The editor would show " -READ ERR- " instead of the plate: no picture of it to give. The
    // viewer reads no more than the first 12,006 bytes, which are all the scratch copy holds.
    if (options.asEditor && (bytes.size() < 6 || file.longer)) {
        error = plate + ": the editor refuses a plate file of " +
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

bool renderPlate(const std::string& plate, const std::string& png, const RenderOptions& options, std::string& error) {
    InputFile file;
    if (!readPlateInput(plate, file, error)) return false;
    // A FIFO or a device as the picture's name would block the write or feed a device.
    struct stat target {};
    if (::stat(png.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
        error = plate + ": cannot write '" + png + "': it is not a regular file";
        return false;
    }
    std::unique_ptr<PlatePicture> picture;
    if (!renderPlatePicture(plate, file, options, picture, error)) return false;
    const bool written = writeSnapshotPng(picture->video, picture->firstRow, picture->rows, png, options.scale);
    if (!written) error = plate + ": cannot write '" + png + "'";
    return written;
}

} // namespace quorvan
