// plate-tool given the wrong things on its command line: folders, devices, FIFOs, sockets,
// files without permission, empty and endless files, options without a proper value. Each
// case ends in time with its status and one line of message (an option error adds the
// command's usage line), never an abort, a library's text or a hang.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/plate_bytes.h"
#include "support/plate_tool_run.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::PlateBytes;
using test::TemporaryDirectory;
using test::ToolRun;

// The files a case may name, made in its folder. Big files are sparse: they cost no disk.
void sound(const fs::path& dir) { test::writeFile((dir / "P.KDR").string(), PlateBytes(1).line(10, 300, 600, 300, 2).withEnd()); }
void folder(const fs::path& dir) { fs::create_directory(dir / "plates"); }
void fifo(const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0); }
void socketFile(const fs::path& dir) {
    const std::string path = (dir / "sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}
void empty(const fs::path& dir) { test::writeFile((dir / "E.KDR").string(), ""); }
// "KDR", kind 0, then end bytes to the given length: a sound plate up to 12,006 bytes.
void plateOf(const fs::path& dir, const char* name, size_t length) {
    test::writeFile((dir / name).string(), std::string("KDR\0\0", 5) + std::string(length - 5, '\xFF'));
}
void huge(const fs::path& dir) {
    plateOf(dir, "HUGE.KDR", 6);
    fs::resize_file(dir / "HUGE.KDR", 2ull << 30);
}
void locked(const fs::path& dir) {
    sound(dir);
    fs::permissions(dir / "P.KDR", fs::perms::none);
}
void hugeSymbols(const fs::path& dir) {
    sound(dir);
    test::writeFile((dir / "user.shp").string(), std::string("KDR\x01", 4) + std::string(18, '\xFF'));
    fs::resize_file(dir / "user.shp", 1ull << 30);
}
// A key script of `length` bytes that passes the title and ends the editor.
void keysOf(const fs::path& dir, size_t length) {
    std::string keys = "Space F10";
    keys.resize(length, ' ');
    test::writeFile((dir / "keys").string(), keys);
}

struct BadInput {
    const char* name;
    std::function<void(const fs::path&)> setUp;
    std::string arguments;
    int status;
    std::string message;        // the whole first line of standard error; empty: nothing written
    const char* usage = nullptr; // how the usage line that follows it begins; none for nullptr
    int seconds = 30;            // far more than a run takes, even with sanitizers
    bool asRootSkip = false;     // root reads any file whatever its permissions
};

const char* const kRenderUsage = "Usage: plate-tool render PLATE.KDR...|PLATES_DIR -o OUT.png|DIR";
const char* const kPlayUsage = "Usage: plate-tool play editor|viewer";

const BadInput kCases[] = {
    // Folders.
    {"DumpOfAFolder", folder, "dump plates", 2, "plate-tool: cannot read the plate file 'plates': is a folder"},
    {"RenderOfAFolderWithoutPlates", folder, "render plates -o out.png", 2,
     "plate-tool: render: 'plates' holds no plate file (*.kdr)"},
    {"SymbolFileIsAFolder", [](const fs::path& d) { sound(d), folder(d); }, "render P.KDR --symbols plates -o out.png", 2,
     "plate-tool: cannot read the symbol file 'plates': is a folder"},
    {"KeyScriptIsAFolder", folder, "play editor --keys plates", 2,
     "plate-tool: play: cannot read the key script 'plates': is a folder"},
    {"PathThroughAFile", sound, "dump P.KDR/P.KDR", 2,
     "plate-tool: cannot read the plate file 'P.KDR/P.KDR': a part of the path is not a folder"},
    // Devices that never end, and one that is always empty.
    {"DumpOfDevZero", nullptr, "dump /dev/zero", 2, "plate-tool: cannot read the plate file '/dev/zero': is a device", nullptr, 10},
    {"RenderOfDevZero", nullptr, "render /dev/zero -o out.png", 2,
     "plate-tool: cannot read the plate file '/dev/zero': is a device", nullptr, 10},
    {"SymbolFileDevZero", sound, "render P.KDR --symbols /dev/zero -o out.png", 2,
     "plate-tool: cannot read the symbol file '/dev/zero': is a device", nullptr, 10},
    {"KeyScriptDevZero", nullptr, "play editor --keys /dev/zero", 2,
     "plate-tool: play: cannot read the key script '/dev/zero': is a device", nullptr, 10},
    {"DumpOfDevNull", nullptr, "dump /dev/null", 2, "plate-tool: cannot read the plate file '/dev/null': is a device"},
    // A FIFO is read as a file is; one nobody writes to is an empty input, never a wait.
    {"DumpOfAFifo", fifo, "dump pipe", 2, "plate-tool: 'pipe': not a plate file: shorter than its 5-byte header", nullptr, 10},
    {"RenderOfAFifo", fifo, "render pipe -o out.png", 2,
     "plate-tool: 'pipe': not a plate file: shorter than its 5-byte header", nullptr, 10},
    {"RenderIntoAFifo", [](const fs::path& d) { sound(d), fifo(d); }, "render P.KDR -o pipe", 2,
     "plate-tool: cannot write 'pipe': is a FIFO (named pipe)", nullptr, 10},
    {"DumpOfASocket", socketFile, "dump sock", 2, "plate-tool: cannot read the plate file 'sock': is a socket", nullptr, 10},
    // Missing and unreadable files.
    {"DumpOfAMissingFile", nullptr, "dump NONE.KDR", 2, "plate-tool: cannot read the plate file 'NONE.KDR': no such file"},
    {"MissingSymbolFile", sound, "render P.KDR --symbols user.shp -o out.png", 2,
     "plate-tool: cannot read the symbol file 'user.shp': no such file"},
    {"DumpWithoutPermission", locked, "dump P.KDR", 2, "plate-tool: cannot read the plate file 'P.KDR': permission denied",
     nullptr, 30, true},
    {"RenderWithoutPermission", locked, "render P.KDR -o out.png", 2,
     "plate-tool: cannot read the plate file 'P.KDR': permission denied", nullptr, 30, true},
    // Sizes: empty, the largest plate, one byte more, a file far larger than memory would hold.
    {"DumpOfAnEmptyFile", empty, "dump E.KDR", 2, "plate-tool: 'E.KDR': not a plate file: shorter than its 5-byte header"},
    {"RenderOfAnEmptyFile", empty, "render E.KDR -o out.png", 2,
     "plate-tool: 'E.KDR': not a plate file: shorter than its 5-byte header"},
    {"DumpOfTheLargestPlate", [](const fs::path& d) { plateOf(d, "L.KDR", 12006); }, "dump L.KDR", 0, ""},
    {"DumpOfOneByteMore", [](const fs::path& d) { plateOf(d, "L.KDR", 12007); }, "dump L.KDR", 2,
     "plate-tool: 'L.KDR': not a plate file: longer than the 12006 bytes a plate file holds"},
    {"EditorRenderOfTheLargestPlate", [](const fs::path& d) { plateOf(d, "L.KDR", 12006); }, "render L.KDR -o out.png --as editor", 0, ""},
    {"EditorRenderOfOneByteMore", [](const fs::path& d) { plateOf(d, "L.KDR", 12007); }, "render L.KDR -o out.png --as editor", 2,
     "plate-tool: 'L.KDR': the editor refuses a plate file of more than 12006 bytes (it takes 6 to 12006)"},
    {"DumpOfTwoGigabytes", huge, "dump HUGE.KDR", 2,
     "plate-tool: 'HUGE.KDR': not a plate file: longer than the 12006 bytes a plate file holds", nullptr, 10},
    // The viewer reads the first 12,006 bytes of a longer file, and so does its picture, which
    // is said not to be the whole file's.
    {"ViewerRenderOfTwoGigabytes", huge, "render HUGE.KDR -o out.png", 1,
     "plate-tool: 'HUGE.KDR': longer than the 12006 bytes a plate file holds: drawn from its first 12006", nullptr, 30},
    // The programs read the first 454 bytes of a user.shp and ignore the rest.
    {"SymbolFileOfAGigabyte", hugeSymbols, "render P.KDR --symbols user.shp -o out.png", 0, "", nullptr, 30},
    {"EmptyKeyScript", [](const fs::path& d) { test::writeFile((d / "keys").string(), ""); }, "play editor --keys keys", 3, ""},
    {"KeyScriptOfFourMebibytes", [](const fs::path& d) { keysOf(d, 4u << 20); }, "play editor --keys keys", 0, ""},
    {"KeyScriptOneByteLonger", [](const fs::path& d) { keysOf(d, (4u << 20) + 1); }, "play editor --keys keys", 2,
     "plate-tool: play: cannot read the key script 'keys': longer than 4 MiB"},
    // Options: which one, what it takes, then the usage line.
    {"PageZero", sound, "render P.KDR -o out.png --page 0", 2, "plate-tool: render: --page takes a page number, 1 to 5, or all, not '0'",
     kRenderUsage},
    {"PageNine", sound, "render P.KDR -o out.png --page 9", 2, "plate-tool: render: --page takes a page number, 1 to 5, or all, not '9'",
     kRenderUsage},
    {"JobsZero", sound, "render P.KDR -o out.png -j 0", 2,
     "plate-tool: render: -j takes a number of files at a time, 1 to 1024, not '0'", kRenderUsage},
    {"JobsNegative", sound, "render P.KDR -o out.png -j -1", 2,
     "plate-tool: render: -j takes a number of files at a time, 1 to 1024, not '-1'", kRenderUsage},
    {"AsSomethingElse", sound, "render P.KDR -o out.png --as foo", 2, "plate-tool: render: --as takes viewer or editor, not 'foo'",
     kRenderUsage},
    {"OutputWithoutAValue", sound, "render P.KDR -o", 2,
     "plate-tool: render: -o takes the output's name (OUT.png, OUT.pdf or OUT.svg) or a folder, but none was given", kRenderUsage},
    {"SymbolsWithoutAValue", sound, "render P.KDR -o out.png --symbols", 2,
     "plate-tool: render: --symbols takes a symbol file (USER.SHP), but none was given", kRenderUsage},
    {"KeysWithoutAValue", nullptr, "play editor --keys", 2,
     "plate-tool: play: --keys takes a key script file, but none was given", kPlayUsage},
    {"UnknownPlayOption", nullptr, "play viewer --fast 1", 2, "plate-tool: play: unknown option '--fast'", kPlayUsage},
    {"UnknownProgram", nullptr, "play drawer", 2, "plate-tool: play: unknown program 'drawer' (editor or viewer)", kPlayUsage},
    {"DumpOfTwoFiles", sound, "dump P.KDR P.KDR", 2, "plate-tool: dump: unexpected argument 'P.KDR'",
     "Usage: plate-tool dump PLATE.KDR"},
    {"UnknownCommand", nullptr, "draw P.KDR", 2, "plate-tool: unknown command 'draw'", "Usage: plate-tool "},
    // Every command parses its arguments by the same rules: an option it does not take, a value
    // missing, an option that must be given, one that needs another, a file too many, --.
    {"UnknownDumpOption", sound, "dump P.KDR --zoom", 2, "plate-tool: dump: unknown option '--zoom'",
     "Usage: plate-tool dump PLATE.KDR"},
    {"UnknownAssembleOption", sound, "assemble -x P.KDR", 2, "plate-tool: assemble: unknown option '-x'",
     "Usage: plate-tool assemble TEXT"},
    {"UnknownDiffOption", sound, "diff P.KDR P.KDR --zoom", 2, "plate-tool: diff: unknown option '--zoom'",
     "Usage: plate-tool diff OLD.KDR NEW.KDR"},
    {"UnknownRenderOption", sound, "render P.KDR -o out.png --zoom 2", 2, "plate-tool: render: unknown option '--zoom'",
     kRenderUsage},
    {"UnknownThumbnailOption", sound, "thumbnail --big P.KDR out.png", 2,
     "plate-tool: thumbnail: unknown option '--big'", "Usage: plate-tool thumbnail PLATE OUT.png"},
    {"UnknownPublishOption", folder, "publish plates -o site --fast", 2, "plate-tool: publish: unknown option '--fast'",
     "Usage: plate-tool publish PLATES_DIR -o SITE_DIR"},
    {"KeysTextWithoutAValue", nullptr, "play viewer --keys-text", 2,
     "plate-tool: play: --keys-text takes a key script, but none was given", kPlayUsage},
    {"PlayWithoutKeys", nullptr, "play editor --dir .", 2, "plate-tool: play: give the keys with --keys or --keys-text",
     kPlayUsage},
    {"PlayOfTwoPlates", sound, "play viewer P.KDR P.KDR --keys-text Esc", 2, "plate-tool: play: unexpected argument 'P.KDR'",
     kPlayUsage},
    {"PlayOfAnEmptyPlateName", nullptr, "play viewer '' --keys-text Esc", 2, "plate-tool: play: unexpected argument ''",
     kPlayUsage},
    {"JobsWithoutAValue", sound, "render P.KDR -o out.png -j", 2,
     "plate-tool: render: -j takes a number of files at a time, 1 to 1024, but none was given", kRenderUsage},
    {"AValueThatLooksLikeAnOption", sound, "render P.KDR -o out.png --as --window", 2,
     "plate-tool: render: --as takes viewer or editor, not '--window'", kRenderUsage},
    {"PaletteWithoutAPicture", sound, "diff P.KDR P.KDR --palette paper", 2,
     "plate-tool: diff: --palette needs a picture to write (-o DIFF.png)", "Usage: plate-tool diff OLD.KDR NEW.KDR"},
    {"AnOptionAfterDoubleDashIsAFile", sound, "dump -- --json", 2,
     "plate-tool: cannot read the plate file '--json': no such file"},
    {"PageAllForAnSvgPicture", sound, "render P.KDR -o out.svg --page all", 2,
     "plate-tool: render: --page all is for PNG pictures and a PDF, not SVG", kRenderUsage},
};

void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name << ": plate-tool " << c.arguments; }

class BadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, EndsInTimeWithItsStatusAndOneLine) {
    const BadInput& c = GetParam();
    if (c.asRootSkip && geteuid() == 0) GTEST_SKIP() << "running as root, which reads a file without permission";
    TemporaryDirectory dir;
    if (c.setUp) c.setUp(dir.path());
    if (testing::Test::HasFatalFailure()) return;
    const ToolRun run = test::plateToolWithin(dir, c.arguments, c.seconds);
    EXPECT_NE(run.status, 124) << "still running after " << c.seconds << " s";
    EXPECT_EQ(run.status, c.status) << run.errors;

    const std::vector<std::string> lines = test::linesOf(run.errors);
    EXPECT_TRUE(run.errors.empty() || run.errors.back() == '\n') << run.errors;
    if (c.message.empty()) {
        EXPECT_EQ(run.errors, "");
        if (c.arguments.starts_with("render ")) {
            EXPECT_TRUE(fs::exists(dir.path() / "out.png")) << "no picture";
        }
        return;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.message);
    if (c.usage == nullptr) {
        EXPECT_EQ(lines.size(), 1u) << run.errors;
    } else {
        ASSERT_EQ(lines.size(), 2u) << run.errors;
        EXPECT_TRUE(lines[1].starts_with(c.usage)) << lines[1];
    }
    // A picture is written when its plate is drawn, though it is not sound (status 1).
    if (c.arguments.starts_with("render ")) {
        EXPECT_EQ(fs::exists(dir.path() / "out.png"), c.status == 1);
    }
}

INSTANTIATE_TEST_SUITE_P(PlateTool, BadInputTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvan
