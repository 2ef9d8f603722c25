#include "tools/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/quoted_name.h"

namespace quorvan {

namespace {

// The reason for a failed open or read, as a user would say it.
std::string reasonFor(int error) {
    switch (error) {
    case ENOENT: return "no such file";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOTDIR: return "a part of the path is not a folder";
    case EISDIR: return "is a folder";
    case ELOOP: return "too many symbolic links";
    case ENAMETOOLONG: return "the name is too long";
    case EIO: return "input/output error";
    case ENOMEM: return "out of memory";
    case EMFILE:
    case ENFILE: return "too many open files";
    }
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string notRegularFile(unsigned mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    if (S_ISFIFO(mode)) return "is a FIFO (named pipe)";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

InputFile readInputFile(const std::string& path, std::size_t most, const std::string& what) {
    InputFile result;
    auto fail = [&](const std::string& reason) {
        result.bytes.clear();
        result.longer = false;
        result.error = "cannot read the " + what + " " + quotedName(path) + ": " + reason;
        return result;
    };

    // Looked at before it is opened: opening a device can do things of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return fail(reasonFor(errno));
    if (std::string kind = notRegularFile(info.st_mode); !kind.empty()) return fail(kind);

    // Not blocking, in case it became a FIFO meanwhile; what was opened is looked at again.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return fail(reasonFor(errno));
    if (::fstat(file.get(), &info) != 0) return fail(reasonFor(errno));
    if (std::string kind = notRegularFile(info.st_mode); !kind.empty()) return fail(kind);

    // One byte past the bound says whether there is more.
    const std::size_t want = most + 1;
    constexpr std::size_t kChunk = 64 * 1024;
    std::size_t have = 0;
    for (;;) {
        if (have == want) break;
        const std::size_t step = std::min(kChunk, want - have);
        result.bytes.resize(have + step);
        const ssize_t n = ::read(file.get(), result.bytes.data() + have, step);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno == EISDIR ? "is a folder" : reasonFor(errno));
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    result.bytes.resize(have);
    if (have > most) {
        result.bytes.resize(most);
        result.longer = true;
    }
    return result;
}

} // namespace quorvan
