#pragma once
// The DOS file services a program of ours uses, over one directory of the host: find first /
// find next through a disk transfer area, create, open read-only, read, write, close.
// Every call answers success or failure, as the carry flag did; nothing throws.
#include <cstdint>
#include <string>
#include <vector>

namespace quorvan {

// Layout of the 43-byte find record (the disk transfer area of find first / find next).
constexpr int kFindRecordSize = 43;
constexpr int kFindRecordNameOffset = 30;
constexpr int kFindRecordNameSize = 13;

class DosFiles {
public:
    // All names are taken relative to `directory` (the program's current directory).
    explicit DosFiles(const std::string& directory = ".");
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    bool directoryOpen() const { return dirFd_ >= 0; }

    // The record that find first / find next fill; 43 bytes, owned by the caller.
    void setTransferArea(uint8_t* findRecord) { transferArea_ = findRecord; }

    // Normal files only, whose names have the DOS 8.3 form and match the pattern ('*' and '?',
    // case-insensitive), in the byte order of the names. The name goes to offset 30 of the
    // transfer area, zero-terminated.
    bool findFirst(const char* pattern);
    bool findNext();

    // Create a new file under the upper-case form of `name`. It never replaces a file: the data
    // goes to a temporary file in the same directory, and closeFile gives it the name only when
    // it is complete and flushed, refusing if the name exists by then.
    bool createFile(const char* name, uint16_t& handle);
    bool openFile(const char* name, uint16_t& handle); // read-only
    bool readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& bytesRead);
    // A write that stores fewer bytes than asked is a failure.
    bool writeFile(uint16_t handle, const void* data, uint16_t count);
    bool closeFile(uint16_t handle);
    // Close a created file and remove what was written: nothing is left behind.
    void discardFile(uint16_t handle);

    // The DOS 8.3 form: 1 to 8 name characters, optionally a point and up to 3 more.
    static bool isShortName(const std::string& name);
    static bool matchesPattern(const std::string& name, const std::string& pattern);

private:
    struct OpenFile {
        int fd = -1;
        bool created = false;
        std::string temporaryName; // for a created file
        std::string finalName;
    };
    OpenFile* fileFor(uint16_t handle);
    uint16_t keepFile(const OpenFile& f);
    bool putFoundName();

    int dirFd_ = -1;
    uint8_t* transferArea_ = nullptr;
    std::vector<std::string> found_;
    size_t foundNext_ = 0;
    std::vector<OpenFile> files_; // handle h is files_[h - 5], as DOS hands out 5 upward
    uint32_t temporaryCounter_ = 0;
};

} // namespace quorvan
