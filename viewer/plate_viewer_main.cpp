#include <cstdio>
#include <memory>
#include <string>

#include "document/given_plate.h"
#include "platform/program_options.h"
#include "platform/sdl/sdl_machine.h"
#include "viewer/viewer_loop.h"

int main(int argc, char** argv) {
    quorvan::ProgramOptions options;
    const int status = quorvan::handleProgramOptions(
        argc, argv, "plate-viewer", "Shows the plate files of the current directory, read-only.",
        "Given PLATE (any name, in any folder), it shows PLATE first; ESC then brings the file\n"
        "select of PLATE's folder, or of DIR when --dir is given.",
        options);
    if (status >= 0) return status;
    if (!options.plate.empty() && !options.directoryGiven) options.directory = quorvan::folderOfPlate(options.plate);
    auto files = std::make_unique<quorvan::DiskFiles>(options.directory);
    if (!files->directoryOpen()) {
        std::fprintf(stderr, "plate-viewer: cannot open the directory '%s'\n", options.directory.c_str());
        return 2;
    }
    if (!options.plate.empty()) {
        const std::string reason = quorvan::admitGivenPlate(*files, options.plate);
        if (!reason.empty()) {
            std::fprintf(stderr, "plate-viewer: '%s': %s\n", options.plate.c_str(), reason.c_str());
            return 2;
        }
    }
    quorvan::SdlMachine machine(std::move(files), "plate-viewer");
    return quorvan::runPlateViewer(machine, options.plate.empty() ? nullptr : quorvan::kGivenPlateName);
}
