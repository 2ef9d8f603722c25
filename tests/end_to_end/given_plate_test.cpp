// The programs started on a plate file: plate-viewer PLATE, plate-editor PLATE and plate-tool
// play with PLATE. Any name in any folder is shown or loaded; a file that is no plate is
// refused in one line before anything starts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/png_read.h"
#include "support/plate_tool_run.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::PalettePicture;
using test::plateTool;
using test::quoted;
using test::TemporaryDirectory;
using test::ToolRun;

std::string sample(const std::string& name) { return std::string(QUORVAN_SAMPLES_DIR) + "/" + name; }

void copySample(const std::string& name, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(sample(name), to, fs::copy_options::overwrite_existing);
}

bool samePixels(const std::string& a, const std::string& b) {
    PalettePicture pa, pb;
    if (!test::readPalettePng(a, pa) || !test::readPalettePng(b, pb)) {
        ADD_FAILURE() << "cannot read " << a << " or " << b;
        return false;
    }
    return pa.width == pb.width && pa.height == pb.height && pa.indices == pb.indices && pa.palette == pb.palette;
}

// The viewer's picture of a sample, rows 0 to 750, as the viewer's ENTER at its file select
// shows it.
std::string renderedSample(const TemporaryDirectory& dir, const std::string& name) {
    const std::string png = "render-" + name + ".png";
    const ToolRun run = plateTool(dir, "render " + quoted(sample(name)) + " -o " + png);
    EXPECT_EQ(run.status, 0) << run.errors;
    return dir.file(png);
}

// ---------------------------------------------------------------------------------------------
// The viewer

TEST(GivenPlate, TheViewerShowsAPlateOfAnyNameOutsideItsFolderThenEscBringsTheFileSelectOfDir) {
    TemporaryDirectory dir;
    copySample("BRWILS27.KDR", dir.path() / "elsewhere" / "Approach ils rwy 27 (copy).kdr");
    copySample("BRWILS27.KDR", dir.path() / "folder" / "BRWILS27.KDR");
    // ESC from the plate, then ENTER at the file select shows the only plate of DIR (the
    // plate's own folder lists none: its one name is not of the 8.3 form). The same plate
    // twice, so that nothing the viewer carries from plate to plate shows.
    const ToolRun run = plateTool(dir, "play viewer --dir folder 'elsewhere/Approach ils rwy 27 (copy).kdr' "
                                       "--keys-text 'shot first.png Esc Enter shot second.png Esc Esc'");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(samePixels(dir.file("first.png"), renderedSample(dir, "BRWILS27.KDR")));
    EXPECT_TRUE(samePixels(dir.file("second.png"), renderedSample(dir, "BRWILS27.KDR")));
}

TEST(GivenPlate, WithoutDirEscBringsTheFileSelectOfThePlatesFolder) {
    TemporaryDirectory dir;
    copySample("BRWSID.KDR", dir.path() / "plates" / "tovak two departure.kdr");
    copySample("BRWAPT.KDR", dir.path() / "plates" / "BRWAPT.KDR");
    const ToolRun run = plateTool(dir, "play viewer 'plates/tovak two departure.kdr' "
                                       "--keys-text 'shot first.png Esc Enter shot second.png Esc Esc'");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(samePixels(dir.file("first.png"), renderedSample(dir, "BRWSID.KDR")));
    EXPECT_TRUE(samePixels(dir.file("second.png"), renderedSample(dir, "BRWAPT.KDR")));
}

// ---------------------------------------------------------------------------------------------
// The editor

// What the editor shows of a plate it loaded and opens for editing, whether LOAD chose it at the
// file select or the command line named it; ESC then brings the main menu, where SAVE writes
// the plate, byte for byte, into the plate's folder.
TEST(GivenPlate, TheEditorLoadsThePlateAsLoadDoesAndEditsIt) {
    TemporaryDirectory dir;
    copySample("BRWILS27.KDR", dir.path() / "chosen" / "BRWILS27.KDR");
    copySample("BRWILS27.KDR", dir.path() / "named" / "my approach.kdr");
    const ToolRun chosen = plateTool(dir, "play editor --dir chosen --keys-text 'Space F5 Enter snap chosen.png Esc F10'");
    ASSERT_EQ(chosen.status, 0) << chosen.errors;
    const ToolRun named = plateTool(dir, "play editor 'named/my approach.kdr' "
                                         "--keys-text 'snap title.png Space snap named.png Esc F6 \"COPY\" Enter F10'");
    ASSERT_EQ(named.status, 0) << named.errors;
    EXPECT_TRUE(samePixels(dir.file("chosen.png"), dir.file("named.png")));
    EXPECT_EQ(test::readFile(dir.file("named/COPY.KDR")), test::readFile(sample("BRWILS27.KDR")));
    // The title came first: its picture differs from the plate's.
    EXPECT_FALSE(samePixels(dir.file("title.png"), dir.file("named.png")));
}

// ---------------------------------------------------------------------------------------------
// Files that are no plate

struct BadPlateCase {
    const char* what;
    const char* name;    // made in the scratch folder by `make`
    std::string bytes;   // its content, for a regular file
    const char* reason;  // in the one line on standard error
    const char* shown = nullptr; // the name as that line shows it, when it differs
};

