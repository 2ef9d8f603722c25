// plate-tool: the programs and their files without a window. `play` runs a program on the
// scripted back end from a key script and writes the pictures it asks for.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>
#include <vector>

#include "document/given_plate.h"
#include "editor/main_loop.h"
#include "platform/file_size_limit.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/png_snapshot.h"
#include "platform/quoted_name.h"
#include "platform/version.h"
#include "tools/input_file.h"
#include "tools/output_file.h"
#include "tools/plate_assemble.h"
#include "tools/plate_diff.h"
#include "tools/plate_dump.h"
#include "tools/plate_render.h"
#include "tools/plate_thumbnail.h"
#include "tools/publish/publish.h"
#include "tools/publish/web_edition.h"
#include "tools/render_paper.h"
#include "viewer/viewer_loop.h"

namespace {

constexpr int kExitBadUsage = 2;
constexpr int kExitScriptEnded = 3;

// What every command tells about the files it reads and writes.
constexpr const char* kFilesHelp =
    "Every file named is read only if it is a regular file, a pipe or a FIFO (- is standard\n"
    "input; a FIFO nobody writes to is an empty input), not a folder, device or socket, and no\n"
    "further than the bytes it can hold. Every file written is written whole or not at\n"
    "all (a temporary beside it, renamed over it when complete): a failure, SIGINT or SIGTERM\n"
    "leaves what had its name as it was. A folder, device, FIFO or socket where a file is to go,\n"
    "or a name that does not end in .png (.pdf, .svg, .kdr), is refused. A wrong option or file\n"
    "gets one line saying so, and a wrong option the command's usage line after it. Standard\n"
    "output that cannot be written (a full disk) gets one line and status 2. -- ends the\n"
    "options: each argument after it is a file.\n";

// The commands: how each is called, what it does, and its work.
struct Command {
    const char* name;
    const char* usage; // after "Usage: plate-tool "
    const char* about;
    int (*run)(int argc, char** argv);
};

int play(int argc, char** argv);
int dump(int argc, char** argv);
int assemble(int argc, char** argv);
int diff(int argc, char** argv);
int render(int argc, char** argv);
int thumbnail(int argc, char** argv);
int publish(int argc, char** argv);

constexpr Command kCommands[] = {
    {"play", "play editor|viewer [--dir DIR] [PLATE] (--keys SCRIPT-FILE | --keys-text SCRIPT) [--final-shot FILE.png]",
     "play runs the program headless in DIR (default: the current directory, or PLATE's folder)\n"
     "with the keys of the script, reading and writing its files there; given PLATE, it starts\n"
     "on it as plate-viewer PLATE and plate-editor PLATE do. In the script, snap FILE.png (the\n"
     "shown window) and shot FILE.png (rows 0 to 750) take the picture when the program next\n"
     "waits for a key: at the title, once the fade is over. Exit status: 0 when the program\n"
     "ended by itself, 3 when the script ran out while it waited for a key, 2 for a bad\n"
     "argument, script (or a key script file that cannot be read or is longer than 4 MiB),\n"
     "PLATE, or a picture that cannot be written.\n", play},
    {"dump", "dump PLATE.KDR [--json] [--no-offsets]",
     "dump shows what a plate file holds, record by record (--json: as one JSON document;\n"
     "--no-offsets: without stream positions and sizes, so that a record removed changes no other\n"
     "line). Exit status: 0 for a sound plate, 1 for a damaged one (dumped as far as it goes), 2\n"
     "for a file that is not a plate (or is longer than the 12006 bytes a plate file holds) or\n"
     "cannot be read.\n", dump},
    {"assemble", "assemble TEXT [-o PLATE.KDR]",
     "assemble turns the text dump prints (with or without --no-offsets, or --json) back into\n"
     "the plate's bytes: assemble of dump gives the plate again, byte for byte. Records follow\n"
     "one another as the text lists them (its positions and sizes are not read); blank lines and\n"
     "lines beginning with # are passed over. Without -o the plate goes to standard output.\n"
     "Exit status: 0 made, 1 for a text that is wrong (one line naming its line and column and\n"
     "what was expected), 2 for a bad argument, a text that cannot be read or a plate that\n"
     "cannot be written.\n", assemble},
    {"diff", "diff OLD.KDR NEW.KDR [--json] [-o DIFF.png [--page N|all] [--palette screen|paper]]",
     "diff shows what changed from OLD to NEW, record by record: - removed, + added, ~ a text\n"
     "changed in place, = a run of records the same (--json: as one JSON document). -o writes a\n"
     "picture of the change: red what only OLD shows, green what only NEW shows, yellow ink of\n"
     "another colour, grey the same; --page N compares text page N, --page all writes one\n"
     "picture per page that differs (DIFF-p1.png ...); --palette paper draws it on white. Exit\n"
     "status: 0 the same, 1 different, 2 for a file that is not a plate, cannot be read, or is\n"
     "damaged (compared and drawn as far as it goes), or a picture that cannot be written.\n", diff},
    {"render", "render PLATE.KDR... -o OUT.png|DIR|OUT.pdf|OUT.svg [--as viewer|editor] [--page N|all] [--scale N] "
     "[--symbols USER.SHP] [--window] [--palette screen|paper] [-j N]",
     "render writes the picture the viewer (or the editor's DISPLAY) shows of a plate file, rows\n"
     "0 to 750 (--window: the shown 640 x 480 window), as a 4-bit palette PNG. --page N shows\n"
     "text page N of a SID/STAR plate. Several files go into the folder DIR, each picture named\n"
     "after its file; two whose pictures would share a name are refused. -j N renders N files\n"
     "at a time (default: the number of cores). --scale N makes each pixel a block of N x N\n"
     "pixels (1 to 16). --palette paper draws the picture in the paper palette: colour 0 white,\n"
     "each ink a colour that reads on white (--palette screen, the default: the colours the\n"
     "programs show).\n"
     "-o OUT.pdf writes one PDF of all the plates, in the order given, on 5.5 x 8.5 in pages: a\n"
     "page for each plate, and for a SID/STAR plate one for text page 1 and for each other text\n"
     "page that holds text (--page all: all five; --page N: page N only); each page is named by\n"
     "its file and page in the PDF's outline and page labels. -o OUT.svg writes the picture of\n"
     "one plate as an SVG image, its pixels as rectangles.\n"
     "A damaged plate is drawn as far as it goes, as the viewer shows it, with a line saying so.\n"
     "Exit status 0; 1 when a plate was damaged; 2 when a file is not a plate file or cannot be\n"
     "read, or a picture cannot be written (no PDF is written then).\n", render},
    {"thumbnail", "thumbnail [-s SIZE] [--palette screen|paper] PLATE OUT.png",
     "thumbnail writes the viewer's picture of the plate, rows 0 to 750, scaled down to fit\n"
     "SIZE x SIZE (default 256, never enlarged) with its aspect kept, each pixel the average of\n"
     "those it covers, but ink that covers little of a pixel is shown at a quarter of its colour\n"
     "at least, so that one-pixel lines stay visible (--palette paper: on white), as an RGBA PNG:\n"
     "the thumbnailer of file managers. Exit status 1, and no file, when PLATE cannot be read or\n"
     "is not a sound plate file, or the picture cannot be written; 2 for a bad argument.\n", thumbnail},
    {"publish", "publish PLATES_DIR -o SITE_DIR [--previous OLD_DIR] [--title TEXT] [--effective YYYY-MM-DD] "
     "[--palette screen|paper] [--paper 5.5x8.5|a5|a4|letter] [-j N]",
     "publish makes a chart set's static site of the plate files (*.kdr, any case) of PLATES_DIR\n"
     "in SITE_DIR, which it makes or replaces whole (a new or empty folder, or a set published\n"
     "before): the index by airport and kind, a page for each plate, a search, booklets to print\n"
     "(--paper, default 5.5x8.5; in the paper palette unless --palette says otherwise), index.json;\n"
     "with --previous, what changed since the set published in OLD_DIR (or its plate files).\n"
     "Plates whose bytes did not change since the set in SITE_DIR are not drawn again. --palette\n"
     "paper shows the site's plates in paper colours first; -j N draws N plates at a time. Exit\n"
     "status: 0; 1 when a plate file could not be read (it is listed) or was skipped (no plate\n"
     "file); 2 when no site was made.\n", publish},
};

const Command* commandNamed(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// plate-tool --help: every command's usage, what each does, the rules of its files.
std::string toolHelp() {
    std::string help;
    for (const Command& c : kCommands) help += std::string(help.empty() ? "Usage: " : "       ") + "plate-tool " + c.usage + "\n";
    help += "       plate-tool [COMMAND] --help | -h\n       plate-tool --version\n\n";
    for (const Command& c : kCommands) help += std::string(c.about) + "\n";
    return help + kFilesHelp;
}

// plate-tool COMMAND --help.
std::string commandHelp(const Command& c) {
    return std::string("Usage: plate-tool ") + c.usage + "\n\n" + c.about + "\n" + kFilesHelp;
}

// One line saying what is wrong, then the usage line of the command (of plate-tool without one).
int usageError(const char* command, const std::string& message) {
    const Command* c = command == nullptr ? nullptr : commandNamed(command);
    const std::string usage = c != nullptr ? std::string("Usage: plate-tool ") + c->usage
                                           : "Usage: plate-tool play|dump|assemble|diff|render|thumbnail|publish ... "
                                             "(plate-tool --help tells more)";
    std::fprintf(stderr, "plate-tool: %s\n%s\n", message.c_str(), usage.c_str());
    return kExitBadUsage;
}

// An option given a value it does not take, or none: the option and what it takes.
int optionError(const char* command, const std::string& option, const char* takes, const char* given) {
    std::string message = std::string(command) + ": " + option + " takes " + takes;
    message += given == nullptr ? ", but none was given" : ", not " + quorvan::quotedName(given);
    return usageError(command, message);
}

// A file or script that cannot be used: one line, no usage.
int inputError(const std::string& message) {
    std::fprintf(stderr, "plate-tool: %s\n", message.c_str());
    return kExitBadUsage;
}

// A picture the script or --final-shot asks for, whole or not at all.
std::string writeSnapshot(const std::string& file, const quorvan::VideoMemory& video, int firstRow, int rows) {
    return quorvan::writePicturePng(file, video, firstRow, rows);
}

int play(int argc, char** argv) {
    if (argc < 1) return usageError("play", "play: which program? (editor or viewer)");
    const std::string program = argv[0];
    if (program != "editor" && program != "viewer")
        return usageError("play", "play: unknown program " + quorvan::quotedName(program) + " (editor or viewer)");
    quorvan::ProgramOptions options; // as the programs take them: --dir DIR and PLATE
    std::string script, finalShot;
    bool haveScript = false, optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (!optionsEnd && option == "--") {
            optionsEnd = true;
            continue;
        }
        if (optionsEnd || (!option.empty() && !option.starts_with("-"))) {
            if (!options.plate.empty())
                return usageError("play", "play: one plate file at most, not also " + quorvan::quotedName(option));
            options.plate = option;
            continue;
        }
        const char* takes = option == "--dir"          ? "the folder to work in"
                            : option == "--keys"       ? "a key script file"
                            : option == "--keys-text"  ? "a key script"
                            : option == "--final-shot" ? "the name of a PNG file"
                                                       : nullptr;
        if (takes == nullptr) return usageError("play", "play: unknown option " + quorvan::quotedName(option));
        if (i + 1 >= argc) return optionError("play", option, takes, nullptr);
        const std::string value = argv[++i];
        if (option == "--dir") {
            options.directory = value;
            options.directoryGiven = true;
        } else if (option == "--keys") {
            const quorvan::InputFile file = quorvan::readInputFile(value, quorvan::kKeyScriptMost, "key script");
            if (!file.ok()) return inputError("play: " + file.error);
            if (file.longer)
                return inputError("play: cannot read the key script " + quorvan::quotedName(value) + ": longer than " +
                                  std::to_string(quorvan::kKeyScriptMost / (1024 * 1024)) + " MiB");
            script.assign(file.bytes.begin(), file.bytes.end());
            haveScript = true;
        } else if (option == "--keys-text") {
            script = value;
            haveScript = true;
        } else {
            finalShot = value;
        }
    }
    if (!haveScript) return usageError("play", "play: give the keys with --keys or --keys-text");
    const quorvan::ScriptParse parsed = quorvan::parseKeyScript(script);
    if (!parsed.error.empty()) return inputError("play: bad key script: " + parsed.error);
    // Every picture's name is looked at before the program runs.
    std::vector<std::string> pictures;
    if (!finalShot.empty()) pictures.push_back(finalShot);
    for (const auto& event : parsed.events)
        if (const auto* shot = std::get_if<quorvan::SnapshotCommand>(&event)) pictures.push_back(shot->file);
    for (const std::string& picture : pictures)
        if (std::string refused = quorvan::checkOutputName(picture, {".png"}); !refused.empty())
            return inputError("play: " + refused);

    auto files = quorvan::openProgramFiles("plate-tool: play", options);
    if (!files) return kExitBadUsage;
    const char* firstPlate = options.plate.empty() ? nullptr : quorvan::kGivenPlateName;
    quorvan::HeadlessMachine machine(std::move(files), parsed.events);
    machine.setSnapshotWriter(writeSnapshot);
    int status = 0;
    try {
        status = program == "editor" ? quorvan::runPlateEditor(machine, firstPlate)
                                     : quorvan::runPlateViewer(machine, firstPlate);
    } catch (const quorvan::ScriptEnded&) {
        status = kExitScriptEnded;
        const std::string failed =
            finalShot.empty() ? "" : writeSnapshot(finalShot, machine.video, 0, quorvan::kPlateRows);
        if (!failed.empty()) status = inputError(failed);
    }
    for (const std::string& failure : machine.failedSnapshots()) {
        std::fprintf(stderr, "plate-tool: %s\n", failure.c_str());
        status = kExitBadUsage;
    }
    return status;
}

int dump(int argc, char** argv) {
    std::string path;
    quorvan::DumpOptions options;
    bool havePath = false, optionsEnd = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && a == "--json") {
            options.json = true;
        } else if (!optionsEnd && a == "--no-offsets") {
            options.offsets = false;
        } else if (!havePath && (optionsEnd || !a.starts_with("-") || a == "-")) {
            path = a;
            havePath = true;
        } else {
            return usageError("dump", "dump: unexpected argument " + quorvan::quotedName(a));
        }
    }
    if (!havePath) return usageError("dump", "dump: which plate file?");
    const quorvan::InputFile file = quorvan::readInputFile(path, quorvan::kPlateFileMost, "plate file");
    if (!file.ok()) return inputError(file.error);
    // Nothing the editor or the viewer could have written: a plate's buffer holds no more.
    if (file.longer)
        return inputError(quorvan::quotedName(path) + ": not a plate file: longer than the " +
                          std::to_string(quorvan::kPlateFileMost) + " bytes a plate file holds");
    std::string out;
    const auto status = quorvan::dumpPlate(file.bytes, options, out);
    if (status == quorvan::DumpStatus::NotAPlate) return inputError(quorvan::quotedName(path) + ": " + out);
    if (const quorvan::OutputResult printed = quorvan::writeStandardOutput(out); !printed.ok())
        return inputError(printed.error);
    return static_cast<int>(status);
}

