#pragma once
// The DOS file services over a folder of the host's disk.
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace quorvan {

class DiskFiles : public DosFiles {
public:
    // All names are taken relative to `directory` (the program's current directory). A created
    // file is written under a hidden temporary name (".quorvan-PID-N.tmp", which no 8.3 find
    // lists) until it is complete; those that a killed process left behind, older than this
    // start, are removed here.
    explicit DiskFiles(const std::string& directory = ".");
    ~DiskFiles() override;

    bool directoryOpen() const override { return dirFd_ >= 0; }
    bool openFile(const char* name, uint16_t& handle) override;
    bool readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& bytesRead) override;
    bool writeFile(uint16_t handle, const void* data, uint16_t count) override;
    bool closeFile(uint16_t handle) override;
    void discardFile(uint16_t handle) override;

protected:
    std::vector<std::string> regularFileNames() override;
    bool createNewFile(const std::string& upperName, uint16_t& handle) override;

    // Give the complete, flushed temporary file its name, never replacing a file, and remove
    // the temporary name. linkat refuses an existing name, so even a file made meanwhile is
    // kept; a file system without hard links needs another way.
    virtual bool giveName(const std::string& temporaryName, const std::string& finalName);

    int directoryFd() const { return dirFd_; }

private:
    struct OpenFile {
        int fd = -1;
        bool created = false;
        std::string temporaryName; // for a created file
        std::string finalName;
    };
    OpenFile* fileFor(uint16_t handle);
    uint16_t keepFile(const OpenFile& f);

    int dirFd_ = -1;
    std::vector<OpenFile> files_; // handle h is files_[h - kFirstFileHandle]
    uint32_t temporaryCounter_ = 0;
};

} // namespace quorvan
