#include "platform/program_options.h"
#include "platform/sdl/sdl_machine.h"
#include "viewer/viewer_loop.h"

int main(int argc, char** argv) {
    const int status = quorvan::handleProgramOptions(
        argc, argv, "plate-viewer", "Shows the plate files of the current directory, read-only.");
    if (status >= 0) return status;
    quorvan::SdlMachine machine(".", "plate-viewer");
    return quorvan::runPlateViewer(machine);
}
