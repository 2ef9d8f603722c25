#include "platform/program_options.h"

#include <cstdio>
#include <string_view>

#include "platform/version.h"

namespace quorvan {

int handleProgramOptions(int argc, char** argv, const char* program, const char* summary, std::string& directory) {
    directory = ".";
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first == "--help") {
        std::printf("Usage: %s [--dir DIR]\n%s\n"
                    "It works on the plate files (*.KDR) and user.shp of the current directory.\n\n"
                    "  --dir DIR  work in DIR instead of the current directory\n"
                    "  --help     show this help and exit\n"
                    "  --version  show the version and exit\n",
                    program, summary);
        return 0;
    }
    if (argc == 2 && first == "--version") {
        std::printf("%s (Quorvan) %s\n", program, QUORVAN_VERSION);
        return 0;
    }
    if (argc == 1) return -1;
    if (argc == 3 && first == "--dir") {
        directory = argv[2];
        return -1;
    }
    std::fprintf(stderr, "%s: unexpected argument '%s'\nUsage: %s [--dir DIR | --help | --version]\n", program,
                 argv[argc == 2 || first != "--dir" ? 1 : argc - 1], program);
    return 2;
}

} // namespace quorvan
