#pragma once
// Running one of our programs from a test as a user's shell would, without a shell between:
// any bytes in its arguments, a file-size limit of its own, standard output where the case
// wants it, standard error kept, and a test's hand on it while it runs (to send it a signal).
// The signals it meets are the defaults, whatever the test process itself does with them.
#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorvan::test {

struct ProgramStart {
    std::vector<std::string> arguments; // the program's path first
    std::string directory = ".";        // where it runs
    rlim_t fileSizeLimit = RLIM_INFINITY;
    std::string standardOutput = "/dev/null"; // a file to open for it; empty: kept in `out`
    std::vector<std::pair<std::string, std::string>> environment; // added to the test's own
    int seconds = 120; // killed after this long
    // Called about every millisecond while the program runs, until it returns true.
    std::function<bool(pid_t)> whileRunning;
};

struct ProgramRun {
    bool exited = false; // ended by itself, with `status`
    int status = -1;
    int signal = 0;      // the signal that ended it, when it did not end by itself
    bool timedOut = false;
    std::string out, errors;
};

ProgramRun runProgram(const ProgramStart& start);

} // namespace quorvan::test