// The kind of output a name ends in, in any case: "PNG", "PDF", "SVG", or empty for another.
std::string outputKind(const std::string& out) {
    std::string ending = std::filesystem::path(out).extension().string();
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".png" ? "PNG" : ending == ".pdf" ? "PDF" : ending == ".svg" ? "SVG" : "";
}

int reportNotes(const quorvan::RenderNotes& notes) {
    for (const quorvan::RenderNote& note : notes) std::fprintf(stderr, "plate-tool: %s\n", note.text.c_str());
    return quorvan::renderStatus(notes);
}

// The picture of each plate in the folder `out`, named after the plate file with .png.
std::vector<std::string> picturesInFolder(const std::vector<std::string>& plates, const std::string& out) {
    std::vector<std::string> pictures;
    for (const std::string& plate : plates)
        pictures.push_back(
            (std::filesystem::path(out) / std::filesystem::path(plate).filename()).replace_extension(".png").string());
    return pictures;
}

// The pictures, each in its own program run on its own machine, `jobs` at a time; the notes
// come out in the order of the plates.
quorvan::RenderNotes renderPictures(const std::vector<std::string>& plates, const std::vector<std::string>& pictures,
                                    const quorvan::RenderOptions& options, unsigned jobs) {
    std::vector<quorvan::RenderNotes> notes(plates.size());
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t k = next++; k < plates.size(); k = next++) {
            const std::string& plate = plates[k];
            try {
                notes[k] = quorvan::renderPlate(plate, pictures[k], options);
            } catch (const std::bad_alloc&) {
                notes[k] = {{true, quorvan::quotedName(plate) + ": cannot render: out of memory"}};
            } catch (...) {
                notes[k] = {{true, quorvan::quotedName(plate) + ": cannot render: an unexpected failure"}};
            }
        }
    };
    const size_t workers = std::min<size_t>(jobs, plates.size());
    std::vector<std::thread> threads;
    try {
        for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones there are share the files.
    }
    work();
    for (auto& thread : threads) thread.join();
    quorvan::RenderNotes all;
    for (const auto& plateNotes : notes) all.insert(all.end(), plateNotes.begin(), plateNotes.end());
    return all;
}

