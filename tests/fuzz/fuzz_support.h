#pragma once
// Helpers of the fuzz entries: a scratch directory per process, whole-file reads and writes,
// and an independent walk of a record stream written from the plate file format.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "state/state.h"

namespace quorvan::fuzz {

using Bytes = std::vector<uint8_t>;

// A directory of this process under $QUORVAN_FUZZ_SCRATCH, /dev/shm or the temporary directory,
// created empty on the first call for each name and removed when the process ends normally.
std::filesystem::path scratchDirectory(const std::string& name);
// Removes everything inside `dir`.
void emptyDirectory(const std::filesystem::path& dir);

void writeBytes(const std::filesystem::path& path, const uint8_t* data, size_t size);
inline void writeBytes(const std::filesystem::path& path, const Bytes& b) { writeBytes(path, b.data(), b.size()); }
// False when the file cannot be read.
bool readBytes(const std::filesystem::path& path, Bytes& out);

// Where a walk of the stream (positions from the first byte after the header) ends, following
// the file format: at the end byte, at a type byte other than 0 to 4, before a record whose
// fields run past `limit` bytes, or at `limit`.
struct StreamWalk {
    size_t stop = 0;
    size_t records = 0;
    std::vector<uint16_t> symbolIndices; // of every SymbolRecord walked
};
StreamWalk walkStream(const uint8_t* stream, size_t limit);
// The record's size when a whole one of a known type starts at `at`, else 0.
size_t recordSizeAt(const uint8_t* stream, size_t limit, size_t at);

inline uint16_t wordAt(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Every cell of `from` into `to`, as a fresh State of the same program has them when `from`
// is one: a state reset in place, without a new allocation.
void copyCells(State& to, const State& from);

// Appends a failure line to `failures`.
void fail(std::string& failures, const std::string& what);

} // namespace quorvan::fuzz
