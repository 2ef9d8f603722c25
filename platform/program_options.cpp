/*
 * Turns the command line into a directory and a plate name, or into an exit status when the
 * program is not to run. Help and version answer only when they are the sole argument; anything
 * else goes through one left-to-right pass that stops at the first refused argument. Refusals and
 * write errors go to standard error.
 */
#include "platform/program_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/quoted_name.h"
#include "platform/version.h"

namespace quorvan {

namespace {

// The reason stands before the quoted argument, as in: unexpected argument '-x'.
int refuse(const char* program, const char* argument, const char* why) {
    std::fprintf(stderr, "%s: %s %s\nUsage: %s [--dir DIR] [PLATE] | --help | --version\n", program, why,
                 quotedName(argument).c_str(), program);
    return 2;
}

// 0 when what was printed reached standard output; else one line says why not, and 2.
int printed(const char* program) {
    // Cleared so that a stale error is not reported; a write that failed before this flush may
    // show in ferror alone, with errno still 0.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::string reason = errno != 0 ? std::strerror(errno) : "a write failed";
    // The message continues a sentence, so "No space left on device" becomes "no space left on
    // device".
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, reason.c_str());
    return 2;
}

} // namespace

int handleProgramOptions(int argc, char** argv, const char* program, const char* summary, const char* plateUse,
                         ProgramOptions& options) {
    options = ProgramOptions{};
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first == "--help") {
        std::printf("Usage: %s [--dir DIR] [PLATE]\n%s\n"
                    "It works on the plate files (*.KDR) and user.shp of the current directory.\n"
                    "%s\n\n"
                    "  --dir DIR  work in DIR instead of the current directory (or PLATE's)\n"
                    "  --help     show this help and exit\n"
                    "  --version  show the version and exit\n"
                    "\n"
                    "Exit status 2 for a refused argument, or a PLATE that cannot be read or is not a\n"
                    "plate file (6 to 12,006 bytes beginning with \"KDR\"); nothing opens then.\n",
                    program, summary, plateUse);
        return printed(program);
    }
    if (argc == 2 && first == "--version") {
        std::printf("%s (Quorvan) %s\n", program, QUORVAN_VERSION);
        return printed(program);
    }
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && a == "--dir") {
            // The next argument is taken whatever it looks like: --dir --help names a directory
            // called --help.
            if (i + 1 >= argc) return refuse(program, argv[i], "a directory must follow");
            if (options.directoryGiven) return refuse(program, argv[i], "given twice:");
            options.directory = argv[++i];
            options.directoryGiven = true;
        } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            // A lone - is too short to count as an option and goes on as a plate name.
            return refuse(program, argv[i], "unexpected argument");
        } else if (options.plate.empty() && !a.empty()) {
            // An empty argument or a second plate fails this test and is refused below.
            options.plate = argv[i];
        } else {
            return refuse(program, argv[i], "unexpected argument");
        }
    }
    return -1;
}

} // namespace quorvan
