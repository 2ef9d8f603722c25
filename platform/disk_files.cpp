#include "platform/disk_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvan {

namespace {

bool isRegularFile(int dirFd, const char* name) {
    struct stat st{};
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

} // namespace

DiskFiles::DiskFiles(const std::string& directory) {
    dirFd_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

DiskFiles::~DiskFiles() {
    for (auto& f : files_) {
        if (f.fd < 0) continue;
        close(f.fd);
        if (f.created) unlinkat(dirFd_, f.temporaryName.c_str(), 0);
    }
    if (dirFd_ >= 0) close(dirFd_);
}

std::vector<std::string> DiskFiles::regularFileNames() {
    std::vector<std::string> names;
    int fd = dup(dirFd_);
    if (fd < 0) return names;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return names;
    }
    rewinddir(dir);
    while (dirent* entry = readdir(dir)) {
        // Only a name a find could list is worth the stat.
        if (!isShortName(entry->d_name)) continue;
        if (isRegularFile(dirFd_, entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

DiskFiles::OpenFile* DiskFiles::fileFor(uint16_t handle) {
    if (handle < kFirstFileHandle || handle - kFirstFileHandle >= static_cast<int>(files_.size())) return nullptr;
    OpenFile& f = files_[handle - kFirstFileHandle];
    return f.fd >= 0 ? &f : nullptr;
}

uint16_t DiskFiles::keepFile(const OpenFile& f) {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].fd < 0) {
            files_[i] = f;
            return static_cast<uint16_t>(kFirstFileHandle + i);
        }
    }
    files_.push_back(f);
    return static_cast<uint16_t>(kFirstFileHandle + files_.size() - 1);
}

bool DiskFiles::createNewFile(const std::string& upperName, uint16_t& handle) {
    if (faccessat(dirFd_, upperName.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return false;
    OpenFile f;
    f.created = true;
    f.finalName = upperName;
    for (int attempt = 0; attempt < 100 && f.fd < 0; ++attempt) {
        f.temporaryName = ".quorvan-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter_++) + ".tmp";
        f.fd = openat(dirFd_, f.temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (f.fd < 0 && errno != EEXIST) return false;
    }
    if (f.fd < 0) return false;
    handle = keepFile(f);
    return true;
}

bool DiskFiles::openFile(const char* name, uint16_t& handle) {
    if (dirFd_ < 0) return false;
    OpenFile f;
    // Not blocking, so that a FIFO under a plate's or user.shp's name cannot stop the program
    // in the open; it is refused below as any file that is not a normal one.
    f.fd = openat(dirFd_, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (f.fd < 0) return false;
    struct stat st{};
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(f.fd, F_SETFL, O_RDONLY) != 0) {
        close(f.fd);
        return false;
    }
    handle = keepFile(f);
    return true;
}

bool DiskFiles::readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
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

bool DiskFiles::writeFile(uint16_t handle, const void* data, uint16_t count) {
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

bool DiskFiles::giveName(const std::string& temporaryName, const std::string& finalName) {
    bool ok = linkat(dirFd_, temporaryName.c_str(), dirFd_, finalName.c_str(), 0) == 0;
    if (ok) fsync(dirFd_);
    unlinkat(dirFd_, temporaryName.c_str(), 0);
    return ok;
}

bool DiskFiles::closeFile(uint16_t handle) {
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
    if (ok) return giveName(f->temporaryName, f->finalName);
    unlinkat(dirFd_, f->temporaryName.c_str(), 0);
    return false;
}

void DiskFiles::discardFile(uint16_t handle) {
    OpenFile* f = fileFor(handle);
    if (f == nullptr) return;
    close(f->fd);
    f->fd = -1;
    if (f->created) unlinkat(dirFd_, f->temporaryName.c_str(), 0);
}

} // namespace quorvan
