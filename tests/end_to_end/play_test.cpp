// The real programs driven by plate-tool play: exit status, messages and pictures.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "platform/video_memory.h"
#include "support/png_read.h"
#include "support/plate_tool_run.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

using test::PalettePicture;
using test::TemporaryDirectory;

using test::plateTool;
using test::quoted;
using test::ToolRun;

// Space leaves the title and snap writes the menu before F10 ends the run. The status is asserted
// first, so a failed run stops here with its messages and not at a missing picture.
TEST(PlayEditor, MainMenuShowsAndF10EndsTheProgram) {
    TemporaryDirectory dir;
    const ToolRun run = plateTool(dir, "play editor --keys-text 'Space snap menu.png F10'");
    ASSERT_EQ(run.status, 0) << run.errors;
    PalettePicture menu;
    ASSERT_TRUE(test::readPalettePng(dir.file("menu.png"), menu));
    ASSERT_EQ(menu.width, 640);
    // A snap holds the 480 rows of the shown window; shot and --final-shot write 751 rows, as the
    // tests below check.
    ASSERT_EQ(menu.height, 480);
    // The shown window starts at row 0 after the mode set: picture rows are screen rows.
    EXPECT_EQ(menu.at(160, 80), 7) << "inner frame corner";
    EXPECT_EQ(menu.at(475, 325), 7) << "outer frame corner";
    EXPECT_EQ(menu.at(226, 100), 10) << "title Q";
    EXPECT_EQ(menu.at(236, 143), 14) << "first row's dash";
    EXPECT_EQ(menu.at(0, 0), 0);
    // The default palette of the mode: light grey, light green, yellow.
    ASSERT_GE(menu.palette.size(), 16u);
    // These are the colours behind the indices tested above: 7, 10 and 14. The size check keeps
    // entry 14 in range.
    EXPECT_EQ(menu.palette[7], (std::array<uint8_t, 3>{170, 170, 170}));
    EXPECT_EQ(menu.palette[10], (std::array<uint8_t, 3>{85, 255, 85}));
    EXPECT_EQ(menu.palette[14], (std::array<uint8_t, 3>{255, 255, 85}));
}

TEST(PlayEditor, KeysThatChooseNothingKeepTheMenu) {
    TemporaryDirectory dir;
    // The plain F10 has to find the menu still waiting for the run to end with 0; a script that
    // runs out at a key wait gives 3, as the next test checks.
    const ToolRun run = plateTool(dir, "play editor --keys-text 'Space Esc Enter a Up Shift+F10 Ctrl+F10 F10'");
    EXPECT_EQ(run.status, 0) << run.errors;
}

TEST(PlayEditor, ScriptRunningOutWhileWaitingGivesStatusThreeAndTheFinalPicture) {
    TemporaryDirectory dir;
    // Esc chooses nothing in the menu and no F10 follows, so the editor is still waiting when the
    // script ends.
    const ToolRun run = plateTool(dir, "play editor --keys-text 'Space Esc' --final-shot final.png");
    EXPECT_EQ(run.status, 3) << run.errors;
    PalettePicture shot;
    ASSERT_TRUE(test::readPalettePng(dir.file("final.png"), shot));
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 751);
    // Same frame corner as in the menu's snap: the window starts at row 0, so the position also
    // holds in the taller picture.
    EXPECT_EQ(shot.at(160, 80), 7);
}

TEST(PlayEditor, ScriptFromAFile) {
    TemporaryDirectory dir;
    // The line starting with # is skipped, and line ends separate tokens as spaces do in
    // --keys-text. The tool is given the bare name keys.txt, so relative names must resolve in the
    // temporary directory.
    test::writeFile(dir.file("keys.txt"), "# past the title to the menu, then quit\nSpace\nshot whole.png\nF10\n");
    const ToolRun run = plateTool(dir, "play editor --keys keys.txt");
    EXPECT_EQ(run.status, 0) << run.errors;
    PalettePicture shot;
    ASSERT_TRUE(test::readPalettePng(dir.file("whole.png"), shot));
    EXPECT_EQ(shot.height, 751);
}

TEST(PlayEditor, BadScriptNamesTheTokenAndItsPlace) {
    TemporaryDirectory dir;
    const ToolRun run = plateTool(dir, "play editor --keys-text 'F1 F10 Bogus'");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("'Bogus'"), std::string::npos) << run.errors;
    // Columns count from 1: F1 fills 1 and 2, F10 fills 4 to 6, so Bogus starts at 8.
    EXPECT_NE(run.errors.find("column 8"), std::string::npos) << run.errors;
}

// Key names are read in any case, and Return is Enter: the script in other cases takes the same
// way through the editor (the title, the menu, an approach plate and back, the menu's keys that
// choose nothing, the end) and shows the same pictures.
TEST(PlayEditor, KeyNamesInAnyCaseAreTheSameKeys) {
    TemporaryDirectory dir;
    const ToolRun written = plateTool(dir, "play editor --keys-text 'Space snap a1.png F3 shot a2.png Esc Enter Space F10'");
    ASSERT_EQ(written.status, 0) << written.errors;
    // Only key names change their case; the commands snap and shot stay in lower case.
    const ToolRun other = plateTool(dir, "play editor --keys-text 'SPACE snap b1.png f3 shot b2.png esc Return space f10'");
    ASSERT_EQ(other.status, 0) << other.errors;
    for (const char* pair : {"1", "2"}) {
        SCOPED_TRACE(pair);
        PalettePicture a, b;
        ASSERT_TRUE(test::readPalettePng(dir.file(std::string("a") + pair + ".png"), a));
        ASSERT_TRUE(test::readPalettePng(dir.file(std::string("b") + pair + ".png"), b));
        EXPECT_TRUE(a.indices == b.indices);
    }
}

