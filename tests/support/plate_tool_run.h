#pragma once
// Running the plate-tool binary, and the other programs a test reads its files with, by the
// shell from a test. The including test target defines QUORVAN_PLATE_TOOL as the binary's path.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_state.h"

namespace quorvan::test {

struct ToolRun {
    int status;
    std::string errors; // what it wrote on standard error
};

// The string in single quotes for the shell.
inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `launcher` plate-tool `arguments` in `dir` by the shell; what it writes on standard
// error is kept, what it writes on standard output is dropped.
inline ToolRun runPlateTool(const TemporaryDirectory& dir, const std::string& launcher, const std::string& arguments,
                            const std::string& input = "") {
    const std::string errors = dir.file("stderr.txt");
    const std::string command = "cd " + quoted(dir.path().string()) + " && " + launcher + quoted(QUORVAN_PLATE_TOOL) +
                                " " + arguments + " 2>" + quoted(errors) + " >/dev/null" + input;
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(errors)};
}

// Runs plate-tool with the arguments, in `dir`.
inline ToolRun plateTool(const TemporaryDirectory& dir, const std::string& arguments) {
    return runPlateTool(dir, "", arguments);
}

// As plateTool, but stopped after `seconds` (and killed 5 seconds later): a run that does not
// end in time gives status 124 or 137. Standard input is empty.
inline ToolRun plateToolWithin(const TemporaryDirectory& dir, const std::string& arguments, int seconds) {
    return runPlateTool(dir, "timeout -k 5 " + std::to_string(seconds) + " ", arguments, " </dev/null");
}

// Whether the shell finds a program of that name.
inline bool haveProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command (a list with && too) in `dir`; what it writes on standard output. Its
// standard error goes to the test's own, where a failure's log shows it.
inline std::string shellOutput(const TemporaryDirectory& dir, const std::string& command, int& status) {
    const std::string out = dir.file("command-output.txt");
    const int raw = std::system(("cd " + quoted(dir.path().string()) + " && { " + command + "; } >" + quoted(out)).c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return readFile(out);
}

} // namespace quorvan::test
