#pragma once
// Helpers of the fuzz entries: a whole-file read, and an independent walk of a record stream
// written from the plate file format.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvan::fuzz {

using Bytes = std::vector<uint8_t>;

// False when the file cannot be read.
bool readBytes(const std::filesystem::path& path, Bytes& out);

// Whether the bytes start with the plate files' magic, "KDR".
inline bool hasMagic(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 'K' && data[1] == 'D' && data[2] == 'R';
}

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

// Whether two runs of bytes are the same. The entries compare with this, a word at a time,
// rather than with memcmp (operator== of vectors, strings and arrays, std::equal): libFuzzer
// records the operands of every memcmp the process makes, which costs time at every one of the
// entries' own comparisons and tells the fuzzer nothing about the programs.
bool sameBytes(const uint8_t* a, const uint8_t* b, size_t n);
inline bool sameBytes(const Bytes& a, const Bytes& b) {
    return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size());
}

// Appends a failure line to `failures`.
void fail(std::string& failures, const std::string& what);

// Whether a message is one line with no byte that could steer a terminal (C0 controls and DEL).
bool oneInertLine(const std::string& message);

} // namespace quorvan::fuzz
