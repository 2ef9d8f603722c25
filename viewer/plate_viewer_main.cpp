#include <cstdio>
#include <string>

#include "platform/program_options.h"
#include "platform/sdl/sdl_machine.h"
#include "viewer/viewer_loop.h"

int main(int argc, char** argv) {
    std::string directory;
    const int status = quorvan::handleProgramOptions(
        argc, argv, "plate-viewer", "Shows the plate files of the current directory, read-only.", directory);
    if (status >= 0) return status;
    quorvan::SdlMachine machine(directory, "plate-viewer");
    if (!machine.dos.directoryOpen()) {
        std::fprintf(stderr, "plate-viewer: cannot open the directory '%s'\n", directory.c_str());
        return 2;
    }
    return quorvan::runPlateViewer(machine);
}
