#pragma once
// What the publish tests share: plate-tool publish run in a test's folder at a fixed moment, the
// samples copied into a folder, the lines of standard error, and every file of a folder.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/plate_tool_run.h"
#include "support/test_state.h"

namespace quorvan::test {

inline const std::string kSamples = QUORVAN_SAMPLES_DIR;
inline const char* const kSampleNames[] = {"BRWAPT.KDR", "BRWILS27.KDR", "BRWSID.KDR"};
inline constexpr const char* kEpoch = "SOURCE_DATE_EPOCH=1801353600 "; // 2027-01-31 00:00 UTC

inline ToolRun publish(const TemporaryDirectory& dir, const std::string& arguments) {
    return runPlateTool(dir, kEpoch, "publish " + arguments);
}

// A folder `name` in `dir` holding the samples.
inline std::string samplesIn(const TemporaryDirectory& dir, const std::string& name) {
    std::filesystem::create_directories(dir.path() / name);
    for (const char* sample : kSampleNames)
        std::filesystem::copy_file(kSamples + "/" + sample, dir.path() / name / sample);
    return dir.file(name);
}

// What the lines of standard error say, the web edition's note left out (it depends on the build).
inline std::vector<std::string> messages(const std::string& errors) {
    std::vector<std::string> lines;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);)
        if (line.find("web edition") == std::string::npos) lines.push_back(line);
    return lines;
}

// Every file of a folder, by its path inside it: its bytes.
inline std::map<std::string, std::string> filesOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[std::filesystem::relative(e.path(), folder).string()] = readFile(e.path().string());
    return files;
}

// What a file is: its bytes, when it was last written, how many names it has.
struct FileState {
    std::string bytes;
    int64_t modified = 0;
    nlink_t links = 0;
    bool operator==(const FileState&) const = default;
};

// Every file below `folder` (links not followed; folders are not files), by its path there.
inline std::map<std::string, FileState> statesOf(const std::filesystem::path& folder) {
    std::map<std::string, FileState> states;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat s {};
        if (::lstat(e.path().c_str(), &s) != 0 || S_ISDIR(s.st_mode)) continue;
        states[std::filesystem::relative(e.path(), folder).string()] = {S_ISREG(s.st_mode) ? readFile(e.path().string()) : "",
                                                                         s.st_mtim.tv_sec * 1000000000LL + s.st_mtim.tv_nsec,
                                                                         s.st_nlink};
    }
    return states;
}

// What changed from `before` to `after` (statesOf), a line a file: "" when nothing did. (The
// files of a site's web edition are links to the build's own, which every publish of every test
// links too: their count of names is not the site's.)
inline std::string changesBetween(const std::map<std::string, FileState>& before, const std::map<std::string, FileState>& after) {
    std::string changes;
    for (const auto& [path, state] : before) {
        const auto now = after.find(path);
        const bool shared = path.starts_with("viewer/") || path.find("/viewer/") != std::string::npos;
        if (now == after.end()) changes += path + ": gone\n";
        else if (now->second.bytes != state.bytes) changes += path + ": other bytes\n";
        else if (now->second.modified != state.modified) changes += path + ": written again\n";
        else if (now->second.links != state.links && !shared)
            changes += path + ": " + std::to_string(now->second.links) + " links, not " + std::to_string(state.links) + "\n";
    }
    for (const auto& [path, state] : after)
        if (!before.count(path)) changes += path + ": new\n";
    return changes;
}

// Every name below `folder`, folders too, by its path there.
inline std::vector<std::string> namesBelow(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The first name in `folder` that begins with `prefix`, or "".
inline std::string nameBeginningWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(folder, error))
        if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path().filename().string();
    return "";
}

} // namespace quorvan::test
