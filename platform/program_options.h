#pragma once
// The command line of our programs: they take no arguments, only --help and --version.
namespace quorvan {

// Returns -1 when the program is to run; otherwise the exit status after printing help,
// the version, or a usage line for a refused argument.
int handleProgramOptions(int argc, char** argv, const char* program, const char* summary);

} // namespace quorvan
