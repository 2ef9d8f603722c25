#include "tools/publish/web_edition.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace quorvan {

namespace fs = std::filesystem;

const std::vector<std::string> kWebEditionFiles = {"index.html", "quorvan.js", "quorvan.wasm"};

std::string findWebEdition() {
    std::error_code failed;
    const fs::path program = fs::read_symlink("/proc/self/exe", failed);
    if (failed) return "";
    const fs::path beside = program.parent_path();
    for (const fs::path& folder : {beside / "web", beside.parent_path() / "share" / "quorvan" / "web"}) {
        bool whole = true;
        for (const std::string& name : kWebEditionFiles) whole = whole && fs::is_regular_file(folder / name, failed);
        if (whole) return folder.string();
    }
    return "";
}

} // namespace quorvan
