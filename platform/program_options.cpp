#include "platform/program_options.h"

#include <cstdio>
#include <cstring>

#include "platform/version.h"

namespace quorvan {

int handleProgramOptions(int argc, char** argv, const char* program, const char* summary) {
    if (argc <= 1) return -1;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: %s\n%s\nIt works on the plate files (*.KDR) and user.shp of the current directory.\n"
                    "  --help     show this help and exit\n  --version  show the version and exit\n",
                    program, summary);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s (Quorvan) %s\n", program, QUORVAN_VERSION);
        return 0;
    }
    std::fprintf(stderr, "%s: unexpected argument '%s'\nUsage: %s [--help | --version]\n", program, argv[1], program);
    return 2;
}

} // namespace quorvan
