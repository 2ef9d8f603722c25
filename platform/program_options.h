#pragma once
// The command line of our programs: [--dir DIR] [PLATE], or --help, or --version.
#include <string>

namespace quorvan {

struct ProgramOptions {
    std::string directory = "."; // DIR, or the current directory
    bool directoryGiven = false;
    std::string plate; // PLATE, or empty
};

// Returns -1 when the program is to run with `options`; otherwise the exit status after
// printing help, the version, or a usage line for a refused argument. `plateUse` says in the
// help what the program does with PLATE.
int handleProgramOptions(int argc, char** argv, const char* program, const char* summary, const char* plateUse,
                         ProgramOptions& options);

} // namespace quorvan
