// A plate file that vanishes or stops being a readable plate file between the file select and
// the read: " -READ ERR- ", and the plate in memory is kept.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "failure_support.h"
#include "support/test_state.h"

namespace quorvan::failure {
namespace {

namespace fs = std::filesystem;

// The plate drawn before the load: a line from (100, 100) three pixels right, colour 1.
Bytes drawnPlate() { return plateFile(0, {lineRecord(100, 100, 103, 100, 1)}); }
Bytes filePlate() { return plateFile(1, {lineRecord(10, 30, 20, 30, 4)}); }

struct Sabotage {
    const char* what;
    void (*apply)(const fs::path& file);
    bool needsNonRoot;
};

const Sabotage kSabotages[] = {
    {"Vanishes", [](const fs::path& f) { fs::remove(f); }, false},
    {"BecomesADirectory", [](const fs::path& f) { fs::remove(f), fs::create_directory(f); }, false},
    {"BecomesASymbolicLink",
     [](const fs::path& f) {
         writeWhole(f.parent_path() / "elsewhere", plateFile(2, {}));
         fs::remove(f);
         fs::create_symlink("elsewhere", f);
     },
     false},
    {"IsCutToItsHeader", [](const fs::path& f) { fs::resize_file(f, 5); }, false},
    {"GrowsPastTheBuffer", [](const fs::path& f) { fs::resize_file(f, 12007); }, false},
    {"LosesReadPermission", [](const fs::path& f) { fs::permissions(f, fs::perms::none); }, true},
};

struct VanishCase {
    Sabotage sabotage;
    const char* menuKey; // F5 LOAD, F4 DISPLAY
};

void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.menuKey << " " << c.sabotage.what; }

class FileGoneAtTheRead : public testing::TestWithParam<VanishCase> {};

// Keys: 0 past the title, 1 F1, 2 to 6 the line, 7 the main menu, 8 the menu row, 9 ENTER at
// the file select (the file is spoiled first), 10 answers the message, 11 to 16 save as
// KEPT, 17 F10.
TEST_P(FileGoneAtTheRead, ShowsReadErrorAndKeepsThePlate) {
    const VanishCase& c = GetParam();
    if (c.sabotage.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "root reads any file";
    test::TemporaryDirectory dir;
    const fs::path file = dir.path() / "GONE.KDR";
    writeWhole(file, filePlate());
    ProbeMachine machine(dir.path(), keys(std::string("Space F1 s Right*3 e Esc ") + c.menuKey +
                                          " Enter Space F6 \"KEPT\" Enter F10"));
    machine.before[9] = [&] { c.sabotage.apply(file); };
    bool messageShown = false;
    machine.before[10] = [&] { messageShown = redBoxShows(machine.video, " -READ ERR- "); };
    std::map<std::string, Bytes> afterSave;
    machine.before[17] = [&] { afterSave = filesIn(dir.path()); };
    std::string errors;
    EXPECT_EQ(runEditor(machine, errors), 0);
    EXPECT_TRUE(messageShown);
    EXPECT_EQ(machine.keysRead(), 18u);
    ASSERT_TRUE(afterSave.count("KEPT.KDR"));
    EXPECT_EQ(afterSave.at("KEPT.KDR"), drawnPlate());
    EXPECT_EQ(afterSave.count("UNSAVED1.KDR"), 0u) << "a file that does not replace the plate keeps nothing";
    EXPECT_EQ(errors, "");
    std::error_code ignored; // a directory left by a sabotage is removed with the folder
    fs::permissions(file, fs::perms::owner_all, ignored);
}

std::vector<VanishCase> vanishCases() {
    std::vector<VanishCase> cases;
    for (const char* key : {"F5", "F4"})
        for (const Sabotage& s : kSabotages) cases.push_back({s, key});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sabotages, FileGoneAtTheRead, testing::ValuesIn(vanishCases()),
                         [](const testing::TestParamInfo<VanishCase>& info) {
                             return std::string(info.param.menuKey[1] == '5' ? "Load" : "Display") +
                                    info.param.sabotage.what;
                         });

} // namespace
} // namespace quorvan::failure
