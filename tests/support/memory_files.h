#pragma once
// The DOS file services over a folder kept in memory, for the tests and the fuzz targets: the
// same answers as a folder on disk, without a system call. The folder outlives the services
// over it, so that two programs, one after the other, share it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace quorvan {

struct MemoryFolder {
    struct Entry {
        bool directory = false;
        std::vector<uint8_t> bytes;
    };
    std::map<std::string, Entry> entries;
    // Created files not yet given their name (or discarded).
    int pending = 0;

    void putFile(const std::string& name, std::vector<uint8_t> bytes);
    void putDirectory(const std::string& name);
    void remove(const std::string& name);
    void clear();
    // The file's bytes, or nullptr where there is no normal file of that name.
    const std::vector<uint8_t>* file(const std::string& name) const;
};

class MemoryFiles : public DosFiles {
public:
    explicit MemoryFiles(std::shared_ptr<MemoryFolder> folder = std::make_shared<MemoryFolder>());
    ~MemoryFiles() override;

    MemoryFolder& folder() { return *folder_; }

    bool directoryOpen() const override { return true; }
    bool openFile(const char* name, uint16_t& handle) override;
    bool readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& bytesRead) override;
    bool writeFile(uint16_t handle, const void* data, uint16_t count) override;
    bool closeFile(uint16_t handle) override;
    void discardFile(uint16_t handle) override;
    // Forgets every open file, as a fresh process would start.
    void closeAll();

protected:
    std::vector<std::string> regularFileNames() override;
    bool createNewFile(const std::string& upperName, uint16_t& handle) override;

private:
    struct OpenFile {
        bool open = false;
        bool created = false;
        std::string finalName;
        std::vector<uint8_t> bytes; // a read file's bytes as they were at the open
        size_t position = 0;
    };
    OpenFile* fileFor(uint16_t handle);
    uint16_t keepFile(OpenFile&& f);

    std::shared_ptr<MemoryFolder> folder_;
    std::vector<OpenFile> files_; // handle h is files_[h - kFirstFileHandle]
};

} // namespace quorvan
