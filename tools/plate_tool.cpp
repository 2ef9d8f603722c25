// plate-tool: the programs and their files without a window. `play` runs a program on the
// scripted back end from a key script and writes the pictures it asks for.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "editor/main_loop.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/png_snapshot.h"
#include "platform/version.h"
#include "tools/plate_dump.h"
#include "tools/plate_render.h"
#include "tools/render_paper.h"
#include "viewer/viewer_loop.h"

namespace {

constexpr int kExitBadUsage = 2;
constexpr int kExitScriptEnded = 3;

void printUsage(FILE* out) {
    std::fprintf(out,
                 "Usage: plate-tool play editor|viewer [--dir DIR] (--keys SCRIPT-FILE | --keys-text SCRIPT)\n"
                 "                  [--final-shot FILE.png]\n"
                 "       plate-tool dump PLATE.KDR [--json]\n"
                 "       plate-tool render PLATE.KDR... -o OUT.png|DIR|OUT.pdf|OUT.svg [--as viewer|editor]\n"
                 "                  [--page N|all] [--scale N] [--symbols USER.SHP] [--window] [-j N]\n"
                 "       plate-tool --help | --version\n"
                 "\n"
                 "play runs the program headless in DIR (default: the current directory) with the keys of\n"
                 "the script, reading and writing its files there. Exit status: 0 when the program ended by\n"
                 "itself, 3 when the script ran out while it waited for a key, 2 for a bad argument or script.\n"
                 "\n"
                 "dump shows what a plate file holds, record by record (--json: as one JSON document).\n"
                 "Exit status: 0 for a sound plate, 1 for a damaged one (dumped as far as it goes), 2 for a\n"
                 "file that is not a plate.\n"
                 "\n"
                 "render writes the picture the viewer (or the editor's DISPLAY) shows of a plate file, rows\n"
                 "0 to 750 (--window: the shown 640 x 480 window), as an 8-bit palette PNG. --page N shows\n"
                 "text page N of a SID/STAR plate. With several files, -o names a directory. -j N renders N\n"
                 "files at a time (default: the number of cores). --scale N makes each pixel a block of\n"
                 "N x N pixels (1 to 16).\n"
                 "-o OUT.pdf writes one PDF of all the plates, in the order given, on 5.5 x 8.5 in pages: a\n"
                 "page for each plate, and for a SID/STAR plate one for text page 1 and for each other text\n"
                 "page that holds text (--page all: all five; --page N: page N only); each page is named by\n"
                 "its file and page in the PDF's outline and page labels. -o OUT.svg writes the picture of\n"
                 "one plate as an SVG image, its pixels as rectangles.\n"
                 "Exit status 2 when a file is not a plate file; no PDF is written then.\n");
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "plate-tool: %s\n", message.c_str());
    printUsage(stderr);
    return kExitBadUsage;
}

int play(int argc, char** argv) {
    if (argc < 1) return usageError("play: which program? (editor or viewer)");
    const std::string program = argv[0];
    if (program != "editor" && program != "viewer") return usageError("play: unknown program '" + program + "'");
    std::string dir = ".", script, finalShot;
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usageError("play: " + option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--dir") {
            dir = value;
        } else if (option == "--keys") {
            std::ifstream in(value, std::ios::binary);
            if (!in) return usageError("play: cannot read the key script '" + value + "'");
            std::ostringstream text;
            text << in.rdbuf();
            script = text.str();
            haveScript = true;
        } else if (option == "--keys-text") {
            script = value;
            haveScript = true;
        } else if (option == "--final-shot") {
            finalShot = value;
        } else {
            return usageError("play: unknown option '" + option + "'");
        }
    }
    if (!haveScript) return usageError("play: give the keys with --keys or --keys-text");
    const quorvan::ScriptParse parsed = quorvan::parseKeyScript(script);
    if (!parsed.error.empty()) return usageError("bad key script: " + parsed.error);

    quorvan::HeadlessMachine machine(dir, parsed.events);
    if (!machine.dos.directoryOpen()) return usageError("play: cannot open the directory '" + dir + "'");
    int status = 0;
    try {
        status = program == "editor" ? quorvan::runPlateEditor(machine) : quorvan::runPlateViewer(machine);
    } catch (const quorvan::ScriptEnded&) {
        status = kExitScriptEnded;
        if (!finalShot.empty() && !quorvan::writePlatePng(machine.video, finalShot)) {
            std::fprintf(stderr, "plate-tool: cannot write '%s'\n", finalShot.c_str());
            return kExitBadUsage;
        }
    }
    for (const auto& file : machine.failedSnapshots()) {
        std::fprintf(stderr, "plate-tool: cannot write '%s'\n", file.c_str());
        status = kExitBadUsage;
    }
    return status;
}

