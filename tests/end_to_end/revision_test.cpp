// A revision as a chart maker makes one, through the real plate-tool: the plate as text, a
// frequency edited, the plate assembled again, and the change in diff and in git.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/plate_tool_run.h"
#include "support/png_read.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::TemporaryDirectory;

struct Shell {
    int status;
    std::string out;
};

// A command of the shell in `dir`, its standard output kept.
Shell shell(const TemporaryDirectory& dir, const std::string& command) {
    const std::string out = dir.file("out.txt");
    const std::string line = "cd " + quoted(dir.path().string()) + " && (" + command + ") >" + quoted(out) + " 2>&1";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readFile(out)};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::string kTool = quoted(QUORVAN_PLATE_TOOL);

void copySample(const TemporaryDirectory& dir, const char* name, const char* as) {
    fs::copy_file(fs::path(QUORVAN_SAMPLES_DIR) / name, dir.path() / as);
}

TEST(Revision, AFrequencyEditedInTheTextIsOneChangeInDiff) {
    TemporaryDirectory dir;
    copySample(dir, "BRWAPT.KDR", "P.KDR");
    ASSERT_EQ(shell(dir, kTool + " dump P.KDR > p.txt").status, 0);
    ASSERT_EQ(shell(dir, "sed -i 's/GROUND 121.85/GROUND 121.90/' p.txt").status, 0);
    const Shell made = shell(dir, kTool + " assemble p.txt -o P2.KDR");
    ASSERT_EQ(made.status, 0) << made.out;
    const Shell diff = shell(dir, kTool + " diff P.KDR P2.KDR");
    EXPECT_EQ(diff.status, 1) << diff.out;
    int changes = 0;
    for (const std::string& line : linesOf(diff.out))
        if (line[0] == '~' || line[0] == '+' || line[0] == '-') {
            ++changes;
            EXPECT_NE(line.find("\"GROUND 121.85\" -> \"GROUND 121.90\""), std::string::npos) << line;
        }
    EXPECT_EQ(changes, 1) << diff.out;
    // The same text from standard input and through a pipe gives the same plate.
    EXPECT_EQ(shell(dir, kTool + " assemble - < p.txt > P3.KDR && cmp P2.KDR P3.KDR").status, 0);
    EXPECT_EQ(shell(dir, "cat P2.KDR | " + kTool + " dump --json - | " + kTool + " assemble - -o P4.KDR && cmp P2.KDR P4.KDR").status, 0);
}

// git shows a plate's revision as the records that changed, through the attributes the
// package ships and dump --no-offsets as the text conversion.
TEST(Revision, GitDiffShowsTheOneRecordThatChanged) {
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git";
    TemporaryDirectory dir;
    const std::string git = "git -c user.name=Test -c user.email=test@example.org -c init.defaultBranch=main ";
    ASSERT_EQ(shell(dir, git + "init -q .").status, 0);
    fs::copy_file(QUORVAN_GITATTRIBUTES, dir.path() / ".gitattributes");
    ASSERT_EQ(shell(dir, "git config diff.plate.textconv " + quoted(std::string(QUORVAN_PLATE_TOOL) + " dump --no-offsets")).status, 0);
    copySample(dir, "BRWAPT.KDR", "brwapt.kdr"); // any case of the extension
    ASSERT_EQ(shell(dir, git + "add . && " + git + "commit -q -m first").status, 0);
    ASSERT_EQ(shell(dir, kTool + " dump brwapt.kdr | sed 's/GROUND 121.85/GROUND 121.90/' | " + kTool +
                             " assemble - -o brwapt.kdr").status, 0);
    ASSERT_EQ(shell(dir, git + "commit -q -a -m second").status, 0);

    const Shell diff = shell(dir, git + "diff HEAD~1 HEAD");
    ASSERT_EQ(diff.status, 0) << diff.out;
    std::vector<std::string> changed;
    for (const std::string& line : linesOf(diff.out))
        if ((line[0] == '-' || line[0] == '+') && !line.starts_with("---") && !line.starts_with("+++")) changed.push_back(line);
    ASSERT_EQ(changed.size(), 2u) << diff.out;
    EXPECT_EQ(changed[0], "-text x 352 y 48 count 13 page 0 colour 11 \"GROUND 121.85\"");
    EXPECT_EQ(changed[1], "+text x 352 y 48 count 13 page 0 colour 11 \"GROUND 121.90\"");
    const Shell log = shell(dir, git + "log -p --format=%s");
    EXPECT_EQ(log.status, 0);
    EXPECT_NE(log.out.find("+text x 352 y 48 count 13 page 0 colour 11 \"GROUND 121.90\""), std::string::npos) << log.out;
    // An old revision through a pipe, as git show gives it.
    const Shell old = shell(dir, "git show HEAD~1:brwapt.kdr | " + kTool + " diff - brwapt.kdr");
    EXPECT_EQ(old.status, 1) << old.out;
}

