#pragma once
// The DOS file services a program of ours uses, over one folder: find first / find next through
// a disk transfer area, create, open read-only, read, write, close. Every call answers success
// or failure, as the carry flag did; nothing throws.
//
// The rules every folder shares live here: which names a find lists and in what order, and the
// upper-case 8.3 form of a created name. A folder behind them (the host's disk, or one kept in
// memory) supplies the listing and the file operations.
#include <cstdint>
#include <string>
#include <vector>

namespace quorvan {

// Layout of the 43-byte find record (the disk transfer area of find first / find next).
constexpr int kFindRecordSize = 43;
constexpr int kFindRecordNameOffset = 30;
constexpr int kFindRecordNameSize = 13;

// DOS hands out file handles from 5 upward (0..4 are the standard devices).
constexpr uint16_t kFirstFileHandle = 5;

class DosFiles {
public:
    virtual ~DosFiles() = default;
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    virtual bool directoryOpen() const = 0;

    // The record that find first / find next fill; 43 bytes, owned by the caller.
    void setTransferArea(uint8_t* findRecord) { transferArea_ = findRecord; }

    // Normal files only, whose names have the DOS 8.3 form and match the pattern ('*' and '?',
    // case-insensitive), in the byte order of the names (or in the folder's own order, where it
    // has one). The name goes to offset 30 of the transfer area, zero-terminated.
    bool findFirst(const char* pattern);
    bool findNext();

    // Create a new file under the upper-case form of `name`, which must have the 8.3 form. It
    // never replaces a file: the data is kept apart until closeFile gives it the name, complete,
    // and closeFile refuses if the name exists by then.
    bool createFile(const char* name, uint16_t& handle);
    virtual bool openFile(const char* name, uint16_t& handle) = 0; // read-only
    virtual bool readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& bytesRead) = 0;
    // A write that stores fewer bytes than asked is a failure.
    virtual bool writeFile(uint16_t handle, const void* data, uint16_t count) = 0;
    virtual bool closeFile(uint16_t handle) = 0;
    // Close a created file and remove what was written: nothing is left behind.
    virtual void discardFile(uint16_t handle) = 0;

    // The DOS 8.3 form: 1 to 8 name characters, optionally a point and up to 3 more.
    static bool isShortName(const std::string& name);
    static bool matchesPattern(const std::string& name, const std::string& pattern);

protected:
    DosFiles() = default;
    // The names of the folder's normal files, in any order; in its own order where it has one.
    virtual std::vector<std::string> regularFileNames() = 0;
    // Whether the folder lists its files in an order of its own, as a DOS disk lists them in the
    // order they were written: a published chart set's folder, in its index's order. Every
    // other folder is listed in the byte order of the names.
    virtual bool hasOwnOrder() const { return false; }
    // Create `upperName` (already upper case and of the 8.3 form), as createFile promises.
    virtual bool createNewFile(const std::string& upperName, uint16_t& handle) = 0;

private:
    bool putFoundName();

    uint8_t* transferArea_ = nullptr;
    std::vector<std::string> found_;
    size_t foundNext_ = 0;
};

} // namespace quorvan