int render(int argc, char** argv) {
    std::vector<std::string> plates;
    std::string out;
    quorvan::RenderOptions options;
    quorvan::BookletPages pages = quorvan::BookletPages::Shown;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    bool optionsEnd = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (optionsEnd || !a.starts_with("-") || a == "-") {
            plates.push_back(a);
            continue;
        }
        const char* takes = a == "-o"          ? "the output's name (OUT.png, OUT.pdf or OUT.svg) or a folder"
                            : a == "--as"      ? "viewer or editor"
                            : a == "--page"    ? "a page number, 1 to 5, or all"
                            : a == "--scale"   ? "a whole number of pixels, 1 to 16"
                            : a == "--symbols" ? "a symbol file (USER.SHP)"
                            : a == "-j"        ? "a number of files at a time, 1 to 1024"
                            : a == "--palette" ? "screen or paper"
                                               : nullptr;
        if (takes != nullptr && i + 1 >= argc) return optionError("render", a, takes, nullptr);
        if (a == "--") {
            optionsEnd = true;
        } else if (a == "-o") {
            out = argv[++i];
            if (out.empty()) return optionError("render", a, takes, argv[i]);
        } else if (a == "--as") {
            const std::string as = argv[++i];
            if (as != "viewer" && as != "editor") return optionError("render", a, takes, argv[i]);
            options.asEditor = as == "editor";
        } else if (a == "--page") {
            const std::string page = argv[++i];
            if (page == "all") {
                pages = quorvan::BookletPages::All;
                continue;
            }
            if (page.size() != 1 || page[0] < '1' || page[0] > '5')
                return optionError("render", a, takes, argv[i]);
            options.page = page[0] - '0';
            pages = quorvan::BookletPages::Chosen;
        } else if (a == "--scale") {
            const std::string n = argv[++i];
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), options.scale);
            if (ec != std::errc() || end != n.data() + n.size() || options.scale < 1 || options.scale > 16)
                return optionError("render", a, takes, argv[i]);
        } else if (a == "--symbols") {
            options.userSymbols = argv[++i];
            if (options.userSymbols.empty()) return optionError("render", a, takes, argv[i]);
        } else if (a == "--window") {
            options.shownWindow = true;
        } else if (a == "--palette") {
            if (!quorvan::paletteNamed(argv[++i], options.palette)) return optionError("render", a, takes, argv[i]);
        } else if (a == "-j") {
            const std::string n = argv[++i];
            unsigned value = 0;
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), value);
            if (ec != std::errc() || end != n.data() + n.size() || value < 1 || value > 1024)
                return optionError("render", a, takes, argv[i]);
            jobs = value;
        } else {
            return usageError("render", "render: unexpected argument " + quorvan::quotedName(a));
        }
    }
    if (plates.empty()) return usageError("render", "render: which plate file?");
    if (out.empty()) return usageError("render", "render: give the picture's name with -o");
    std::error_code notAFolder;
    const bool folder = std::filesystem::is_directory(out, notAFolder);
    const std::string kind = folder ? "PNG" : outputKind(out);
    if (!kind.empty() && kind != "PNG" && options.scale != 1)
        return usageError("render", "render: --scale is for PNG pictures, not " + kind);
    if (kind != "PDF" && pages == quorvan::BookletPages::All)
        return usageError("render", "render: --page all is for a PDF (-o OUT.pdf)");
    if (kind == "SVG" && plates.size() > 1) return usageError("render", "render: an SVG picture holds one plate");
    if (!folder) {
        if (std::string refused = quorvan::checkOutputName(out, {".png", ".pdf", ".svg"}); !refused.empty())
            return inputError(refused);
        if (kind == "PNG" && plates.size() > 1)
            return inputError("render: several plate files go into a folder or a PDF, not into " +
                              quorvan::quotedName(out));
    }
    if (kind == "PDF") return reportNotes(quorvan::renderBooklet(plates, out, options, pages));
    if (kind == "SVG") return reportNotes(quorvan::renderSvg(plates[0], out, options));

    const std::vector<std::string> pictures = folder ? picturesInFolder(plates, out) : std::vector<std::string>{out};
    // Two plates whose pictures would take one name would overwrite each other.
    for (size_t k = 0; k < pictures.size(); ++k)
        for (size_t j = 0; j < k; ++j)
            if (pictures[j] == pictures[k])
                return inputError("render: " + quorvan::quotedName(plates[j]) + " and " + quorvan::quotedName(plates[k]) +
                                  " would both be written as " + quorvan::quotedName(pictures[k]));
    return reportNotes(renderPictures(plates, pictures, options, jobs));
}

