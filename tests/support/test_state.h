#pragma once
// A program state on the scripted back end, in graphics mode, in a fresh temporary directory.
#include <filesystem>
#include <memory>
#include <string>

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

// Writes bytes to a file.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

} // namespace quorvan::test
