#include <cstdio>
#include <memory>
#include <string>

#include "document/given_plate.h"
#include "editor/main_loop.h"
#include "platform/program_options.h"
#include "platform/sdl/sdl_machine.h"

int main(int argc, char** argv) {
    quorvan::ProgramOptions options;
    const int status = quorvan::handleProgramOptions(
        argc, argv, "plate-editor", "Draws instrument-procedure plates and saves them as plate files.",
        "Given PLATE (any name, in any folder), it shows the title, then loads PLATE as LOAD does\n"
        "and opens it for editing, working in PLATE's folder unless --dir names another.",
        options);
    if (status >= 0) return status;
    if (!options.plate.empty() && !options.directoryGiven) options.directory = quorvan::folderOfPlate(options.plate);
    auto files = std::make_unique<quorvan::DiskFiles>(options.directory);
    if (!files->directoryOpen()) {
        std::fprintf(stderr, "plate-editor: cannot open the directory '%s'\n", options.directory.c_str());
        return 2;
    }
    if (!options.plate.empty()) {
        const std::string reason = quorvan::admitGivenPlate(*files, options.plate);
        if (!reason.empty()) {
            std::fprintf(stderr, "plate-editor: '%s': %s\n", options.plate.c_str(), reason.c_str());
            return 2;
        }
    }
    quorvan::SdlMachine machine(std::move(files), "plate-editor");
    return quorvan::runPlateEditor(machine, options.plate.empty() ? nullptr : quorvan::kGivenPlateName);
}