int thumbnail(int argc, char** argv) {
    int size = 256;
    quorvan::Palette palette = quorvan::Palette::Screen;
    std::vector<std::string> files;
    bool optionsEnd = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (optionsEnd || !a.starts_with("-") || a == "-") {
            files.push_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "-s") {
            constexpr const char* takes = "a size in pixels, 1 to 4096";
            if (i + 1 >= argc) return optionError("thumbnail", a, takes, nullptr);
            const std::string n = argv[++i];
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), size);
            if (ec != std::errc() || end != n.data() + n.size() || size < 1 || size > 4096)
                return optionError("thumbnail", a, takes, n.c_str());
        } else if (a == "--palette") {
            constexpr const char* takes = "screen or paper";
            if (i + 1 >= argc) return optionError("thumbnail", a, takes, nullptr);
            if (!quorvan::paletteNamed(argv[++i], palette)) return optionError("thumbnail", a, takes, argv[i]);
        } else {
            return usageError("thumbnail", "thumbnail: unknown option " + quorvan::quotedName(a));
        }
    }
    if (files.size() != 2) return usageError("thumbnail", "thumbnail: give the plate file and the picture's name");
    // What a thumbnailer answers for a file it cannot picture: 1, and no picture.
    std::string error = quorvan::checkOutputName(files[1], {".png"});
    if (error.empty() && quorvan::writePlateThumbnail(files[0], size, palette, files[1], error)) return 0;
    std::fprintf(stderr, "plate-tool: %s\n", error.c_str());
    return 1;
}

