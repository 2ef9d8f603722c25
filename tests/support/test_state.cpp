/*
 * Gives tests a scratch directory, a program state built on it, a pair of states with equal random
 * pictures to compare, and small helpers for files and text.
 */
#include "support/test_state.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace quorvan::test {

TemporaryDirectory::TemporaryDirectory() {
    // mkdtemp overwrites the six X's in place, so the pattern is a writable string and afterwards
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvan-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Members are built in declared order, directory, machine, state, as each needs the one before;
// destruction runs backwards, so the directory goes last.
TestState::TestState() : machine(dir.path().string()), state(std::make_unique<State>(machine)) {
    machine.setVideoMode(kGraphicsMode);
}

TwoPictures::TwoPictures(std::mt19937& random) {
    std::uniform_int_distribution<int> colour(0, 15);
    for (auto& p : drawn.machine.video.pixels) p = static_cast<uint8_t>(colour(random));
    model.machine.video.pixels = drawn.machine.video.pixels;
}

testing::AssertionResult TwoPictures::samePixels() const {
    const auto& a = drawn.machine.video.pixels;
    const auto& b = model.machine.video.pixels;
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return testing::AssertionSuccess();
    // Pixels lie row by row: index kScreenWidth + 3 is reported as (3, 1).
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return testing::AssertionFailure() << "first difference at (" << i % kScreenWidth << ", " << i / kScreenWidth
                                               << "): " << int(a[i]) << " against " << int(b[i]);
    return testing::AssertionSuccess();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes after the whole match, so "aaa" holds "aa" once; `part` must not be
    // empty, or it would never advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // "a\n\nb" gives "a", "", "b", while "a\n" gives only "a".
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

} // namespace quorvan::test
