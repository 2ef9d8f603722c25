#include "tools/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/quoted_name.h"
#include "tools/file_descriptor.h"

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
    return systemReason(error);
}

// Empty when the mode is a regular file's, a pipe's or a FIFO's, else what the file is instead.
std::string notReadable(unsigned mode) { return S_ISFIFO(mode) ? std::string() : notRegularFile(mode); }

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
        result.reason = reason;
        result.error = "cannot read the " + what + " " + (path == "-" ? std::string("from standard input") : quotedName(path)) +
                       ": " + reason;
        return result;
    };

    // "-" is standard input, whatever it is; a named file is looked at before it is opened,
    // as opening a device can do things of its own. Pipes and FIFOs are read like files.
    const bool standardInput = path == "-";
    struct stat info {};
    if (!standardInput) {
        if (::stat(path.c_str(), &info) != 0) return fail(reasonFor(errno));
        if (std::string kind = notReadable(info.st_mode); !kind.empty()) return fail(kind);
    }
    // Opened without waiting for a writer: a FIFO nobody writes to is an empty input, never a
    // hang. What was opened is looked at again, in case it changed meanwhile.
    const Descriptor file(standardInput ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return fail(reasonFor(errno));
    if (::fstat(file.get(), &info) != 0) return fail(reasonFor(errno));
    if (!standardInput)
        if (std::string kind = notReadable(info.st_mode); !kind.empty()) return fail(kind);
    if (S_ISDIR(info.st_mode)) return fail("is a folder");
    // A writer that is there may take its time: reads wait for it.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);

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