int publish(int argc, char** argv) {
    quorvan::PublishOptions options;
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
    bool havePlates = false, titleGiven = false, optionsEnd = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
            continue;
        }
        const char* takes = optionsEnd            ? nullptr
                            : a == "-o"           ? "the site's folder"
                            : a == "--previous"   ? "the folder of the previous set"
                            : a == "--title"      ? "the set's title"
                            : a == "--effective"  ? "a date, YYYY-MM-DD"
                            : a == "--palette"    ? "screen or paper"
                            : a == "--paper"      ? "5.5x8.5, a5, a4 or letter"
                            : a == "-j"           ? "a number of plates at a time, 1 to 1024"
                                                  : nullptr;
        if (takes != nullptr) {
            if (i + 1 >= argc) return optionError("publish", a, takes, nullptr);
            const std::string value = argv[++i];
            if (a == "-o" || a == "--previous") {
                if (value.empty()) return optionError("publish", a, takes, argv[i]);
                (a == "-o" ? options.site : options.previous) = value;
            } else if (a == "--title") {
                options.title = value;
                titleGiven = true;
            } else if (a == "--effective") {
                if (!quorvan::isCalendarDate(value)) return optionError("publish", a, takes, argv[i]);
                options.effective = value;
            } else if (a == "--palette") {
                quorvan::Palette palette;
                if (!quorvan::paletteNamed(value, palette)) return optionError("publish", a, takes, argv[i]);
                options.palette = palette;
            } else if (a == "--paper") {
                const auto paper = quorvan::paperNamed(value);
                if (!paper) return optionError("publish", a, takes, argv[i]);
                options.paper = *paper;
            } else {
                unsigned jobs = 0;
                const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jobs);
                if (ec != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > 1024)
                    return optionError("publish", a, takes, argv[i]);
                options.jobs = jobs;
            }
        } else if ((optionsEnd || !a.starts_with("-")) && !havePlates) {
            options.plates = a;
            havePlates = true;
        } else {
            return usageError("publish", "publish: unexpected argument " + quorvan::quotedName(a));
        }
    }
    if (!havePlates) return usageError("publish", "publish: which folder of plates?");
    if (options.site.empty()) return usageError("publish", "publish: give the site's folder with -o");
    if (titleGiven && options.title.empty()) return usageError("publish", "publish: --title takes a title, not ''");
    options.webEdition = quorvan::findWebEdition();
    if (options.webEdition.empty())
        std::fprintf(stderr, "plate-tool: publish: the web edition is not installed: the plate pages go without "
                             "\"Open in the viewer\"\n");
    return quorvan::publishSet(options, [](const std::string& line) { std::fprintf(stderr, "plate-tool: %s\n", line.c_str()); });
}

