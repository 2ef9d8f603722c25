/*
 * Keeps DOS-style files in a map from names to byte vectors and serves them through numbered
 * handles. Opening copies an entry's bytes into a slot of files_, and reads work on that copy; a
 * created file gathers its writes in its slot and reaches the map only at closeFile. The folder's
 * pending count rises at creation and falls once, when the created file is closed, discarded or
 * dropped by closeAll.
 */
#include "support/memory_files.h"

#include <algorithm>
#include <cstring>

namespace quorvan {

void MemoryFolder::putFile(const std::string& name, std::vector<uint8_t> bytes) {
    Entry& e = entries[name];
    e.directory = false;
    e.bytes = std::move(bytes);
}

void MemoryFolder::putDirectory(const std::string& name) {
    Entry& e = entries[name];
    e.directory = true;
    e.bytes.clear();
}

void MemoryFolder::remove(const std::string& name) { entries.erase(name); }

void MemoryFolder::clear() { entries.clear(); }

const std::vector<uint8_t>* MemoryFolder::file(const std::string& name) const {
    auto found = entries.find(name);
    // A directory answers nullptr just as a missing name does. The pointer leads into the map's
    // own entry, so it is good only until that entry is changed or erased.
    return found == entries.end() || found->second.directory ? nullptr : &found->second.bytes;
}

MemoryFiles::MemoryFiles(std::shared_ptr<MemoryFolder> folder) : folder_(std::move(folder)) {}

MemoryFiles::~MemoryFiles() { closeAll(); }

void MemoryFiles::closeAll() {
    // Closed slots stay in files_ with created still set, so open is tested too; otherwise a file
    // already closed would lower pending twice.
    for (auto& f : files_)
        if (f.open && f.created) --folder_->pending;
    files_.clear();
}

std::vector<std::string> MemoryFiles::regularFileNames() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : folder_->entries)
        if (!entry.directory) names.push_back(name);
    return names;
}

MemoryFiles::OpenFile* MemoryFiles::fileFor(uint16_t handle) {
    if (handle < kFirstFileHandle || handle - kFirstFileHandle >= static_cast<int>(files_.size())) return nullptr;
    OpenFile& f = files_[handle - kFirstFileHandle];
    return f.open ? &f : nullptr;
}

uint16_t MemoryFiles::keepFile(OpenFile&& f) {
    f.open = true;
    // The lowest closed slot is used again before the vector grows: with slots 0 and 2 open, the
    // new file gets slot 1 and handle kFirstFileHandle + 1. A handle kept after its close can thus
    // come to mean another file.
    for (size_t i = 0; i < files_.size(); ++i) {
        if (!files_[i].open) {
            files_[i] = std::move(f);
            return static_cast<uint16_t>(kFirstFileHandle + i);
        }
    }
    files_.push_back(std::move(f));
    return static_cast<uint16_t>(kFirstFileHandle + files_.size() - 1);
}

bool MemoryFiles::createNewFile(const std::string& upperName, uint16_t& handle) {
    // A directory of that name blocks creation as well. The name is not reserved here, so
    // closeFile has to look again.
    if (folder_->entries.count(upperName) != 0) return false;
    OpenFile f;
    f.created = true;
    f.finalName = upperName;
    ++folder_->pending;
    handle = keepFile(std::move(f));
    return true;
}

bool MemoryFiles::openFile(const char* name, uint16_t& handle) {
    const std::vector<uint8_t>* bytes = folder_->file(name);
    if (bytes == nullptr) return false;
    OpenFile f;
    f.bytes = *bytes;
    handle = keepFile(std::move(f));
    return true;
}

bool MemoryFiles::readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    bytesRead = 0;
    OpenFile* f = fileFor(handle);
    if (f == nullptr || f->created) return false;
    // position never passes the end, so the subtraction cannot wrap. With 10 bytes, position 8 and
    // count 5, n is 2; the next read gives 0 bytes and still returns true.
    const size_t n = std::min<size_t>(count, f->bytes.size() - f->position);
    if (n > 0) std::memcpy(buffer, f->bytes.data() + f->position, n);
    f->position += n;
    bytesRead = static_cast<uint16_t>(n);
    return true;
}

bool MemoryFiles::writeFile(uint16_t handle, const void* data, uint16_t count) {
    OpenFile* f = fileFor(handle);
    if (f == nullptr || !f->created) return false;
    const auto* in = static_cast<const uint8_t*>(data);
    f->bytes.insert(f->bytes.end(), in, in + count);
    return true;
}

bool MemoryFiles::closeFile(uint16_t handle) {
    OpenFile* f = fileFor(handle);
    if (f == nullptr) return false;
    // The slot is given up before the name is checked, so even when closeFile returns false for a
    // taken name, the handle is closed and pending is lowered.
    f->open = false;
    if (!f->created) return true;
    --folder_->pending;
    // As on disk: the name is given only if nobody took it meanwhile.
    if (folder_->entries.count(f->finalName) != 0) return false;
    folder_->putFile(f->finalName, std::move(f->bytes));
    return true;
}

void MemoryFiles::discardFile(uint16_t handle) {
    OpenFile* f = fileFor(handle);
    if (f == nullptr) return;
    f->open = false;
    if (f->created) --folder_->pending;
}

} // namespace quorvan
