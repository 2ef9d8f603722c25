#include "tools/plate_render.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "editor/main_loop.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/png_snapshot.h"
#include "viewer/viewer_loop.h"

namespace quorvan {

namespace fs = std::filesystem;

namespace {

// A directory of its own for one run, removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "plate-render-XXXXXX").string();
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

bool readWhole(const std::string& path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeWhole(const fs::path& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

bool readPlateFile(const std::string& plate, std::vector<char>& bytes, std::string& error) {
    if (!readWhole(plate, bytes)) {
        error = "cannot read the file";
        return false;
    }
    if (bytes.size() < 5) {
        error = "not a plate file: shorter than its 5-byte header";
        return false;
    }
    if (bytes[0] != 'K' || bytes[1] != 'D' || bytes[2] != 'R') {
        error = "not a plate file: it does not begin with \"KDR\"";
        return false;
    }
    return true;
}

bool renderPlatePicture(const std::vector<char>& bytes, const RenderOptions& options,
                        std::unique_ptr<PlatePicture>& picture, std::string& error) {
    // The editor would show " -READ ERR- " instead of the plate: no picture of it to give.
    if (options.asEditor && (bytes.size() < 6 || bytes.size() > 12006)) {
        error = "the editor refuses a plate file of " + std::to_string(bytes.size()) + " bytes (it takes 6 to 12006)";
        return false;
    }
    ScratchDirectory scratch;
    if (scratch.path().empty() || !writeWhole(scratch.path() / "PLATE.KDR", bytes)) {
        error = "cannot make a scratch directory";
        return false;
    }
    if (!options.userSymbols.empty()) {
        std::vector<char> symbols;
        if (!readWhole(options.userSymbols, symbols) || !writeWhole(scratch.path() / "user.shp", symbols)) {
            error = "cannot read the symbol file '" + options.userSymbols + "'";
            return false;
        }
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
        error = "the program ended before it showed the plate";
        return false;
    }
    picture = std::make_unique<PlatePicture>();
    picture->video = machine.video;
    picture->firstRow = options.shownWindow ? firstShownRow(machine.video) : 0;
    picture->rows = options.shownWindow ? kShownRows : kPlateRows;
    return true;
}

bool renderPlate(const std::string& plate, const std::string& png, const RenderOptions& options, std::string& error) {
    std::vector<char> bytes;
    std::unique_ptr<PlatePicture> picture;
    if (!readPlateFile(plate, bytes, error) || !renderPlatePicture(bytes, options, picture, error)) return false;
    const bool written = writeSnapshotPng(picture->video, picture->firstRow, picture->rows, png, options.scale);
    if (!written) error = "cannot write '" + png + "'";
    return written;
}

} // namespace quorvan
