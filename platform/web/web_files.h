#pragma once
// The programs' folder in the browser: a folder of Emscripten's file system kept in the
// browser's IndexedDB, or the plates of a published chart set. It has no hard links, so a created file gets its name by a rename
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
    // A chart set's folder (`chartSet`) is the set a site published: the page makes a file for
    // each of its plates, in the index's order, which the folder keeps (the browser's folder
    // lists names in the order they were made), and fetches a plate's bytes from the site when
    // it is opened.
    WebFiles(const std::string& directory, bool chartSet) : DiskFiles(directory), chartSet_(chartSet) {}

    bool openFile(const char* name, uint16_t& handle) override;

protected:
    std::vector<std::string> regularFileNames() override;
    bool hasOwnOrder() const override { return chartSet_; }
    bool giveName(const std::string& temporaryName, const std::string& finalName) override;

private:
    bool chartSet_;
};

} // namespace quorvan
