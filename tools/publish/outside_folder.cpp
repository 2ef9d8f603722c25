#include "tools/publish/outside_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tools/input_file.h"
#include "tools/output_file.h"
#include "tools/publish/published_index.h"

namespace quorvan {

namespace {

std::string reasonFor(int error) {
    switch (error) {
    case ENOENT: return "no such file";
    case ELOOP: return "a part of its path is a symbolic link";
    case ENOTDIR: return "a part of its path is not a folder";
    case EACCES:
    case EPERM: return "permission denied";
    }
    return systemReason(error);
}

// The folder that holds the last part of `relative`, each folder on the way opened without
// following a link: its descriptor, or -1 and `reason`; `last` gets that last part.
int openParent(int top, const std::string& relative, std::string& last, std::string& reason) {
    if (top < 0 || !isPlainRelativePath(relative)) {
        reason = top < 0 ? "the folder cannot be read" : "is not a path inside the folder";
        return -1;
    }
    int at = ::openat(top, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) reason = reasonFor(errno);
    size_t from = 0;
    for (size_t slash; at >= 0 && (slash = relative.find('/', from)) != std::string::npos; from = slash + 1) {
        const Descriptor above(at);
        at = ::openat(above.get(), relative.substr(from, slash - from).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (at < 0) reason = reasonFor(errno);
    }
    if (at >= 0) last = relative.substr(from);
    return at;
}

// Whether `name` in `folder` is a regular file (a link there is not followed); `info` gets what
// it is, `reason` why not.
bool regularAt(int folder, const std::string& name, struct stat& info, std::string& reason) {
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) reason = reasonFor(errno);
    else if (S_ISLNK(info.st_mode)) reason = "is a symbolic link";
    else reason = notRegularFile(info.st_mode);
    return reason.empty();
}

// `name` in `folder`, opened for reading when it is a regular file (looked at before it is
// opened, as opening a device can do things of its own, and after, in case it changed).
int openRegular(int folder, const std::string& name, std::string& reason) {
    struct stat info {};
    if (!regularAt(folder, name, info, reason)) return -1;
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = reasonFor(errno);
    } else if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = "changed while it was read";
        return -1;
    }
    return fd;
}

// Copies what is left to read of `from` into the new file `to`; false, and no `to`, when it fails.
bool copyInto(int from, const std::string& to) {
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.get() < 0) return false;
    OutputStream stream(out.get());
    char buffer[64 * 1024];
    ssize_t n = 0;
    while ((n = ::read(from, buffer, sizeof buffer)) != 0 && !stream.failed()) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        stream.write(buffer, static_cast<size_t>(n));
    }
    // A copy is a file written: on the disk before the site is put in place.
    const bool copied = n == 0 && !stream.failed() && ::fdatasync(out.get()) == 0 && out.close() == 0;
    if (!copied) ::unlink(to.c_str());
    return copied;
}

} // namespace

OutsideFolder::OutsideFolder(const std::string& path)
    : path_(path), folder_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

OutsideFile OutsideFolder::read(const std::string& relative, std::size_t most) const {
    OutsideFile file;
    std::string last;
    const Descriptor parent(openParent(folder_.get(), relative, last, file.reason));
    if (parent.get() < 0) return file;
    const Descriptor in(openRegular(parent.get(), last, file.reason));
    if (in.get() < 0) return file;
    struct stat info {};
    if (::fstat(in.get(), &info) == 0 && static_cast<std::size_t>(info.st_size) > most) {
        file.longer = true;
        return file;
    }
    // One byte past the bound says whether there is more (a file can grow while it is read).
    constexpr std::size_t kChunk = 64 * 1024;
    file.bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t have = 0;
    while (have < most + 1) {
        file.bytes.resize(have + std::min(kChunk, most + 1 - have));
        const ssize_t n = ::read(in.get(), file.bytes.data() + have, file.bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return OutsideFile{"", false, reasonFor(errno)};
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    file.longer = have > most;
    file.bytes.resize(file.longer ? 0 : have);
    return file;
}

int OutsideFolder::openFile(const std::string& relative, std::string& reason) const {
    std::string last;
    const Descriptor parent(openParent(folder_.get(), relative, last, reason));
    return parent.get() < 0 ? -1 : openRegular(parent.get(), last, reason);
}

bool OutsideFolder::holds(const std::string& relative) const {
    std::string last, reason;
    const Descriptor parent(openParent(folder_.get(), relative, last, reason));
    struct stat info {};
    return parent.get() >= 0 && ::fstatat(parent.get(), last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool OutsideFolder::linkInto(const std::string& relative, const std::string& to) const {
    std::string last, reason;
    const Descriptor parent(openParent(folder_.get(), relative, last, reason));
    struct stat info {};
    if (parent.get() < 0 || !regularAt(parent.get(), last, info, reason)) return false;
    if (::linkat(parent.get(), last.c_str(), AT_FDCWD, to.c_str(), 0) == 0) {
        // linkat links what is there now, not following a link: what it linked is looked at,
        // in case a link was put in place of the file meanwhile.
        struct stat linked {};
        if (::lstat(to.c_str(), &linked) == 0 && S_ISREG(linked.st_mode) && linked.st_ino == info.st_ino &&
            linked.st_dev == info.st_dev)
            return true;
        ::unlink(to.c_str());
        return false;
    }
    if (errno == EEXIST) return false;
    const Descriptor in(openRegular(parent.get(), last, reason));
    return in.get() >= 0 && copyInto(in.get(), to);
}

} // namespace quorvan
