#include <cstdio>
#include <string>

#include "editor/main_loop.h"
#include "platform/program_options.h"
#include "platform/sdl/sdl_machine.h"

int main(int argc, char** argv) {
    std::string directory;
    const int status = quorvan::handleProgramOptions(
        argc, argv, "plate-editor", "Draws instrument-procedure plates and saves them as plate files.", directory);
    if (status >= 0) return status;
    quorvan::SdlMachine machine(directory, "plate-editor");
    if (!machine.dos.directoryOpen()) {
        std::fprintf(stderr, "plate-editor: cannot open the directory '%s'\n", directory.c_str());
        return 2;
    }
    return quorvan::runPlateEditor(machine);
}
