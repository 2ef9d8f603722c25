#include "platform/web/web_files.h"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvan {

namespace {
EM_JS(void, quorvan_file_opened, (const char* name), { Module.quorvanFileOpened(UTF8ToString(name)); });
EM_JS(void, quorvan_folder_listed, (), { Module.quorvanFolderListed(); });
EM_JS(void, quorvan_folder_changed, (const char* name), { Module.quorvanFolderChanged(UTF8ToString(name)); });
// A chart set's plate comes from the site when it is first opened: the program waits for it.
// 1 when the file holds what the site has (or is no plate of the set), 0 when it could not come.
EM_JS(int, quorvan_fetch_set_plate, (const char* name), {
    return Asyncify.handleSleep(function(wakeUp) { Module.quorvanFetchSetPlate(UTF8ToString(name), wakeUp); });
});
} // namespace

bool WebFiles::openFile(const char* name, uint16_t& handle) {
    if (chartSet_ && quorvan_fetch_set_plate(name) == 0) return false;
    if (!DiskFiles::openFile(name, handle)) return false;
    quorvan_file_opened(name);
    return true;
}

std::vector<std::string> WebFiles::regularFileNames() {
    quorvan_folder_listed();
    return DiskFiles::regularFileNames();
}

bool WebFiles::giveName(const std::string& temporaryName, const std::string& finalName) {
    const int dir = directoryFd();
    struct stat st{};
    const bool free = fstatat(dir, finalName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    const bool ok = free && renameat(dir, temporaryName.c_str(), dir, finalName.c_str()) == 0;
    if (!ok) {
        unlinkat(dir, temporaryName.c_str(), 0);
        return false;
    }
    quorvan_folder_changed(finalName.c_str());
    return true;
}

} // namespace quorvan