// The most text assemble reads: the dump of a full plate is some 500 KB.
constexpr size_t kPlateTextMost = 4 * 1024 * 1024;

int assemble(int argc, char** argv) {
    std::string textPath, out;
    bool haveText = false, optionsEnd = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && a == "-o") {
            constexpr const char* takes = "the name of the plate file to write";
            if (i + 1 >= argc) return optionError("assemble", a, takes, nullptr);
            out = argv[++i];
            if (out.empty()) return optionError("assemble", a, takes, argv[i]);
        } else if (!haveText && (optionsEnd || !a.starts_with("-") || a == "-")) {
            textPath = a;
            haveText = true;
        } else {
            return usageError("assemble", "assemble: unexpected argument " + quorvan::quotedName(a));
        }
    }
    if (!haveText) return usageError("assemble", "assemble: which text? (a file, or - for standard input)");
    if (!out.empty())
        if (const std::string refused = quorvan::checkOutputName(out, {".kdr"}); !refused.empty())
            return inputError("assemble: " + refused);
    const quorvan::InputFile file = quorvan::readInputFile(textPath, kPlateTextMost, "plate text");
    if (!file.ok()) return inputError("assemble: " + file.error);
    const std::string textName = textPath == "-" ? "standard input" : quorvan::quotedName(textPath);
    if (file.longer)
        return inputError("assemble: " + textName + " is longer than " + std::to_string(kPlateTextMost / (1024 * 1024)) +
                          " MiB: no plate's text is");
    const quorvan::Assembled plate =
        quorvan::assemblePlate(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    if (!plate.ok()) {
        std::fprintf(stderr, "plate-tool: assemble: %s: %s\n", textName.c_str(), plate.error.c_str());
        return 1;
    }
    const std::string bytes(plate.bytes.begin(), plate.bytes.end());
    if (out.empty()) {
        if (isatty(STDOUT_FILENO)) return inputError("assemble: give the plate file's name with -o: a plate is not for a terminal");
        if (const quorvan::OutputResult printed = quorvan::writeStandardOutput(bytes); !printed.ok())
            return inputError(printed.error);
        return 0;
    }
    if (const quorvan::OutputResult written = quorvan::writeOutputFile(out, bytes); !written.ok())
        return inputError("assemble: " + written.error);
    return 0;
}

