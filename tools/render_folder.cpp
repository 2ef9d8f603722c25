/*
 * Serves a program's file calls from two byte vectors in memory. An open resolves the name to a
 * vector and hands out a handle; reads advance that handle's own position, and closing frees its
 * slot for a later open. The bytes are borrowed and never copied into the folder.
 */
#include "tools/render_folder.h"

#include <algorithm>
#include <cstring>

namespace quorvan {

namespace {
// The names a program of ours opens them by: the one plate its file select lists, and the
// symbol file it looks for at its start.
constexpr const char* kPlateName = "PLATE.KDR";
constexpr const char* kSymbolFileName = "user.shp";
} // namespace

RenderFolder::RenderFolder(const std::vector<uint8_t>& plate, const std::vector<uint8_t>* userSymbols)
    : plate_(plate), userSymbols_(userSymbols) {}

const std::vector<uint8_t>* RenderFolder::fileNamed(const std::string& name) const {
    if (name == kPlateName) return &plate_;
    // Null here when no symbols were given, so opening user.shp then fails just as an unknown name
    // does.
    if (name == kSymbolFileName) return userSymbols_;
    return nullptr;
}

std::vector<std::string> RenderFolder::regularFileNames() {
    std::vector<std::string> names = {kPlateName};
    if (userSymbols_ != nullptr) names.emplace_back(kSymbolFileName);
    return names;
}

bool RenderFolder::openFile(const char* name, uint16_t& handle) {
    const std::vector<uint8_t>* bytes = fileNamed(name);
    if (bytes == nullptr) return false;
    size_t i = 0;
    while (i < files_.size() && files_[i].bytes != nullptr) ++i;
    // The table grows only when no slot is free: with slots 0 and 1 open and 0 closed, the next
    // open takes 0 again.
    if (i == files_.size()) files_.emplace_back();
    files_[i] = {bytes, 0};
    handle = static_cast<uint16_t>(kFirstFileHandle + i);
    return true;
}

bool RenderFolder::readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    bytesRead = 0;
    if (handle < kFirstFileHandle || handle - kFirstFileHandle >= static_cast<int>(files_.size())) return false;
    OpenFile& f = files_[handle - kFirstFileHandle];
    if (f.bytes == nullptr) return false;
    // Position never passes the size, so the subtraction cannot wrap. With 10 bytes left, a read
    // of 64 gives 10; the next gives 0 and still succeeds, which is how the end of the file shows.
    const size_t n = std::min<size_t>(count, f.bytes->size() - f.position);
    if (n > 0) std::memcpy(buffer, f.bytes->data() + f.position, n);
    f.position += n;
    bytesRead = static_cast<uint16_t>(n);
    return true;
}

bool RenderFolder::closeFile(uint16_t handle) {
    if (handle < kFirstFileHandle || handle - kFirstFileHandle >= static_cast<int>(files_.size())) return false;
    OpenFile& f = files_[handle - kFirstFileHandle];
    const bool open = f.bytes != nullptr;
    // Clearing the pointer marks the slot free, so a second close of the handle returns false.
    f = {};
    return open;
}

} // namespace quorvan
