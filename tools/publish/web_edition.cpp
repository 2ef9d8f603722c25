/*
 * Locates the built viewer page by its place relative to the running program, then lists what a
 * published set copies from it. The folder found by the first function is the kind of folder the
 * second expects.
 */
#include "tools/publish/web_edition.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorvan {

namespace fs = std::filesystem;

std::string findWebEdition() {
    std::error_code failed;
    const fs::path program = fs::read_symlink("/proc/self/exe", failed);
    if (failed) return "";
    const fs::path beside = program.parent_path();
    // A program at /opt/q/bin/tool tries /opt/q/bin/web first, then /opt/q/share/quorvan/web. A
    // folder lacking one of the four names is passed over whole.
    for (const fs::path& folder : {beside / "web", beside.parent_path() / "share" / "quorvan" / "web"}) {
        bool whole = true;
        for (const char* name : {"index.html", "chart-set.html", "quorvan.js", "quorvan.wasm"})
            whole = whole && fs::is_regular_file(folder / name, failed);
        if (whole) return folder.string();
    }
    return "";
}

std::vector<std::string> webEditionFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code failed;
    for (auto it = fs::recursive_directory_iterator(folder, failed); !failed && it != fs::recursive_directory_iterator();
         it.increment(failed))
        if (it->is_regular_file(failed)) files.push_back(fs::relative(it->path(), folder).string());
    // In a site, the site's worker keeps the viewer's files: a worker of its own would take
    // the viewer's folder from it.
    std::erase(files, "sw.js");
    // Directory iteration has no set order, so sorting keeps the list the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace quorvan
