#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvan {

namespace {

constexpr uint16_t kFirstHandle = 5; // 0..4 are the standard devices

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isNameCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

std::string upperName(const char* name) {
    std::string result(name);
    for (char& c : result) c = upper(c);
    return result;
}

// '*' matches any run of characters, '?' any one; letters match in either case.
bool wildcardMatch(const char* name, const char* pattern) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') return wildcardMatch(name, pattern + 1) || (*name && wildcardMatch(name + 1, pattern));
    if (*name == '\0') return false;
    if (*pattern != '?' && upper(*pattern) != upper(*name)) return false;
    return wildcardMatch(name + 1, pattern + 1);
}

bool isRegularFile(int dirFd, const char* name) {
    struct stat st{};
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

} // namespace

DosFiles::DosFiles(const std::string& directory) {
    dirFd_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

DosFiles::~DosFiles() {
    for (auto& f : files_) {
        if (f.fd < 0) continue;
        close(f.fd);
        if (f.created) unlinkat(dirFd_, f.temporaryName.c_str(), 0);
    }
    if (dirFd_ >= 0) close(dirFd_);
}

bool DosFiles::isShortName(const std::string& name) {
    size_t point = name.find('.');
    std::string base = name.substr(0, point);
    std::string extension = point == std::string::npos ? "" : name.substr(point + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (point != std::string::npos && extension.empty()) return false;
    return std::all_of(base.begin(), base.end(), isNameCharacter) &&
           std::all_of(extension.begin(), extension.end(), isNameCharacter);
}

bool DosFiles::matchesPattern(const std::string& name, const std::string& pattern) {
    if (wildcardMatch(name.c_str(), pattern.c_str())) return true;
    // As DOS reads "*.*", a name without an extension matches a pattern that ends in ".*".
    if (name.find('.') == std::string::npos && pattern.size() >= 2 &&
        pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return wildcardMatch(name.c_str(), pattern.substr(0, pattern.size() - 2).c_str());
    return false;
}

bool DosFiles::findFirst(const char* pattern) {
    found_.clear();
    foundNext_ = 0;
    if (dirFd_ < 0 || transferArea_ == nullptr) return false;
    int fd = dup(dirFd_);
    if (fd < 0) return false;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return false;
    }
    rewinddir(dir);
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (!isShortName(name) || !matchesPattern(name, pattern)) continue;
        if (!isRegularFile(dirFd_, name.c_str())) continue;
        found_.push_back(name);
    }
    closedir(dir);
    std::sort(found_.begin(), found_.end());
    return putFoundName();
}

bool DosFiles::findNext() { return putFoundName(); }

bool DosFiles::putFoundName() {
    if (transferArea_ == nullptr || foundNext_ >= found_.size()) return false;
    const std::string& name = found_[foundNext_++];
    uint8_t* field = transferArea_ + kFindRecordNameOffset;
    std::memset(field, 0, kFindRecordNameSize);
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), kFindRecordNameSize - 1));
    return true;
}

DosFiles::OpenFile* DosFiles::fileFor(uint16_t handle) {
    if (handle < kFirstHandle || handle - kFirstHandle >= static_cast<int>(files_.size())) return nullptr;
    OpenFile& f = files_[handle - kFirstHandle];
    return f.fd >= 0 ? &f : nullptr;
}

uint16_t DosFiles::keepFile(const OpenFile& f) {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].fd < 0) {
            files_[i] = f;
            return static_cast<uint16_t>(kFirstHandle + i);
        }
    }
    files_.push_back(f);
    return static_cast<uint16_t>(kFirstHandle + files_.size() - 1);
}

bool DosFiles::createFile(const char* name, uint16_t& handle) {
    if (dirFd_ < 0) return false;
    std::string finalName = upperName(name);
    if (!isShortName(finalName)) return false;
    if (faccessat(dirFd_, finalName.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return false;
    OpenFile f;
    f.created = true;
    f.finalName = finalName;
    for (int attempt = 0; attempt < 100 && f.fd < 0; ++attempt) {
        f.temporaryName = ".quorvan-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter_++) + ".tmp";
        f.fd = openat(dirFd_, f.temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (f.fd < 0 && errno != EEXIST) return false;
    }
    if (f.fd < 0) return false;
    handle = keepFile(f);
    return true;
}

bool DosFiles::openFile(const char* name, uint16_t& handle) {
    if (dirFd_ < 0) return false;
    OpenFile f;
    f.fd = openat(dirFd_, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (f.fd < 0) return false;
    struct stat st{};
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(f.fd);
        return false;
    }
    handle = keepFile(f);
    return true;
}

bool DosFiles::readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    bytesRead = 0;
    OpenFile* f = fileFor(handle);
    if (f == nullptr || f->created) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    while (bytesRead < count) {
        ssize_t n = read(f->fd, out + bytesRead, count - bytesRead);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        bytesRead = static_cast<uint16_t>(bytesRead + n);
    }
    return true;
}

bool DosFiles::writeFile(uint16_t handle, const void* data, uint16_t count) {
    OpenFile* f = fileFor(handle);
    if (f == nullptr || !f->created) return false;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t written = 0;
    while (written < count) {
        ssize_t n = write(f->fd, in + written, count - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

bool DosFiles::closeFile(uint16_t handle) {
    OpenFile* f = fileFor(handle);
    if (f == nullptr) return false;
    if (!f->created) {
        int rc = close(f->fd);
        f->fd = -1;
        return rc == 0;
    }
    bool ok = fsync(f->fd) == 0;
    ok = close(f->fd) == 0 && ok;
    f->fd = -1;
    // linkat refuses an existing name, so even a file made meanwhile is never replaced.
    if (ok) ok = linkat(dirFd_, f->temporaryName.c_str(), dirFd_, f->finalName.c_str(), 0) == 0;
    if (ok) fsync(dirFd_);
    unlinkat(dirFd_, f->temporaryName.c_str(), 0);
    return ok;
}

void DosFiles::discardFile(uint16_t handle) {
    OpenFile* f = fileFor(handle);
    if (f == nullptr) return;
    close(f->fd);
    f->fd = -1;
    if (f->created) unlinkat(dirFd_, f->temporaryName.c_str(), 0);
}

} // namespace quorvan
