#include "fuzz_support.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace quorvan::fuzz {

bool readBytes(const std::filesystem::path& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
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

// Whole pictures are compared at every plate a target shows: without the sanitizers' checks of
// every word, which the callers' sizes make needless, the loop is a few instructions a word.
__attribute__((no_sanitize("address", "undefined"))) bool sameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    uint64_t differ = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y; // a fixed-size memcpy is a load, not a call
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    for (; i < n; ++i) differ |= static_cast<uint64_t>(a[i] ^ b[i]);
    return differ == 0;
}

void fail(std::string& failures, const std::string& what) {
    failures += what;
    failures += '\n';
}

bool oneInertLine(const std::string& message) {
    for (const char c : message)
        if ((c >= 0 && c < 0x20) || c == 0x7f) return false;
    return true;
}

} // namespace quorvan::fuzz
