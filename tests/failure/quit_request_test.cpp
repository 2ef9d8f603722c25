// A quit request (a closed window, SIGINT, SIGTERM) in the middle of every dialog and mode:
// the program ends cleanly and keeps an unsaved plate as the first free UNSAVEDn.KDR; with all
// nine names taken it says so and changes no file.
#include <gtest/gtest.h>

#include "failure_support.h"
#include "support/test_state.h"

namespace quorvan::failure {
namespace {

// The line the cases draw on a new SID/STAR plate: from the first crosshair, (100, 100), three
// pixels right, in colour 1.
const char* const kDrawLine = "Space F1 s Right*3 e ";
Bytes lineOnSidStar() { return plateFile(0, {lineRecord(100, 100, 103, 100, 1)}); }
const Bytes kOldPlate = plateFile(1, {lineRecord(10, 30, 20, 30, 4)});

struct QuitCase {
    const char* where;
    std::string script;          // the quit request comes when the program asks for the next key
    std::map<std::string, Bytes> folder; // files there before the run
    Bytes kept;                  // what UNSAVED1.KDR must hold; empty: no file is made
};

std::vector<QuitCase> quitCases() {
    const std::map<std::string, Bytes> old = {{"OLD.KDR", kOldPlate}};
    const Bytes line = lineOnSidStar();
    return {
        {"TitlePicture", "", {}, {}},
        {"MainMenuOfAnEmptyPlate", "Space", {}, {}},
        {"GraphicsMode", kDrawLine, {}, line},
        {"MainMenu", std::string(kDrawLine) + "Esc", {}, line},
        {"TextModeWithALineOpen", "Space F1 F2 \"AB\"", {}, plateFile(0, {textRecord(4, 21, 0, 1, "AB")})},
        {"TextModeAfterTheLine", std::string(kDrawLine) + "F2", {}, line},
        {"TextModeOnAPage", "Space F1 F5 F2 PgUp \"P\"", {}, plateFile(0, {textRecord(4, 547, 2, 1, "P")})},
        {"SaveDialog", std::string(kDrawLine) + "Esc F6 \"AB\"", {}, line},
        {"DuplicateNameMessage", std::string(kDrawLine) + "Esc F6 \"OLD\" Enter", old, line},
        {"NoDataMessage", "Space F6", {}, {}},
        {"LoadFileSelect", std::string(kDrawLine) + "Esc F5", old, line},
        {"DisplayFileSelect", std::string(kDrawLine) + "Esc F4 Space", old, line},
        {"NoFilesMessage", std::string(kDrawLine) + "Esc F5", {}, line},
        {"ReadErrorMessage", std::string(kDrawLine) + "Esc F5 Enter", {{"SHORT.KDR", {'K', 'D', 'R', 0, 0}}}, line},
        // The drawing was kept when the displayed file replaced it; the displayed file is on disk.
        {"Display", std::string(kDrawLine) + "Esc F4 Enter PgUp", old, line},
        {"DisplayOfAPlateLoadedAndUntouched", "Space F5 Enter Esc F4 Enter PgUp", old, {}},
        {"EditingALoadedPlate", "Space F5 Enter s Right*3 e", old,
         plateFile(1, {lineRecord(10, 30, 20, 30, 4), lineRecord(100, 100, 103, 100, 1)})},
        {"LoadedPlateUntouched", "Space F5 Enter Right", old, {}},
        {"AfterASave", std::string(kDrawLine) + "Esc F6 \"DONE\" Enter", {}, {}},
        {"AllDrawingUndone", std::string(kDrawLine) + "F6", {}, {}},
    };
}

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.where; }

class QuitRequest : public testing::TestWithParam<QuitCase> {};

TEST_P(QuitRequest, EndsCleanlyAndKeepsTheUnsavedPlate) {
    const QuitCase& c = GetParam();
    test::TemporaryDirectory dir;
    for (const auto& [name, bytes] : c.folder) writeWhole(dir.path() / name, bytes);
    ProbeMachine machine(dir.path(), keys(c.script));
    std::map<std::string, Bytes> before;
    std::string errors;
    EXPECT_EQ(runEditor(machine, errors), 0);
    EXPECT_EQ(machine.video.mode, kTextMode) << "the video mode of the start is back";
    EXPECT_EQ(machine.keysRead(), keys(c.script).size()) << "the quit request came at the end of the keys";

    std::map<std::string, Bytes> expected = c.folder;
    if (c.script.find("\"DONE\"") != std::string::npos) expected["DONE.KDR"] = lineOnSidStar();
    if (!c.kept.empty()) expected["UNSAVED1.KDR"] = c.kept;
    EXPECT_EQ(filesIn(dir.path()), expected);
    if (c.kept.empty()) {
        EXPECT_EQ(errors, "");
    } else {
        EXPECT_NE(errors.find("UNSAVED1.KDR"), std::string::npos) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Everywhere, QuitRequest, testing::ValuesIn(quitCases()),
                         [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.where); });

struct TakenCase {
    const char* what;
    std::vector<int> taken; // n of the UNSAVEDn.KDR that exist
    int expected;           // the n the plate is kept as; 0: none is free
};

void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.what; }

class QuitWithNamesTaken : public testing::TestWithParam<TakenCase> {};

TEST_P(QuitWithNamesTaken, UsesTheFirstFreeNameAndChangesNoFile) {
    const TakenCase& c = GetParam();
    test::TemporaryDirectory dir;
    std::map<std::string, Bytes> expected;
    for (int n : c.taken) {
        // Each taken name holds a plate of its own.
        const std::string name = "UNSAVED" + std::to_string(n) + ".KDR";
        expected[name] = plateFile(2, {lineRecord(static_cast<uint16_t>(n), 30, 40, 30, 5)});
        writeWhole(dir.path() / name, expected[name]);
    }
    ProbeMachine machine(dir.path(), keys(std::string(kDrawLine) + "Esc"));
    std::string errors;
    EXPECT_EQ(runEditor(machine, errors), 0);
    if (c.expected != 0) {
        const std::string name = "UNSAVED" + std::to_string(c.expected) + ".KDR";
        expected[name] = lineOnSidStar();
        EXPECT_NE(errors.find(name), std::string::npos) << errors;
    } else {
        EXPECT_NE(errors.find("could not be saved"), std::string::npos) << errors;
    }
    EXPECT_EQ(filesIn(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, QuitWithNamesTaken,
                         testing::Values(TakenCase{"NoneTaken", {}, 1}, TakenCase{"FirstTwoTaken", {1, 2}, 3},
                                         TakenCase{"AGap", {1, 2, 4}, 3}, TakenCase{"AllButTheLast", {1, 2, 3, 4, 5, 6, 7, 8}, 9},
                                         TakenCase{"AllNine", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0}),
                         [](const testing::TestParamInfo<TakenCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace quorvan::failure
