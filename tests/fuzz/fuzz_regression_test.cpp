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
    const char* directory;
    Entry entry;
};

const Target kTargets[] = {
    {"plate_file", runPlateFile},
    {"user_symbols", runUserSymbols},
    {"editing_session", runEditingSession},
#ifdef QUORVAN_FUZZ_TITLE
    {"title_decoder", runTitleDecoder},
#endif
};

struct Input {
    std::string name; // for the test's name: kind, target, file
    Entry entry;
    fs::path file;
};

std::string testName(const std::string& s) {
    std::string out;
    for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

std::vector<Input> inputs() {
    std::vector<Input> all;
    for (const char* kind : {"regressions", "corpus"}) {
        for (const Target& t : kTargets) {
            const fs::path dir = fs::path(QUORVAN_FUZZ_DIR) / kind / t.directory;
            if (!fs::is_directory(dir)) continue;
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(dir))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files)
                all.push_back({testName(std::string(kind) + "_" + t.directory + "_" + f.filename().string()), t.entry, f});
        }
    }
    return all;
}

class FuzzInput : public testing::TestWithParam<Input> {};

TEST_P(FuzzInput, PassesEveryCheck) {
    Bytes data;
    ASSERT_TRUE(readBytes(GetParam().file, data)) << GetParam().file;
    const std::string failures = GetParam().entry(data.data(), data.size());
    EXPECT_EQ(failures, "") << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzInput, testing::ValuesIn(inputs()),
                         [](const testing::TestParamInfo<Input>& info) { return info.param.name; });

// An empty input passes every target.
TEST(FuzzEntries, EmptyInputsPass) {
    for (const Target& t : kTargets) EXPECT_EQ(t.entry(nullptr, 0), "") << t.directory;
}

} // namespace
} // namespace quorvan::fuzz
