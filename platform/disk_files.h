#pragma once
// The DOS file services over a folder of the host's disk.
#include <sys/types.h>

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

    // A file the user named on the command line, of any name and in any folder, opened
    // read-only now and reached by openFile under `dosName` afterwards. `dosName` should not
    // have the 8.3 form, so that no find lists it and no create makes it: the folder's rules
    // stay as they are. Returns "" or, as a phrase, why the file cannot be had.
    std::string admitHostFile(const char* dosName, const std::string& path);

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
        bool admitted = false; // reads the admitted file from `position` on
        off_t position = 0;
        std::string temporaryName; // for a created file
        std::string finalName;
    };
    OpenFile* fileFor(uint16_t handle);
    uint16_t keepFile(const OpenFile& f);

    int dirFd_ = -1;
    int admittedFd_ = -1;
    std::string admittedName_;
    std::vector<OpenFile> files_; // handle h is files_[h - kFirstFileHandle]
    uint32_t temporaryCounter_ = 0;
};

} // namespace quorvan