struct BadArguments {
    const char* rule;
    const char* arguments;
};

TEST(PlayTool, BadArgumentsGiveStatusTwo) {
    // Where a script is given it is the valid F10, so status 2 comes from the program, option or
    // directory that the case names.
    const BadArguments cases[] = {
        {"no command", ""},
        {"unknown command", "frobnicate"},
        {"unknown program", "play painter --keys-text F10"},
        {"no script", "play editor"},
        {"missing script file", "play editor --keys no-such-file"},
        {"unknown option", "play editor --colour red --keys-text F10"},
        {"missing directory", "play editor --dir no-such-dir --keys-text F10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TemporaryDirectory dir;
        EXPECT_EQ(plateTool(dir, c.arguments).status, 2);
    }
}

// The title fades its sky from blue 63 to 9 (of 63) while it only polls the keyboard, then
// waits for its key: a snap before that key shows the sky as it is at the wait.
TEST(PlayEditor, ASnapAtTheTitleShowsItsKeyWaitAfterTheFade) {
    TemporaryDirectory dir;
    const ToolRun run = plateTool(dir, "play editor --keys-text 'snap title.png shot title-rows.png Space F10'");
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* file : {"title.png", "title-rows.png"}) {
        SCOPED_TRACE(file);
        PalettePicture title;
        ASSERT_TRUE(test::readPalettePng(dir.file(file), title));
        // On the 0 to 255 scale 9 of 63 is about 36; a picture taken earlier in the fade would
        // hold a higher blue.
        const std::array<uint8_t, 3> fadedSky{0, 0, scale6to8(9)};
        EXPECT_EQ(title.palette.at(4), fadedSky);
    }
}

TEST(PlayViewer, EscEndsTheViewer) {
    TemporaryDirectory dir;
    // Esc ends the viewer, though the editor's menu ignores it. Status 0 and not 3 tells that the
    // program ended before it waited for a key the script lacks.
    const ToolRun run = plateTool(dir, "play viewer --keys-text 'a Esc'");
    EXPECT_EQ(run.status, 0) << run.errors;
}

struct ProgramOptionCase {
    const char* program; // path of the binary
    const char* arguments;
    int status;
    const char* output; // expected in standard output or standard error
};

TEST(Programs, TakeHelpVersionDirAndOnePlate) {
    // Many failures share status 2, so the expected text tells them apart: after -- a name with a
    // leading dash is taken as a plate and fails only on opening, while a repeated --dir or --help
    // with --version gets the usage text.
    const ProgramOptionCase cases[] = {
        {QUORVAN_PLATE_EDITOR, "--help", 0, "Usage: plate-editor"},
        {QUORVAN_PLATE_EDITOR, "--version", 0, "plate-editor (Quorvan)"},
        {QUORVAN_PLATE_EDITOR, "plate.kdr", 2, "plate-editor: 'plate.kdr': cannot open it"},
        {QUORVAN_PLATE_EDITOR, "a.kdr b.kdr", 2, "unexpected argument 'b.kdr'"},
        {QUORVAN_PLATE_EDITOR, "--colour red", 2, "Usage: plate-editor"},
        {QUORVAN_PLATE_VIEWER, "--dir . --dir .", 2, "Usage: plate-viewer"},
        {QUORVAN_PLATE_VIEWER, "-- -starts-with-a-dash.kdr", 2, "'-starts-with-a-dash.kdr': cannot open it"},
        {QUORVAN_PLATE_EDITOR, "--dir", 2, "Usage: plate-editor"},
        {QUORVAN_PLATE_VIEWER, "--dir no-such-directory", 2, "cannot open the directory"},
        {QUORVAN_PLATE_VIEWER, "--help", 0, "Usage: plate-viewer"},
        {QUORVAN_PLATE_VIEWER, "--version", 0, "plate-viewer (Quorvan)"},
        {QUORVAN_PLATE_VIEWER, "--help --version", 2, "Usage: plate-viewer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
        const char* binary = c.program;
        TemporaryDirectory dir;
        const std::string out = dir.file("out.txt");
        // The arguments stay unquoted so that the shell splits them, as with a.kdr b.kdr. Standard
        // output is redirected first; in the other order, standard error would miss the file.
        const std::string command = quoted(binary) + " " + c.arguments + " >" + quoted(out) + " 2>&1";
        // The result is a wait status, not the exit code, so WEXITSTATUS is read only once
        // WIFEXITED holds.
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
        EXPECT_NE(test::readFile(out).find(c.output), std::string::npos) << test::readFile(out);
    }
}

} // namespace
} // namespace quorvan
