/*
 * Gives the fuzz entries their files and a second reading of a record stream to compare the
 * programs with. Scratch directories hang under one root per process and are remembered by name. A
 * failed write aborts the process, while a failed read is reported to the caller. walkStream
 * advances by the sizes recordSizeAt returns, and a size of 0 ends the walk.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <system_error>

namespace quorvan::fuzz {

namespace fs = std::filesystem;

namespace {

// The process's own directory, made on first use and removed at exit.
class ScratchRoot {
public:
    ScratchRoot() {
        std::error_code ignored;
        fs::path base = "/dev/shm";
        if (const char* given = std::getenv("QUORVAN_FUZZ_SCRATCH")) base = given;
        // A given directory that is missing or not writable falls back to the temporary directory,
        // not to /dev/shm.
        if (!fs::is_directory(base, ignored) || access(base.c_str(), W_OK) != 0) base = fs::temp_directory_path();
        std::string pattern = (base / "quorvan-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchRoot() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

ScratchRoot& root() {
    static ScratchRoot r;
    return r;
}

} // namespace

fs::path scratchDirectory(const std::string& name) {
    static std::map<std::string, fs::path> made;
    auto found = made.find(name);
    if (found != made.end()) return found->second;
    fs::path dir = root().path() / name;
    fs::create_directories(dir);
    made.emplace(name, dir);
    return dir;
}

// The directory itself stays, so the path remembered by scratchDirectory remains usable.
void emptyDirectory(const fs::path& dir) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) fs::remove_all(entry.path(), ignored);
}

void writeBytes(const fs::path& path, const uint8_t* data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        // A short write only goes round the loop again for the rest.
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    close(fd);
}

bool readBytes(const fs::path& path, Bytes& out) {
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t chunk[16384];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        // On a read error `out` keeps the bytes read so far.
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    close(fd);
    return true;
}

size_t recordSizeAt(const uint8_t* stream, size_t limit, size_t at) {
    if (at >= limit) return 0;
    size_t size = 0;
    switch (stream[at]) {
    case 0: size = 11; break;
    case 1: size = 18; break;
    case 2: size = 8; break;
    case 3: size = 6; break;
    case 4:
        // The ten fixed bytes must be there before the length word at offset 5 is read. A word of
        // 3 makes a record of 13 bytes, refused when only 12 remain.
        if (at + 10 > limit) return 0;
        size = 10 + static_cast<size_t>(wordAt(stream + at + 5));
        break;
    default: return 0;
    }
    return at + size <= limit ? size : 0;
}

StreamWalk walkStream(const uint8_t* stream, size_t limit) {
    StreamWalk w;
    size_t at = 0;
    while (at < limit) {
        const size_t size = recordSizeAt(stream, limit, at);
        // A type 3 record followed by a type byte of 9 leaves one record and a stop of 6.
        if (size == 0) break;
        if (stream[at] == 2) w.symbolIndices.push_back(wordAt(stream + at + 5));
        ++w.records;
        at += size;
    }
    w.stop = at;
    return w;
}

// Copied member by member: a part of State not listed here keeps its value from the previous
// input.
void copyCells(State& to, const State& from) {
    to.program = from.program;
    to.shared = from.shared;
    to.plate = from.plate;
    to.graphics = from.graphics;
    to.symbols = from.symbols;
    to.editor = from.editor;
    to.title = from.title;
}

void fail(std::string& failures, const std::string& what) {
    failures += what;
    failures += '\n';
}

} // namespace quorvan::fuzz
