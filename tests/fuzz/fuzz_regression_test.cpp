// Every input the fuzzers found a fault with (regressions/<target>/) and every seed they start
// from (corpus/<target>/), fed to the entry functions the fuzzers call: each must pass every
// check of its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_entries.h"
#include "fuzz_support.h"

namespace quorvan::fuzz {
namespace {

namespace fs = std::filesystem;

using Entry = std::string (*)(const uint8_t*, size_t);

struct Target {
    const char* name;
    const char* directory; // of its corpus and regressions
    Entry entry;
};

// The rows of targets.txt, which the build writes out as the table's entries.
const Target kTargets[] = {
#include "fuzz_targets.inc"
};

// One test per target and folder; the files are listed when the test runs, so that a file
// newly kept there is run without a rebuild.
struct Folder {
    std::string name; // kind and target, for the test's name
    Entry entry;
    fs::path dir;
};

std::vector<Folder> folders() {
    std::vector<Folder> all;
    for (const char* kind : {"regressions", "corpus"})
        for (const Target& t : kTargets)
            all.push_back({std::string(kind) + "_" + t.name, t.entry, fs::path(QUORVAN_FUZZ_DIR) / kind / t.directory});
    return all;
}

class FuzzInputs : public testing::TestWithParam<Folder> {};

void PrintTo(const Folder& f, std::ostream* os) { *os << f.name; }

TEST_P(FuzzInputs, PassEveryCheck) {
    const Folder& f = GetParam();
    if (!fs::is_directory(f.dir)) return; // nothing kept for this target yet
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(f.dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        Bytes data;
        ASSERT_TRUE(readBytes(file, data));
        EXPECT_EQ(f.entry(data.data(), data.size()), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzInputs, testing::ValuesIn(folders()),
                         [](const testing::TestParamInfo<Folder>& info) { return info.param.name; });

// An empty input passes every target.
TEST(FuzzEntries, EmptyInputsPass) {
    for (const Target& t : kTargets) EXPECT_EQ(t.entry(nullptr, 0), "") << t.name;
}

} // namespace
} // namespace quorvan::fuzz
