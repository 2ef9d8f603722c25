// The file-size limit met by the programs themselves: each run here is the real program, with
// SIGXFSZ at its default, so a program that did not ignore it at its start would be killed at
// the first write past the limit. A save past the limit shows " -DISK ERR- ", leaves no file
// behind and keeps the plate; a later save that fits is whole; an UNSAVEDn.KDR kept before a
// plate is replaced says in its one line that it could not be written, and the program goes on.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "failure_support.h"
#include "support/png_read.h"
#include "support/program_run.h"
#include "support/test_state.h"

namespace quorvan::failure {
namespace {

// The editor under plate-tool play in `dir`, with the limit, until the script ends.
test::ProgramRun playEditor(const test::TemporaryDirectory& dir, const std::string& keys, rlim_t limit) {
    test::ProgramStart start;
    start.arguments = {QUORVAN_PLATE_TOOL, "play", "editor", "--keys-text", keys};
    start.directory = dir.path().string();
    start.fileSizeLimit = limit;
    return test::runProgram(start);
}

// Whether the picture the script took of the shown window has `message` in the red box.
testing::AssertionResult redBoxOf(const test::TemporaryDirectory& dir, const std::string& png,
                                  const std::string& message) {
    test::PalettePicture picture;
    if (!test::readPalettePng(dir.file(png), picture)) return testing::AssertionFailure() << "no picture " << png;
    auto video = std::make_unique<VideoMemory>();
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) storePixel(*video, x, y, picture.at(x, y));
    if (redBoxShows(*video, message)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << png << " does not show \"" << message << "\" in the red box";
}

// The names in the folder, hidden ones (temporaries) included.
std::vector<std::string> namesIn(const test::TemporaryDirectory& dir) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : filesIn(dir.path())) names.push_back(name);
    return names;
}

const std::string kRescueFailed = "plate-editor: the unsaved plate could not be saved: writing UNSAVED1.KDR failed\n";

// A thousand lines from the first pen to itself on a new SID/STAR plate: 11,006 bytes as a
// file, far more than the pictures of the screen the script takes.
const std::string kBigPlate = "Space F1 s e*1000 Esc ";

struct LimitCase {
    const char* what;
    rlim_t limit; // bytes a file may hold
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.what; }

class SaveOverLimit : public testing::TestWithParam<LimitCase> {};

// The save fails twice (the plate is still there the second time: no " -NO DATA- "); the
// next plate's rescue of it fails too, in one line; that plate, three lines with one undone,
// fits under the limit and is saved whole.
TEST_P(SaveOverLimit, ShowsDiskErrorLeavesNoFileKeepsThePlateAndAPlateThatFitsIsSavedWhole) {
    test::TemporaryDirectory dir;
    const test::ProgramRun run = playEditor(dir,
                                            kBigPlate + "F6 \"BIG\" Enter snap disk.png Space "
                                                        "F6 \"BIG\" Enter snap again.png Space "
                                                        "F1 s e*3 F6 Esc F6 \"SMALL\" Enter F10",
                                            GetParam().limit);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, kRescueFailed);
    EXPECT_TRUE(redBoxOf(dir, "disk.png", " -DISK ERR- "));
    EXPECT_TRUE(redBoxOf(dir, "again.png", " -DISK ERR- "));
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"SMALL.KDR", "again.png", "disk.png"}));
    // Two line records of 11 bytes between the header and the end byte.
    const Bytes small = readWhole(dir.path() / "SMALL.KDR");
    ASSERT_EQ(small.size(), 5u + 2 * 11 + 1);
    EXPECT_EQ(Bytes(small.begin(), small.begin() + 5), (Bytes{'K', 'D', 'R', 0, 0}));
    EXPECT_EQ(small[5], 0);
    EXPECT_EQ(small[16], 0);
    EXPECT_EQ(small.back(), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Limits, SaveOverLimit,
                         testing::Values(LimitCase{"ThePicturesFitThePlateDoesNot", 4096},
                                         LimitCase{"AllButTheEndByte", 11005}),
                         [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.what); });

struct RescueCase {
    const char* what;
    const char* keys;   // from the main menu on, with the big plate unsaved
    bool noDataAfter;   // the keys end with F6 and the picture of "-NO DATA-"
};

void PrintTo(const RescueCase& c, std::ostream* os) { *os << c.what; }

class RescueOverLimit : public testing::TestWithParam<RescueCase> {};

TEST_P(RescueOverLimit, SaysSoInOneLineLeavesNoFileAndGoesOn) {
    const RescueCase& c = GetParam();
    test::TemporaryDirectory dir;
    const Bytes other = plateFile(1, {lineRecord(10, 30, 20, 30, 4)});
    writeWhole(dir.path() / "OLD.KDR", other);
    const test::ProgramRun run = playEditor(dir, kBigPlate + c.keys, 4096);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, kRescueFailed);
    std::vector<std::string> left = {"OLD.KDR"};
    if (c.noDataAfter) {
        EXPECT_TRUE(redBoxOf(dir, "nodata.png", " -NO DATA-  "));
        left.push_back("nodata.png");
    }
    EXPECT_EQ(namesIn(dir), left);
    EXPECT_EQ(readWhole(dir.path() / "OLD.KDR"), other);
}

INSTANTIATE_TEST_SUITE_P(Moments, RescueOverLimit,
                         testing::Values(RescueCase{"Display", "F4 Enter Esc F6 snap nodata.png Space F10", true},
                                         RescueCase{"NewPlate", "F3 Esc F6 snap nodata.png Space F10", true},
                                         RescueCase{"Load", "F5 Enter Esc F10", false}),
                         [](const testing::TestParamInfo<RescueCase>& info) { return std::string(info.param.what); });

// Each program ignores SIGXFSZ from its first line: even its version, printed past a limit of
// no bytes, fails as a write to a full disk fails, with a line that says so.
struct ProgramCase {
    const char* what;
    const char* program;
    const char* name; // as its messages begin
    const char* option;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.what; }

class ProgramOverLimit : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramOverLimit, IsNotKilledAndSaysTheWriteFailed) {
    const ProgramCase& c = GetParam();
    test::TemporaryDirectory dir;
    test::ProgramStart start;
    start.arguments = {c.program, c.option};
    start.directory = dir.path().string();
    start.fileSizeLimit = 0;
    start.standardOutput = "out.txt";
    const test::ProgramRun run = test::runProgram(start);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, std::string(c.name) + ": cannot write to standard output: file too large\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramOverLimit,
                         testing::Values(ProgramCase{"EditorVersion", QUORVAN_PLATE_EDITOR, "plate-editor", "--version"},
                                         ProgramCase{"EditorHelp", QUORVAN_PLATE_EDITOR, "plate-editor", "--help"},
                                         ProgramCase{"ViewerVersion", QUORVAN_PLATE_VIEWER, "plate-viewer", "--version"},
                                         ProgramCase{"ViewerHelp", QUORVAN_PLATE_VIEWER, "plate-viewer", "--help"},
                                         ProgramCase{"ToolVersion", QUORVAN_PLATE_TOOL, "plate-tool", "--version"},
                                         ProgramCase{"ToolHelp", QUORVAN_PLATE_TOOL, "plate-tool", "--help"}),
                         [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace quorvan::failure
