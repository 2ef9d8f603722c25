#pragma once
// Reading a file named on the command line: opened once, checked to be a regular file, a pipe
// or a FIFO ("-" is standard input), read with a bound. Whatever the user points it at (a
// folder, a device, a socket, a file that never ends, a FIFO nobody writes to, one without
// permission), the answer is the bytes or one line saying why not, and the call never waits
// for a writer that is not there or reads past the bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvan {

// The most each kind of file can hold: a plate file (its 12,006-byte buffer), the part of a
// user.shp the programs read (3 + 1 + 25 x 18), a key script (far more than any script needs).
constexpr std::size_t kPlateFileMost = 12006;
constexpr std::size_t kUserSymbolFileMost = 454;
constexpr std::size_t kKeyScriptMost = 4 * 1024 * 1024;

struct InputFile {
    std::vector<uint8_t> bytes; // the file's first bytes, at most `most` of them
    bool longer = false;        // the file holds more than `most` bytes; only `most` are in `bytes`
    std::string error;          // empty when read; otherwise one line without a newline, e.g.
                                // "cannot read the plate file 'samples': is a folder"
    std::string reason;         // the reason alone, as `error` ends: "is a folder"
    bool ok() const { return error.empty(); }
};

// Reads the file at `path`: at most `most` bytes, plus one more to tell whether the file is
// longer (`longer`). `what` names the file in the message ("plate file", "symbol file",
// "key script"). What `longer` means (refused, or the rest ignored) is the caller's choice.
// Throws nothing but std::bad_alloc, and that only for a `most` too large to hold.
InputFile readInputFile(const std::string& path, std::size_t most, const std::string& what);

// Empty for the mode of a regular file; otherwise what the file is instead, as a message says
// it: "is a folder", "is a device", "is a FIFO (named pipe)", "is a socket".
std::string notRegularFile(unsigned mode);

} // namespace quorvan
