/*
 * Starts the plate editor as a desktop program: it reads the options, opens the files, hands them
 * to an SDL machine and runs the editor on that until it ends.
 */
#include "document/given_plate.h"
#include "editor/main_loop.h"
#include "graphics/icons.h"
#include "platform/file_size_limit.h"
#include "platform/program_options.h"
#include "platform/sdl/sdl_machine.h"

int main(int argc, char** argv) {
    quorvan::ignoreFileSizeLimitSignal();
    quorvan::ProgramOptions options;
    const int status = quorvan::handleProgramOptions(
        argc, argv, "plate-editor", "Draws instrument-procedure plates and saves them as plate files.",
        "Given PLATE (any name, in any folder), it shows the title, then loads PLATE as LOAD does\n"
        "and opens it for editing, working in PLATE's folder unless --dir names another.",
        options);
    // Zero or more is a final exit status; a negative value means carry on.
    if (status >= 0) return status;
    auto files = quorvan::openProgramFiles("plate-editor", options);
    if (!files) return 2;
    const bool plateGiven = !options.plate.empty();
    quorvan::WindowIcon icon{quorvan::kWindowIconSize, quorvan::drawProgramIcon(quorvan::kWindowIconSize)};
    quorvan::SdlMachine machine(std::move(files), "plate-editor", std::move(icon));
    // The window's title names a plate given by its own name, not the one it is opened under.
    const std::string plateName = quorvan::fileNameOfPlate(options.plate);
    // plateName is passed even when no plate was given; mainEntry uses it only if the first name
    // is not null.
    const int ended =
        quorvan::runPlateEditor(machine, plateGiven ? quorvan::kGivenPlateName : nullptr, plateName.c_str());
    // runPlateEditor returns 0 for QUIT and for a quit request alike, so a window failure needs
    // its own status here.
    return machine.windowFailed() ? 1 : ended;
}