int dump(int argc, char** argv) {
    std::string path;
    bool json = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json") {
            json = true;
        } else if (path.empty() && !a.starts_with("--")) {
            path = a;
        } else {
            return usageError("dump: unexpected argument '" + a + "'");
        }
    }
    if (path.empty()) return usageError("dump: which plate file?");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "plate-tool: cannot read '%s'\n", path.c_str());
        return kExitBadUsage;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    const auto status = quorvan::dumpPlate(bytes, json, out);
    if (status == quorvan::DumpStatus::NotAPlate) {
        std::fprintf(stderr, "plate-tool: %s: %s\n", path.c_str(), out.c_str());
        return kExitBadUsage;
    }
    std::fputs(out.c_str(), stdout);
    return static_cast<int>(status);
}

// "PDF" or "SVG" for an output of that kind, by its name's ending; empty for PNG.
std::string paperKind(const std::string& out) {
    std::string ending = std::filesystem::path(out).extension().string();
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".pdf" ? "PDF" : ending == ".svg" ? "SVG" : "";
}

int reportFailures(const quorvan::RenderFailures& failures) {
    for (const auto& [file, reason] : failures) {
        if (file.empty()) {
            std::fprintf(stderr, "plate-tool: %s\n", reason.c_str());
        } else {
            std::fprintf(stderr, "plate-tool: %s: %s\n", file.c_str(), reason.c_str());
        }
    }
    return failures.empty() ? 0 : kExitBadUsage;
}

int render(int argc, char** argv) {
    std::vector<std::string> plates;
    std::string out;
    quorvan::RenderOptions options;
    quorvan::BookletPages pages = quorvan::BookletPages::Shown;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "-o" && hasValue) {
            out = argv[++i];
        } else if (a == "--as" && hasValue) {
            const std::string as = argv[++i];
            if (as != "viewer" && as != "editor") return usageError("render: --as takes viewer or editor");
            options.asEditor = as == "editor";
        } else if (a == "--page" && hasValue) {
            const std::string page = argv[++i];
            if (page == "all") {
                pages = quorvan::BookletPages::All;
                continue;
            }
            if (page.size() != 1 || page[0] < '1' || page[0] > '5') return usageError("render: --page takes 1 to 5, or all");
            options.page = page[0] - '0';
            pages = quorvan::BookletPages::Chosen;
        } else if (a == "--scale" && hasValue) {
            const std::string n = argv[++i];
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), options.scale);
            if (ec != std::errc() || end != n.data() + n.size() || options.scale < 1 || options.scale > 16)
                return usageError("render: --scale takes a whole number of pixels, 1 to 16");
        } else if (a == "--symbols" && hasValue) {
            options.userSymbols = argv[++i];
        } else if (a == "--window") {
            options.shownWindow = true;
        } else if (a == "-j" && hasValue) {
            const std::string n = argv[++i];
            unsigned value = 0;
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), value);
            if (ec != std::errc() || end != n.data() + n.size() || value < 1 || value > 1024)
                return usageError("render: -j takes a number of files at a time, 1 to 1024");
            jobs = value;
        } else if (!a.starts_with("-")) {
            plates.push_back(a);
        } else {
            return usageError("render: unexpected argument '" + a + "'");
        }
    }
    if (plates.empty()) return usageError("render: which plate file?");
    if (out.empty()) return usageError("render: give the picture's name with -o");
    const std::string kind = std::filesystem::is_directory(out) ? "" : paperKind(out);
    if (!kind.empty() && options.scale != 1) return usageError("render: --scale is for PNG pictures, not " + kind);
    if (kind != "PDF" && pages == quorvan::BookletPages::All)
        return usageError("render: --page all is for a PDF (-o OUT.pdf)");
    if (kind == "SVG" && plates.size() > 1) return usageError("render: an SVG picture holds one plate");
    if (kind == "PDF") return reportFailures(quorvan::renderBooklet(plates, out, options, pages));
    if (kind == "SVG") return reportFailures(quorvan::renderSvg(plates[0], out, options));
    const bool intoDirectory = plates.size() > 1 || std::filesystem::is_directory(out);

    // Each render runs the program on its own machine in its own scratch directory, so the
    // files can be rendered side by side; the messages come out in the order of the files.
    std::vector<std::string> errors(plates.size());
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t k = next++; k < plates.size(); k = next++) {
            const std::string& plate = plates[k];
            std::string png = out;
            if (intoDirectory)
                png = (std::filesystem::path(out) / std::filesystem::path(plate).filename()).replace_extension(".png").string();
            std::string error;
            try {
                if (!quorvan::renderPlate(plate, png, options, error)) errors[k] = error.empty() ? "cannot render" : error;
            } catch (const std::exception& e) {
                errors[k] = e.what();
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

    int status = 0;
    for (size_t k = 0; k < plates.size(); ++k) {
        if (errors[k].empty()) continue;
        std::fprintf(stderr, "plate-tool: %s: %s\n", plates[k].c_str(), errors[k].c_str());
        status = kExitBadUsage;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "play") == 0) return play(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "dump") == 0) return dump(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return render(argc - 2, argv + 2);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printUsage(stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("plate-tool (Quorvan) %s\n", QUORVAN_VERSION);
        return 0;
    }
    return usageError(argc < 2 ? "which command?" : std::string("unknown command '") + argv[1] + "'");
}
