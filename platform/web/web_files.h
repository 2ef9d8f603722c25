#pragma once
// The programs' folder in the browser: a folder of Emscripten's file system kept in the
// browser's IndexedDB. It has no hard links, so a created file gets its name by a rename
// after a check that the name is free; the page runs one thread, so nothing can take the name
// in between. The page is told of every file opened, every listing (a file select starting)
// and every file saved: it keeps the folder, names the plate shown in its address and can say
// why a program ended.
#include <string>
#include <vector>

#include "platform/disk_files.h"

namespace quorvan {

class WebFiles : public DiskFiles {
public:
    explicit WebFiles(const std::string& directory) : DiskFiles(directory) {}

    bool openFile(const char* name, uint16_t& handle) override;

protected:
    std::vector<std::string> regularFileNames() override;
    bool giveName(const std::string& temporaryName, const std::string& finalName) override;
};

} // namespace quorvan
