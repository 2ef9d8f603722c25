#pragma once
// The command line of our programs: no arguments but --help, --version and --dir DIR.
#include <string>

namespace quorvan {

// Returns -1 when the program is to run, in `directory` (the current one unless --dir names
// another); otherwise the exit status after printing help, the version, or a usage line for a
// refused argument.
int handleProgramOptions(int argc, char** argv, const char* program, const char* summary, std::string& directory);

} // namespace quorvan