const BadPlateCase kBadPlates[] = {
    {"a file that does not exist", "missing.kdr", "", "cannot open it: No such file or directory"},
    {"an empty file", "empty.kdr", "", "not a plate file: 0 bytes, fewer than 6"},
    {"a header with no end byte", "five.kdr", std::string("KDR\0\0", 5), "not a plate file: 5 bytes, fewer than 6"},
    {"a text file", "notes.kdr", "just some notes\n", "not a plate file: it does not begin with \"KDR\""},
    {"one byte too long", "long.kdr", "KDR" + std::string(12004, '\xFF'), "not a plate file: longer than 12,006 bytes"},
    {"a directory", "folder.kdr", "", "it is a directory"},
    {"a named pipe", "pipe.kdr", "", "it is not a regular file"},
    // The line stays one line, and a terminal is sent no escape.
    {"a name with a newline", "missing\nplate.kdr", "", "cannot open it: No such file or directory",
     "'missing\\nplate.kdr'"},
    {"a name with an escape", "\x1b[2J.kdr", "just some notes\n", "not a plate file: it does not begin with \"KDR\"",
     "'\\x1b[2J.kdr'"},
};

void make(const TemporaryDirectory& dir, const BadPlateCase& c) {
    const std::string path = dir.file(c.name);
    const std::string name = c.name;
    if (name.starts_with("missing")) return;
    if (name == "folder.kdr") {
        fs::create_directory(path);
    } else if (name == "pipe.kdr") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
        test::writeFile(path, c.bytes);
    }
}

struct Runner {
    const char* program;
    std::string (*command)(const std::string& plate);
};

std::string viewerCommand(const std::string& plate) { return quoted(QUORVAN_PLATE_VIEWER) + " " + quoted(plate); }
std::string editorCommand(const std::string& plate) {
    return quoted(QUORVAN_PLATE_EDITOR) + " --dir . " + quoted(plate);
}
std::string playCommand(const std::string& plate) {
    return quoted(QUORVAN_PLATE_TOOL) + " play viewer " + quoted(plate) + " --keys-text Esc";
}

const Runner kRunners[] = {
    {"plate-viewer", viewerCommand},
    {"plate-editor", editorCommand},
    {"plate-tool: play", playCommand},
};

TEST(GivenPlate, AFileThatIsNoPlateIsRefusedInOneLineBeforeAnythingOpens) {
    for (const auto& runner : kRunners) {
        for (const auto& c : kBadPlates) {
            SCOPED_TRACE(std::string(runner.program) + ": " + c.what);
            TemporaryDirectory dir;
            make(dir, c);
            const std::string errors = dir.file("stderr.txt"), out = dir.file("stdout.txt");
            // No display at all: a program that tried to open its window would fail otherwise.
            const std::string command = "cd " + quoted(dir.path().string()) +
                                        " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen-none " +
                                        runner.command(c.name) + " >" + quoted(out) + " 2>" + quoted(errors) +
                                        " </dev/null";
            const int raw = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(raw));
            EXPECT_EQ(WEXITSTATUS(raw), 2);
            const std::string shown = c.shown != nullptr ? c.shown : "'" + std::string(c.name) + "'";
            const std::string expected = std::string(runner.program) + ": " + shown + ": " + c.reason + "\n";
            EXPECT_EQ(test::readFile(errors), expected);
            EXPECT_EQ(test::readFile(out), "");
        }
    }
}

// --dir names a folder that cannot be opened: one line, the name quoted as every name is.
TEST(GivenPlate, AFolderThatCannotBeOpenedIsNamedInOneLine) {
    const struct {
        const char* program;
        std::string command;
    } runs[] = {
        {"plate-viewer", quoted(QUORVAN_PLATE_VIEWER) + " --dir "},
        {"plate-editor", quoted(QUORVAN_PLATE_EDITOR) + " --dir "},
        {"plate-tool: play", quoted(QUORVAN_PLATE_TOOL) + " play editor --keys-text F10 --dir "},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.program);
        TemporaryDirectory dir;
        const std::string errors = dir.file("stderr.txt");
        const std::string command = "cd " + quoted(dir.path().string()) +
                                    " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen-none " +
                                    r.command + quoted("no\nsuch\x1b[2J") + " >/dev/null 2>" + quoted(errors) +
                                    " </dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 2);
        EXPECT_EQ(test::readFile(errors),
                  std::string(r.program) + ": cannot open the directory 'no\\nsuch\\x1b[2J'\n");
    }
}

TEST(GivenPlate, AnUnreadableFileIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TemporaryDirectory dir;
    test::writeFile(dir.file("locked.kdr"), test::readFile(sample("BRWAPT.KDR")));
    ASSERT_EQ(chmod(dir.file("locked.kdr").c_str(), 0), 0);
    const ToolRun run = plateTool(dir, "play viewer locked.kdr --keys-text Esc");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "plate-tool: play: 'locked.kdr': cannot open it: Permission denied\n");
}

// The smallest plate and the largest are plates.
TEST(GivenPlate, SixAndTwelveThousandAndSixBytesArePlates) {
    for (const size_t size : {size_t{6}, size_t{12006}}) {
        SCOPED_TRACE(size);
        TemporaryDirectory dir;
        std::string bytes = "KDR" + std::string(2, '\0') + std::string(size - 6, '\xFF') + "\xFF";
        test::writeFile(dir.file("edge case.kdr"), bytes);
        const ToolRun run = plateTool(dir, "play viewer 'edge case.kdr' --keys-text 'Esc Esc'");
        EXPECT_EQ(run.status, 0) << run.errors;
    }
}

} // namespace
} // namespace quorvan
