// A save that runs into the file-size limit: " -DISK ERR- ", no file left behind, the plate
// kept in memory and written whole by the next save once there is room. The same limit met by
// the UNSAVEDn.KDR kept before a plate is replaced: standard error says so, the program goes on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include "failure_support.h"
#include "support/test_state.h"

namespace quorvan::failure {
namespace {

// Ten lines from (100, 100) to itself in colour 1: the editor's first pen and crosshair on a
// new SID/STAR plate, the frame's colour.
Bytes tenLines() { return plateFile(0, std::vector<Bytes>(10, lineRecord(100, 100, 100, 100, 1))); }

// Keys 0 to 18: past the title, a new SID/STAR plate, the lines, the main menu, F6 and the
// name BIG. Key 19 answers the message; 20 to 24 save again as BIG; 25 ends the program.
const char* const kScript = "Space F1 s e*10 Esc F6 \"BIG\" Enter Space F6 \"BIG\" Enter F10";
constexpr size_t kMessageKey = 19, kAfterSecondSave = 25;

struct LimitCase {
    const char* what;
    rlim_t limit; // bytes a file may hold
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.what; }

class SaveOverLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(SaveOverLimit, ShowsDiskErrorLeavesNoFileAndKeepsThePlate) {
    const rlim_t limit = GetParam().limit;
    ASSERT_LT(limit, tenLines().size());
    test::TemporaryDirectory dir;
    const std::string failures = inChild([&]() -> std::string {
        // The limit holds in the child only; writing past it fails instead of raising SIGXFSZ.
        signal(SIGXFSZ, SIG_IGN);
        rlimit original{};
        getrlimit(RLIMIT_FSIZE, &original);
        rlimit small = original;
        small.rlim_cur = limit;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) return "setrlimit failed";

        std::string found;
        ProbeMachine machine(dir.path(), keys(kScript));
        machine.before[kMessageKey] = [&] {
            if (!redBoxShows(machine.video, " -DISK ERR- ")) found += "no -DISK ERR- in the red box; ";
            const auto files = filesIn(dir.path());
            for (const auto& [name, bytes] : files) found += "left behind: " + name + "; ";
            setrlimit(RLIMIT_FSIZE, &original);
        };
        machine.before[kAfterSecondSave] = [&] {
            const auto files = filesIn(dir.path());
            if (files.size() != 1 || !files.count("BIG.KDR")) found += "the second save did not make BIG.KDR alone; ";
            else if (files.at("BIG.KDR") != tenLines()) found += "BIG.KDR does not hold the whole plate; ";
        };
        std::string errors;
        if (runEditor(machine, errors) != 0) found += "exit status not 0; ";
        if (machine.keysRead() != kAfterSecondSave + 1) found += "the keys were not all read; ";
        return found;
    });
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(Limits, SaveOverLimit,
                         testing::Values(LimitCase{"NothingFits", 0}, LimitCase{"HeaderOnly", 5},
                                         LimitCase{"AllButTheEndByte", 115}),
                         [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.what); });

// Ten lines (116 bytes as a file) drawn, back in the main menu: keys 0 to 13.
const char* const kTenLinesToMenu = "Space F1 s e*10 Esc ";
constexpr size_t kKeysToMenu = 14;

struct RescueCase {
    const char* what;
    const char* keys;    // from the main menu on
    size_t rescueKey;    // the key after which the plate is kept, counted from the main menu
    bool noDataAfter;    // the keys end with F6, a key for "-NO DATA-", F10
};

void PrintTo(const RescueCase& c, std::ostream* os) { *os << c.what; }

class RescueOverLimit : public testing::TestWithParam<RescueCase> {};

TEST_P(RescueOverLimit, SaysSoOnStandardErrorLeavesNoFileAndGoesOn) {
    const RescueCase& c = GetParam();
    test::TemporaryDirectory dir;
    const Bytes other = plateFile(1, {lineRecord(10, 30, 20, 30, 4)});
    writeWhole(dir.path() / "OLD.KDR", other);
    const std::string script = std::string(kTenLinesToMenu) + c.keys;
    const size_t rescueKey = kKeysToMenu + c.rescueKey;
    const std::string failures = inChild([&]() -> std::string {
        signal(SIGXFSZ, SIG_IGN);
        rlimit normal{};
        getrlimit(RLIMIT_FSIZE, &normal);
        // Room for the message on standard error (a file here), not for the plate.
        rlimit small = normal;
        small.rlim_cur = 100;

        std::string found;
        ProbeMachine machine(dir.path(), keys(script));
        machine.before[rescueKey] = [&] {
            if (setrlimit(RLIMIT_FSIZE, &small) != 0) found += "setrlimit failed; ";
        };
        machine.before[rescueKey + 1] = [&] {
            setrlimit(RLIMIT_FSIZE, &normal);
            const auto files = filesIn(dir.path());
            if (files.size() != 1 || !files.count("OLD.KDR")) found += "a file was left behind; ";
        };
        const size_t count = keys(script).size();
        if (c.noDataAfter) {
            machine.before[count - 2] = [&] {
                if (!redBoxShows(machine.video, " -NO DATA-  ")) found += "no -NO DATA- after the rescue; ";
            };
        }
        std::string errors;
        if (runEditor(machine, errors) != 0) found += "exit status not 0; ";
        if (machine.keysRead() != count) found += "the keys were not all read; ";
        if (errors != "plate-editor: the unsaved plate could not be saved: writing UNSAVED1.KDR failed\n")
            found += "standard error: " + errors + "; ";
        const auto files = filesIn(dir.path());
        if (files.size() != 1 || files.at("OLD.KDR") != other) found += "the folder changed; ";
        return found;
    });
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(Moments, RescueOverLimit,
                         testing::Values(RescueCase{"Display", "F4 Enter Esc F6 Space F10", 1, true},
                                         RescueCase{"NewPlate", "F3 Esc F6 Space F10", 0, true},
                                         RescueCase{"Load", "F5 Enter Esc F10", 1, false}),
                         [](const testing::TestParamInfo<RescueCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace quorvan::failure
