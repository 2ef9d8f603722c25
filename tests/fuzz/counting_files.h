#pragma once
// The DOS file services over a folder kept in memory, counting the calls that can change what
// the folder holds. Such a folder changes only through them (or the entry that fills it), so
// an entry need not look at every file's bytes again while the counts stand still.
#include <cstdint>
#include <string>

#include "support/memory_files.h"

namespace quorvan::fuzz {

class CountingFiles : public MemoryFiles {
public:
    using MemoryFiles::MemoryFiles;
    uint64_t changes = 0; // every call below
    uint64_t writes = 0;  // of them, those only a program that writes makes: create, write, discard

    bool writeFile(uint16_t handle, const void* data, uint16_t count) override {
        ++changes, ++writes;
        return MemoryFiles::writeFile(handle, data, count);
    }
    bool closeFile(uint16_t handle) override {
        ++changes;
        return MemoryFiles::closeFile(handle);
    }
    void discardFile(uint16_t handle) override {
        ++changes, ++writes;
        MemoryFiles::discardFile(handle);
    }

protected:
    bool createNewFile(const std::string& upperName, uint16_t& handle) override {
        ++changes, ++writes;
        return MemoryFiles::createNewFile(upperName, handle);
    }
};

} // namespace quorvan::fuzz
