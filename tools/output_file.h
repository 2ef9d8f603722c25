#pragma once
// Every file plate-tool writes (pictures, PDF booklets, SVG images, thumbnails, diff pictures,
// text) is written whole or not at all: under a short temporary name in the target's folder,
// flushed to the disk, then renamed over the target, and the folder flushed with its new name.
// Whatever fails on the way, and SIGINT, SIGTERM or SIGHUP too, the temporary goes and the
// target is left as it was.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace quorvan {

// The bytes of one output on their way to its temporary file.
class OutputStream {
public:
    explicit OutputStream(int fd) : fd_(fd) {}
    // False once a write has failed; nothing more is written then, and the reason is kept.
    bool write(const void* data, size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }
    bool failed() const { return error_ != 0; }
    int error() const { return error_; } // the errno of the failed write

private:
    int fd_;
    int error_ = 0;
};

// Makes an output: writes its bytes to `out` and returns "", or returns why they cannot be
// made, as a phrase ("cannot make the PDF: out of memory"). A failed write to `out` is the
// writer's to report; the producer may just stop.
using OutputProducer = std::function<std::string(OutputStream& out)>;

struct OutputResult {
    std::string error; // empty when written; else one line without a newline, e.g.
                       // "cannot write 'a.png': no space left on device"
    bool ok() const { return error.empty(); }
};

// Writes what `produce` makes to `path`, replacing the regular file of that name (a symbolic
// link there is replaced itself, as rename replaces it; what it points to stays as it was).
// Refused before anything is made: a name that is, or leads to, a folder, a device, a FIFO or
// a socket. Safe to call from several threads at once.
OutputResult writeOutputFile(const std::string& path, const OutputProducer& produce);
OutputResult writeOutputFile(const std::string& path, std::string_view bytes);

// Many outputs written as one batch (a picture of each of 20,000 plates): each file is written
// as writeOutputFile writes it and flushed to the disk by the thread that writes it, but the
// folders that take the new names are flushed once each, by finish, rather than once a file.
// Every file is whole under its name as soon as write returns; once finish returns, every one
// is on the disk. A crash in between may leave a target as it was, never a part of a file.
// write is safe to call from several threads at once. The folders are flushed by the names
// they were written by: finish before a folder of the batch is renamed (a site put in place).
class OutputBatch {
public:
    OutputBatch() = default;
    ~OutputBatch() { finish(); }
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

    OutputResult write(const std::string& path, const OutputProducer& produce);
    OutputResult write(const std::string& path, std::string_view bytes);
    // Flushes each folder written into since the last finish.
    void finish();

private:
    std::mutex lock_;
    std::set<std::string> folders_; // the folders written into, as their paths name them
};

// "" when writeOutputFile would take `path` (its folder is there; it is not, and does not lead
// to, a folder, a device, a FIFO or a socket) and its name ends in one of `endings` (".png",
// compared in any case); otherwise the one line saying why not, so that a command can refuse
// before it writes anything.
std::string checkOutputName(const std::string& path, std::initializer_list<std::string_view> endings);

// Writes `text` to standard output and flushes it, for a command's whole output there: a
// full disk or a closed stream is an error too ("cannot write to standard output: no space
// left on device").
OutputResult writeStandardOutput(std::string_view text);

// Called first by a program that writes outputs, before it starts any thread. From then on
// SIGINT, SIGTERM and SIGHUP (those not ignored when the program started) are taken by a
// thread of the writer's, which removes every temporary being written and then ends the
// program by the same signal, as if it had not been caught.
void removeTemporariesOnInterrupt();

// A folder that is a temporary as a whole (a site being made beside the one it replaces): from
// now on such a signal removes it too, with all it holds, until it is forgotten (once it has
// been put in place, or removed).
void removeFolderOnInterrupt(const std::string& path);
void forgetFolderOnInterrupt(const std::string& path);

// Whether such a signal is ending the program: what fails from then on fails because its
// temporaries are going, and is not worth a word.
bool interrupted();
// The line such a signal has said on standard error (with its newline) before it ends the
// program, in place of whatever it made fail: what it interrupted. "" for none.
void sayWhenInterrupted(const std::string& line);

} // namespace quorvan
