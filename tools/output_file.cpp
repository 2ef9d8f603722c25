#include "tools/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/quoted_name.h"
#include "tools/file_descriptor.h"
#include "tools/input_file.h"

namespace quorvan {

namespace {

// The reason for a failed write, as a user would say it.
std::string reasonFor(int error) {
    switch (error) {
    case ENOENT: return "no such folder";
    case ENOTDIR: return "a part of the path is not a folder";
    case EISDIR: return "is a folder";
    case EACCES:
    case EPERM: return "permission denied";
    }
    return systemReason(error);
}

// The folder a path names its file in, and the file's name there.
struct Place {
    std::string folder, name;
};

Place placeOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool namesAFolder(const std::string& name) { return name.empty() || name == "." || name == ".."; }

// The temporaries being written, by folder and name, and the folders that are temporaries
// whole, for the thread that removes them when a signal ends the program. A signal ends every
// thread at once, so the list is the process's own: made on first use and never destroyed, so
// that a signal during the exit still finds it.
struct OpenTemporaries {
    std::mutex lock; // held by the remover to the end: nothing is made or named after it
    std::vector<std::pair<int, std::string>> open;
    std::vector<std::string> folders;
    unsigned long made = 0;
    std::string interruptedLine; // what the signal says it interrupted
    std::atomic<bool> interrupted{false};
};

OpenTemporaries& openTemporaries() {
    static OpenTemporaries* const temporaries = new OpenTemporaries;
    return *temporaries;
}

// A new file in `folder` under a short name of a fixed form (".plate-tool-PID-N"), so that it
// fits wherever the target's name fits; -1 with errno set when none can be made.
int createTemporary(int folder, std::string& name) {
    OpenTemporaries& t = openTemporaries();
    const std::lock_guard<std::mutex> hold(t.lock);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".plate-tool-" + std::to_string(getpid()) + "-" + std::to_string(t.made++);
        const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            t.open.emplace_back(folder, name);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Gives the temporary the name `target`, or with none removes it, and forgets it. The errno
// of a failed rename (the temporary is removed then), or 0.
int finishTemporary(int folder, const std::string& name, const std::string* target) {
    OpenTemporaries& t = openTemporaries();
    const std::lock_guard<std::mutex> hold(t.lock);
    int error = 0;
    if (target != nullptr && renameat(folder, name.c_str(), folder, target->c_str()) != 0) error = errno;
    if (target == nullptr || error != 0) unlinkat(folder, name.c_str(), 0);
    std::erase(t.open, std::make_pair(folder, name));
    return error;
}

// The temporary of one output: removed unless it was given its name, whatever happens.
class Temporary {
public:
    Temporary(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    ~Temporary() {
        if (!finished_) finishTemporary(folder_, name_, nullptr);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    int rename(const std::string& target) {
        finished_ = true;
        return finishTemporary(folder_, name_, &target);
    }

private:
    int folder_;
    std::string name_;
    bool finished_ = false;
};

} // namespace

bool OutputStream::write(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (error_ == 0 && size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            break;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return error_ == 0;
}

OutputResult OutputBatch::write(const std::string& path, const OutputProducer& produce) {
    auto fail = [&](const std::string& reason) { return OutputResult{"cannot write " + quotedName(path) + ": " + reason}; };
    const Place place = placeOf(path);
    if (namesAFolder(place.name)) return fail("is a folder");
    const Descriptor folder(::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return fail(reasonFor(errno));
    // Looked at through a link, too: a FIFO would hold the write, a device would take it.
    struct stat existing {};
    if (fstatat(folder.get(), place.name.c_str(), &existing, 0) == 0)
        if (std::string kind = notRegularFile(existing.st_mode); !kind.empty()) return fail(kind);

    std::string name;
    Descriptor file(createTemporary(folder.get(), name));
    if (file.get() < 0) return fail(reasonFor(errno));
    Temporary temporary(folder.get(), name);
    OutputStream out(file.get());
    std::string failure;
    try {
        failure = produce(out);
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    }
    if (out.failed()) failure = reasonFor(out.error());
    // The bytes and the size on the disk before the name is given: after a crash the name
    // holds the old file or the whole new one. A new file needs no more than its data flushed.
    if (failure.empty() && fdatasync(file.get()) != 0) failure = reasonFor(errno);
    if (const int error = file.close(); error != 0 && failure.empty()) failure = reasonFor(error);
    if (!failure.empty()) return fail(failure);
    if (const int error = temporary.rename(place.name); error != 0) return fail(reasonFor(error));
    const std::lock_guard<std::mutex> hold(lock_);
    folders_.insert(place.folder);
    return {};
}

OutputResult OutputBatch::write(const std::string& path, std::string_view bytes) {
    return write(path, [bytes](OutputStream& out) {
        out.write(bytes);
        return std::string();
    });
}

void OutputBatch::finish() {
    std::set<std::string> folders;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        folders.swap(folders_);
    }
    // The new names on the disk too. A file system that cannot flush a folder (some refuse
    // fsync on one) leaves that to the system: every file is whole under its name already.
    for (const std::string& path : folders) {
        const Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0) fsync(folder.get());
    }
}

OutputResult writeOutputFile(const std::string& path, const OutputProducer& produce) {
    OutputBatch one;
    OutputResult written = one.write(path, produce);
    one.finish();
    return written;
}

OutputResult writeOutputFile(const std::string& path, std::string_view bytes) {
    OutputBatch one;
    OutputResult written = one.write(path, bytes);
    one.finish();
    return written;
}

std::string checkOutputName(const std::string& path, std::initializer_list<std::string_view> endings) {
    const std::string cannot = "cannot write " + quotedName(path) + ": ";
    const Place place = placeOf(path);
    struct stat existing {};
    if (namesAFolder(place.name)) return cannot + (::stat(path.c_str(), &existing) == 0 ? "is a folder" : reasonFor(errno));
    if (::stat(place.folder.c_str(), &existing) != 0) return cannot + reasonFor(errno);
    if (!S_ISDIR(existing.st_mode)) return cannot + reasonFor(ENOTDIR);
    if (::stat(path.c_str(), &existing) == 0)
        if (std::string kind = notRegularFile(existing.st_mode); !kind.empty()) return cannot + kind;
    std::string lower = place.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string wanted;
    size_t k = 0;
    for (std::string_view ending : endings) {
        if (lower.size() > ending.size() && lower.ends_with(ending)) return "";
        wanted += (k == 0 ? "" : k + 1 == endings.size() ? " or " : ", ") + std::string(ending);
        ++k;
    }
    return cannot + "the name does not end in " + wanted;
}

OutputResult writeStandardOutput(std::string_view text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && std::fflush(stdout) == 0) return {};
    return {"cannot write to standard output: " + (errno != 0 ? reasonFor(errno) : std::string("a write failed"))};
}

void removeTemporariesOnInterrupt() {
    sigset_t caught;
    sigemptyset(&caught);
    bool any = false;
    for (const int interruption : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored when the program started (a job run in the background) stays so.
        struct sigaction now {};
        if (sigaction(interruption, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
        sigaddset(&caught, interruption);
        any = true;
    }
    if (!any) return;
    openTemporaries();
    if (pthread_sigmask(SIG_BLOCK, &caught, nullptr) != 0) return;
    try {
        // A thread that waits for the signal, rather than a handler: it may take the lock that
        // keeps the list whole, and no temporary is made or renamed once it holds it.
        std::thread([caught] {
            int interruption = 0;
            while (sigwait(&caught, &interruption) != 0) {
            }
            OpenTemporaries& t = openTemporaries();
            t.interrupted = true;
            t.lock.lock();
            if (!t.interruptedLine.empty()) {
                const std::string line = t.interruptedLine + "\n";
                [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, line.data(), line.size());
            }
            for (const auto& [folder, name] : t.open) unlinkat(folder, name.c_str(), 0);
            // Renamed first, so that the threads still at work make nothing more in it.
            for (const std::string& folder : t.folders) {
                const std::string gone = folder + "-interrupted";
                std::error_code ignored;
                std::filesystem::remove_all(::rename(folder.c_str(), gone.c_str()) == 0 ? gone : folder, ignored);
            }
            ::signal(interruption, SIG_DFL);
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, interruption);
            pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            raise(interruption);
            _exit(128 + interruption); // not reached: these signals end the program
        }).detach();
    } catch (const std::system_error&) {
        pthread_sigmask(SIG_UNBLOCK, &caught, nullptr);
    }
}

void removeFolderOnInterrupt(const std::string& path) {
    OpenTemporaries& t = openTemporaries();
    const std::lock_guard<std::mutex> hold(t.lock);
    t.folders.push_back(path);
}

void forgetFolderOnInterrupt(const std::string& path) {
    OpenTemporaries& t = openTemporaries();
    const std::lock_guard<std::mutex> hold(t.lock);
    std::erase(t.folders, path);
}

bool interrupted() { return openTemporaries().interrupted; }

void sayWhenInterrupted(const std::string& line) {
    OpenTemporaries& t = openTemporaries();
    const std::lock_guard<std::mutex> hold(t.lock);
    t.interruptedLine = line;
}

} // namespace quorvan
