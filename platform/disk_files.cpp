/*
 * Serves DOS-style file handles from one host directory, held open as a descriptor against which
 * names are resolved. Opening or creating a file fills a slot in files_, whose index gives the
 * handle; reads and writes look the slot up again, and closing or discarding frees it. A created
 * file gets its final name only in closeFile, after its data are flushed; a failure or destruction
 * before that removes it. One file admitted from elsewhere on the host is opened early and shared
 * through duplicated descriptors.
 */
#include "platform/disk_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quorvan {

namespace {

bool isRegularFile(int dirFd, const char* name) {
    struct stat st{};
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

constexpr const char* kTemporaryPrefix = ".quorvan-";
constexpr const char* kTemporarySuffix = ".tmp";

// The process id in a temporary name ".quorvan-PID-N.tmp", or 0 for any other name.
pid_t temporaryOwner(const char* name) {
    const size_t prefix = std::strlen(kTemporaryPrefix), suffix = std::strlen(kTemporarySuffix), size = std::strlen(name);
    // The size test keeps prefix and suffix from overlapping. For ".quorvan-412-7.tmp", strtol
    // reads 412 and stops at the dash, and the counter "7" is all digits, so the result is 412;
    // ".quorvan-412-.tmp" has an empty counter and gives 0.
    if (size <= prefix + suffix || std::strncmp(name, kTemporaryPrefix, prefix) != 0 ||
        std::strcmp(name + size - suffix, kTemporarySuffix) != 0)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(name + prefix, &end, 10);
    if (end == name + prefix || *end != '-' || pid <= 0) return 0;
    const char* counter = end + 1;
    if (counter == name + size - suffix) return 0;
    for (const char* c = counter; c < name + size - suffix; ++c)
        if (*c < '0' || *c > '9') return 0;
    return static_cast<pid_t>(pid);
}

bool notAfter(const timespec& a, const timespec& b) { return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec); }

// A save killed between the create and the naming leaves its temporary file behind. Those
// written before this start by a process that is gone are removed; a live process may still be
// saving into its own.
void removeAbandonedTemporaries(int dirFd) {
    timespec start{};
    clock_gettime(CLOCK_REALTIME, &start);
    // closedir closes the descriptor it was given, so the scan runs on a duplicate and dirFd stays
    // usable.
    const int fd = dup(dirFd);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        const pid_t owner = temporaryOwner(entry->d_name);
        if (owner == 0 || owner == getpid()) continue;
        struct stat st{};
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (!notAfter(st.st_mtim, start)) continue;
        // Signal 0 only tests for the process. An error other than ESRCH, such as EPERM, does not
        // prove it gone, so the file stays.
        if (kill(owner, 0) == 0 || errno != ESRCH) continue;
        unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(dir);
}

} // namespace

DiskFiles::DiskFiles(const std::string& directory) {
    dirFd_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ >= 0) removeAbandonedTemporaries(dirFd_);
}

DiskFiles::~DiskFiles() {
    for (auto& f : files_) {
        if (f.fd < 0) continue;
        close(f.fd);
        // A created file still open here was never finished, so it is removed rather than named.
        // This needs dirFd_, which is therefore closed after the loop.
        if (f.created) unlinkat(dirFd_, f.temporaryName.c_str(), 0);
    }
    if (dirFd_ >= 0) close(dirFd_);
    if (admittedFd_ >= 0) close(admittedFd_);
}

std::string DiskFiles::admitHostFile(const char* dosName, const std::string& path) {
    // Not blocking: a named pipe must not hold the program before its window.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::string("cannot open it: ") + std::strerror(errno);
    struct stat st{};
    // The checks go to the descriptor, so the file examined is the one kept. F_SETFL then drops
    // O_NONBLOCK, which was needed only for the open.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, O_RDONLY) != 0) {
        const bool directory = S_ISDIR(st.st_mode);
        close(fd);
        return directory ? "it is a directory" : "it is not a regular file";
    }
    // The old file is let go only once the new one has passed, so a failed call keeps the earlier
    // admission. Handles already open on the old file hold duplicates of their own.
    if (admittedFd_ >= 0) close(admittedFd_);
    admittedFd_ = fd;
    admittedName_ = dosName;
    return "";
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
    // The duplicate shares its read offset with dirFd_, which an earlier scan left at the end;
    // without the rewind a second listing could come out empty.
    rewinddir(dir);
    while (dirent* entry = readdir(dir)) {
        // Only a name a find could list is worth the stat.
        if (!isShortName(entry->d_name)) continue;
        if (isRegularFile(dirFd_, entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// The pointer leads into files_, so it holds only until keepFile grows the vector. A handle out of
// range or already closed gives null.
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
    // Not following links makes even a dangling symbolic link count as a taken name. This only
    // refuses early; the link made in giveName decides.
    if (faccessat(dirFd_, upperName.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return false;
    OpenFile f;
    f.created = true;
    f.finalName = upperName;
    for (int attempt = 0; attempt < 100 && f.fd < 0; ++attempt) {
        // A hidden name that no 8.3 find lists; see removeAbandonedTemporaries.
        f.temporaryName = kTemporaryPrefix + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter_++) +
                          kTemporarySuffix;
        f.fd = openat(dirFd_, f.temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (f.fd < 0 && errno != EEXIST) return false;
    }
    if (f.fd < 0) return false;
    handle = keepFile(f);
    return true;
}

bool DiskFiles::openFile(const char* name, uint16_t& handle) {
    OpenFile f;
    if (admittedFd_ >= 0 && admittedName_ == name) {
        // Each handle reads from the start at its own position.
        f.fd = fcntl(admittedFd_, F_DUPFD_CLOEXEC, 0);
        if (f.fd < 0) return false;
        f.admitted = true;
        handle = keepFile(f);
        return true;
    }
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
        // Duplicates of admittedFd_ share one file offset, so two handles would move each other;
        // pread with the handle's own position avoids that.
        ssize_t n = f->admitted ? pread(f->fd, out + bytesRead, count - bytesRead, f->position)
                                : read(f->fd, out + bytesRead, count - bytesRead);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // End of file is success with a short count: asking 512 bytes of a 300-byte file reads
        // 300, then 0, and returns true with bytesRead at 300.
        if (n == 0) break;
        bytesRead = static_cast<uint16_t>(bytesRead + n);
        f->position += n;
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
    // Runs whether or not the link was made: after success it drops the second name of the same
    // file, after a refusal it deletes the written data.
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
    // close stands first so that it runs even when fsync failed; either failure keeps the file
    // from getting its name.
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
