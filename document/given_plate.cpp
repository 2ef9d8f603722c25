/*
 * Opens the disk files a program works on and, when the user names a plate file, admits and checks
 * it first. openProgramFiles picks the directory, opens it and passes a given plate to
 * admitGivenPlate. There an empty string means accepted, and other text is the reason for refusal,
 * which goes to stderr before null is returned.
 */
#include "document/given_plate.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "document/plate_buffer.h"
#include "platform/quoted_name.h"

namespace quorvan {

std::string admitGivenPlate(DiskFiles& files, const std::string& path) {
    const std::string openError = files.admitHostFile(kGivenPlateName, path);
    // From here on the file is reached under kGivenPlateName, not its host path.
    if (!openError.empty()) return openError;
    // Read as the load reads: one byte more than a plate can hold tells a file that is too long.
    std::vector<uint8_t> bytes(kPlateBufferSize + 1);
    uint16_t handle = 0, bytesRead = 0;
    if (!files.openFile(kGivenPlateName, handle)) return "cannot open it";
    const bool readOk = files.readFile(handle, bytes.data(), static_cast<uint16_t>(bytes.size()), bytesRead);
    // Closed before either result is tested, so a failed read does not leave the handle open.
    const bool closeOk = files.closeFile(handle);
    if (!readOk || !closeOk) return "cannot read it";
    if (bytesRead > kPlateBufferSize) return "not a plate file: longer than 12,006 bytes";
    if (bytesRead < kHeaderSize + 1)
        return "not a plate file: " + std::to_string(bytesRead) + (bytesRead == 1 ? " byte" : " bytes") +
               ", fewer than 6";
    // Comes after the length check, so the bytes it looks at were really read.
    if (!checkMagic(bytes.data())) return "not a plate file: it does not begin with \"KDR\"";
    return "";
}

std::string folderOfPlate(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // For "/A.KDR" the general case would give an empty string instead of the root.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string fileNameOfPlate(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::unique_ptr<DiskFiles> openProgramFiles(const char* program, const ProgramOptions& options) {
    const bool plateGiven = !options.plate.empty();
    // A directory given explicitly wins over the plate's own folder.
    const std::string directory = plateGiven && !options.directoryGiven ? folderOfPlate(options.plate) : options.directory;
    auto files = std::make_unique<DiskFiles>(directory);
    if (!files->directoryOpen()) {
        std::fprintf(stderr, "%s: cannot open the directory %s\n", program, quotedName(directory).c_str());
        return nullptr;
    }
    if (!plateGiven) return files;
    const std::string reason = admitGivenPlate(*files, options.plate);
    if (reason.empty()) return files;
    std::fprintf(stderr, "%s: %s: %s\n", program, quotedName(options.plate).c_str(), reason.c_str());
    return nullptr;
}

} // namespace quorvan
