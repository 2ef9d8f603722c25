#pragma once
// A program state on the scripted back end, in graphics mode, in a fresh temporary directory.
#include <filesystem>
#include <memory>
#include <random>
#include <string>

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

// Two program states whose pictures hold the same random colours: a fast drawing routine draws
// into `fast` and the plain routine it is held to into `plain`, on the same inputs.
struct TwoPictures {
    explicit TwoPictures(std::mt19937& random);
    TestState fast, plain;
    // Success when every pixel of the two pictures is the same, else the first that is not.
    testing::AssertionResult samePixels() const;
};

// Every cell of `from` into `to` byte for byte, the padding between cells too, so that
// sameCells can compare the two states' bytes after the same routines ran on both.
void copyCellBytes(State& to, const State& from);
// Success when every cell of the two states holds the same bytes, else the first group that
// does not.
testing::AssertionResult sameCells(const State& a, const State& b);

// A picture copied over a blank screen against the one drawn there: 40 rounds, each from two
// states of the same bytes whose pen, line end, line style, dot phase and colour are set alike
// at random, `draw` on one and `copy` on the other. Success when every pixel and every cell
// comes out the same.
testing::AssertionResult copiedAsDrawn(uint32_t seed, void (*draw)(State&), void (*copy)(State&));

// Writes bytes to a file.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

} // namespace quorvan::test