// The difftool of the guide, as the guide writes it and runs it (a revision against the work
// tree): its picture of the change goes into a temporary folder, which its last line names,
// not into the work tree.
TEST(Revision, TheGuidesDifftoolWritesItsPictureOutsideTheWorkTree) {
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git";
    std::string recipe;
    for (const std::string& line : linesOf(test::readFile(QUORVAN_GUIDE)))
        if (line.find("git config --global difftool.plate.cmd '") != std::string::npos)
            recipe = line.substr(line.find('\'') + 1, line.rfind('\'') - line.find('\'') - 1);
    ASSERT_NE(recipe, "") << "the guide gives no difftool.plate.cmd";

    TemporaryDirectory dir;
    fs::create_directory(dir.path() / "work");
    fs::create_directory(dir.path() / "tmp");
    const std::string git = "git -c user.name=Test -c user.email=test@example.org -c init.defaultBranch=main ";
    const std::string inWork = "cd work && ";
    ASSERT_EQ(shell(dir, inWork + git + "init -q .").status, 0);
    ASSERT_EQ(shell(dir, inWork + "git config difftool.plate.cmd " + test::quoted(recipe)).status, 0);
    fs::copy_file(fs::path(QUORVAN_SAMPLES_DIR) / "BRWAPT.KDR", dir.path() / "work/BRWAPT.KDR");
    ASSERT_EQ(shell(dir, inWork + git + "add . && " + git + "commit -q -m first").status, 0);
    ASSERT_EQ(shell(dir, inWork + kTool + " dump BRWAPT.KDR | sed 's/GROUND 121.85/GROUND 121.90/' | " + kTool +
                             " assemble - -o BRWAPT.KDR").status, 0);
    ASSERT_EQ(shell(dir, inWork + git + "commit -q -a -m second").status, 0);

    const std::string path = "PATH=" + quoted(fs::path(QUORVAN_PLATE_TOOL).parent_path().string()) + ":\"$PATH\" ";
    const std::string tmp = "TMPDIR=" + quoted(dir.file("tmp")) + " ";
    const Shell run = shell(dir, inWork + path + tmp + git + "difftool -y -t plate HEAD~1 -- BRWAPT.KDR");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(lines.back().starts_with("picture: ")) << run.out;
    const fs::path picture = lines.back().substr(9);
    EXPECT_EQ(picture.parent_path().parent_path(), fs::path(dir.file("tmp"))) << picture;
    EXPECT_EQ(picture.filename(), "BRWAPT.KDR-diff.png");
    test::PalettePicture diff;
    ASSERT_TRUE(test::readPalettePng(picture.string(), diff)) << picture;
    EXPECT_EQ(diff.height, 765) << "the plate and the legend";
    EXPECT_EQ(shell(dir, inWork + "git status --porcelain --untracked-files=all").out, "") << "the work tree is as it was";
}

} // namespace
} // namespace quorvan