int diff(int argc, char** argv) {
    std::string usage;
    const int status = quorvan::runPlateDiff(argc, argv, usage);
    return usage.empty() ? status : usageError("diff", usage);
}

int printed(const std::string& text) {
    const quorvan::OutputResult result = quorvan::writeStandardOutput(text);
    return result.ok() ? 0 : inputError(result.error);
}

// Asks for the command's help: --help or -h among its options.
bool asksForHelp(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

int run(int argc, char** argv) {
    if (argc >= 2)
        if (const Command* c = commandNamed(argv[1]))
            return asksForHelp(argc - 2, argv + 2) ? printed(commandHelp(*c)) : c->run(argc - 2, argv + 2);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return printed(toolHelp());
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return printed(std::string("plate-tool (Quorvan) ") + QUORVAN_VERSION + "\n");
    return usageError(nullptr, argc < 2 ? "which command?" : "unknown command " + quorvan::quotedName(argv[1]));
}

} // namespace

// Whatever goes wrong inside, the user gets one line of ours and a status, never a library's
// exception text or an abort.
int main(int argc, char** argv) {
    quorvan::ignoreFileSizeLimitSignal();
    quorvan::removeTemporariesOnInterrupt();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("plate-tool: out of memory\n", stderr);
    } catch (...) {
        std::fputs("plate-tool: stopped by an unexpected failure\n", stderr);
    }
    return kExitBadUsage;
}
