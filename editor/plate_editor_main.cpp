#include "editor/main_loop.h"
#include "platform/program_options.h"
#include "platform/sdl/sdl_machine.h"

int main(int argc, char** argv) {
    const int status = quorvan::handleProgramOptions(
        argc, argv, "plate-editor", "Draws instrument-procedure plates and saves them as plate files.");
    if (status >= 0) return status;
    quorvan::SdlMachine machine(".", "plate-editor");
    return quorvan::runPlateEditor(machine);
}
