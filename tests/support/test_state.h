#pragma once
// A program state on the scripted back end, in graphics mode, in a fresh temporary directory.
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless_machine.h"
#include "state/state.h"

namespace quorvan::test {

// A directory of its own under the system's temporary directory, removed afterwards.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct TestState {
    TestState();
    TemporaryDirectory dir;
    HeadlessMachine machine;
    std::unique_ptr<State> state;
    State& s() { return *state; }
    uint8_t pixel(int x, int y) const { return loadPixel(machine.video, x, y); }
};

// Two program states whose pictures hold the same random colours: a drawing routine draws into
// `drawn` and the test's own model of it (a walk of every position, say) into `model`, on the
// same inputs.
struct TwoPictures {
    explicit TwoPictures(std::mt19937& random);
    TestState drawn, model;
    // Success when every pixel of the two pictures is the same, else the first that is not.
    testing::AssertionResult samePixels() const;
};

// Writes bytes to a file.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
// The lines of a text (a program's standard error, say), without their newlines; a last line
// without one counts too.
std::vector<std::string> linesOf(const std::string& text);
// How many times `part` stands in `text`, none overlapping.
size_t countOf(const std::string& text, const std::string& part);

} // namespace quorvan::test
