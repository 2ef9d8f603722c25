#pragma once
// The folder a render's program run works in: the plate file as PLATE.KDR and, when one is
// given, the symbol file as user.shp, held in memory and read-only. Nothing of a render is
// on the disk but its output, so nothing else can be left there.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace quorvan {

class RenderFolder : public DosFiles {
public:
    // `userSymbols` may be null: no user.shp then. Both are read where they lie, and must
    // outlive the folder.
    RenderFolder(const std::vector<uint8_t>& plate, const std::vector<uint8_t>* userSymbols);

    bool directoryOpen() const override { return true; }
    bool openFile(const char* name, uint16_t& handle) override;
    bool readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& bytesRead) override;
    bool writeFile(uint16_t, const void*, uint16_t) override { return false; }
    bool closeFile(uint16_t handle) override;
    void discardFile(uint16_t handle) override { closeFile(handle); }

protected:
    std::vector<std::string> regularFileNames() override;
    bool createNewFile(const std::string&, uint16_t&) override { return false; }

private:
    struct OpenFile {
        const std::vector<uint8_t>* bytes = nullptr; // null: the handle is free
        size_t position = 0;
    };
    const std::vector<uint8_t>* fileNamed(const std::string& name) const;

    const std::vector<uint8_t>& plate_;
    const std::vector<uint8_t>* userSymbols_;
    std::vector<OpenFile> files_; // handle h is files_[h - kFirstFileHandle]
};

} // namespace quorvan
