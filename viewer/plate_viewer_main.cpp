/*
 * Starts the plate viewer: options first, then the files, then the window, and last the viewer
 * loop, which runs until the user leaves. The exit status is 2 if the files cannot be opened and 1
 * if the window failed.
 */
#include "document/given_plate.h"
#include "graphics/icons.h"
#include "platform/file_size_limit.h"
#include "platform/program_options.h"
#include "platform/sdl/sdl_machine.h"
#include "viewer/viewer_loop.h"

int main(int argc, char** argv) {
    quorvan::ignoreFileSizeLimitSignal();
    quorvan::ProgramOptions options;
    const int status = quorvan::handleProgramOptions(
        argc, argv, "plate-viewer", "Shows the plate files of the current directory, read-only.",
        "Given PLATE (any name, in any folder), it shows PLATE first; ESC then brings the file\n"
        "select of PLATE's folder, or of DIR when --dir is given.",
        options);
    // Zero or more is a finished exit status; a negative one means carry on.
    if (status >= 0) return status;
    auto files = quorvan::openProgramFiles("plate-viewer", options);
    if (!files) return 2;
    const bool plateGiven = !options.plate.empty();
    quorvan::WindowIcon icon{quorvan::kWindowIconSize, quorvan::drawProgramIcon(quorvan::kWindowIconSize)};
    quorvan::SdlMachine machine(std::move(files), "plate-viewer", std::move(icon));
    // The window's title names a plate given by its own name, not the one it is opened under.
    const std::string plateName = quorvan::fileNameOfPlate(options.plate);
    // Without a plate the null name makes the loop open with the file select, and plateName goes
    // unused.
    const int ended =
        quorvan::runPlateViewer(machine, plateGiven ? quorvan::kGivenPlateName : nullptr, plateName.c_str());
    return machine.windowFailed() ? 1 : ended;
}
