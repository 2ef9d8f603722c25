#pragma once
// A plate file named on a program's command line: any name, in any folder. The program's own
// load reaches it through the DOS file services under a name no folder lists.
#include <memory>
#include <string>

#include "platform/disk_files.h"
#include "platform/program_options.h"

namespace quorvan {

// Not of the 8.3 form ('<' is no name character), so no find lists it and no save makes it.
inline constexpr char kGivenPlateName[] = "<PLATE>";

// Opens the file at `path` in `files` under kGivenPlateName and checks that it is a plate file:
// 6 to 12,006 bytes that begin with "KDR". Returns "" or the reason, as one line.
std::string admitGivenPlate(DiskFiles& files, const std::string& path);

// The folder a program started on `path` works in when no --dir is given: the plate's own.
std::string folderOfPlate(const std::string& path);
// The plate's own name, without its folder, as the window's title names it.
std::string fileNameOfPlate(const std::string& path);

// The folder a program started with `options` works in (DIR, else PLATE's folder, else the
// current one), with PLATE admitted. Null after one line on standard error, beginning with
// `program`, that names the folder or the file and what is wrong with it.
std::unique_ptr<DiskFiles> openProgramFiles(const char* program, const ProgramOptions& options);

} // namespace quorvan
