// A plate file as plate-tool dump meets it: its answer and its walk against the format's.
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/plate_buffer.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "tools/plate_dump.h"

namespace quorvan::fuzz {

namespace {

constexpr size_t kFileMax = kPlateBufferSize; // 12,006

bool hasMagic(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 'K' && data[1] == 'D' && data[2] == 'R';
}

// The bytes of `word` equal to the byte repeated in `pattern`, as their top bits: exact, no
// carry crosses a byte.
uint64_t equalBytes(uint64_t word, uint64_t pattern) {
    constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = word ^ pattern;
    return ~(((x & kLow) + kLow) | x) & ~kLow;
}

// Where `c` occurs in `text`, handed to `found` in order. Both answers are read whole; eight
// characters at a time, without a call for each match (memchr) or a comparison the fuzzer
// traces (memcmp), reading them costs less than writing them.
template <typename Found>
void eachByte(const std::string& text, char c, Found found) {
    const uint64_t pattern = 0x0101010101010101ull * static_cast<uint8_t>(c);
    const char* const data = text.data();
    const size_t size = text.size();
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        uint64_t word;
        std::memcpy(&word, data + at, 8);
        for (uint64_t m = equalBytes(word, pattern); m != 0; m &= m - 1)
            found(at + static_cast<size_t>(std::countr_zero(m)) / 8);
    }
    for (; at < size; ++at)
        if (data[at] == c) found(at);
}

// A needle found by its '{': in the JSON one stands at each record, where a quote stands twenty
// times.
struct Needle {
    explicit Needle(const char* n) : chars(n), length(std::strlen(n)) {
        const char* brace = std::strchr(n, '{');
        anchor = brace != nullptr ? static_cast<size_t>(brace - n) : 0;
    }
    const char* chars;
    size_t length;
    size_t anchor = 0;
    size_t count = 0; // occurrences seen

    // Looks at the text around a '{' at `at`.
    void look(const std::string& text, size_t at) {
        if (at < anchor || text.size() - (at - anchor) < length) return;
        const char* start = text.data() + (at - anchor);
        size_t k = 0;
        for (uint64_t a, b; k + 8 <= length; k += 8) {
            std::memcpy(&a, start + k, 8);
            std::memcpy(&b, chars + k, 8);
            if (a != b) return;
        }
        while (k < length && start[k] == chars[k]) ++k;
        if (k == length) ++count;
    }
};

// How often each needle (each with a '{') occurs in `text`, in one reading of it.
void countEach(const std::string& text, Needle& first, Needle& second) {
    eachByte(text, '{', [&](size_t at) {
        first.look(text, at);
        second.look(text, at);
    });
}

// How many times `c` occurs in `text`.
size_t count(const std::string& text, char c) {
    size_t n = 0;
    eachByte(text, c, [&](size_t) { ++n; });
    return n;
}

// The dump's walk and its answer, from the format.
void checkDump(const uint8_t* data, size_t size, std::string& failures) {
    const std::vector<uint8_t> file(data, data + size);
    std::string text, json;
    const DumpStatus status = dumpPlate(file, false, text);
    const DumpStatus jsonStatus = dumpPlate(file, true, json);
    if (status != jsonStatus) fail(failures, "dump: text and JSON answers differ");
    if (size < kHeaderSize || !hasMagic(data, size)) {
        if (status != DumpStatus::NotAPlate) fail(failures, "dump: a file without header or magic is not a plate");
        return;
    }
    const uint8_t* stream = data + kHeaderSize;
    const size_t limit = size - kHeaderSize;
    size_t stop = 0, records = 0;
    for (size_t n; (n = recordSizeAt(stream, limit, stop)) != 0; stop += n) ++records;
    const bool endByte = stop < limit && stream[stop] == kEndByte;
    const DumpStatus expected = endByte && size <= kFileMax ? DumpStatus::Sound : DumpStatus::Damaged;
    if (status != expected) fail(failures, "dump: the answer does not follow the walk");
    char stopText[64];
    std::snprintf(stopText, sizeof stopText, "\"%s\": {\"position\": %zu,", endByte ? "end" : "stopped", stop);
    Needle stopAt(stopText), record("{\"position\": ");
    countEach(json, stopAt, record);
    if (stopAt.count == 0) fail(failures, "dump: the walk does not stop at " + std::to_string(stop));
    if (record.count != records + 1)
        fail(failures, "dump: " + std::to_string(record.count - 1) + " records listed, " + std::to_string(records) +
                           " in the walk");
    // The text: its first line, a line a record (their characters are escaped) and the stop's,
    // and one more when the file is too long for the editor.
    const size_t lines = count(text, '\n');
    if (lines != records + 2 + (size > kFileMax ? 1 : 0))
        fail(failures, "dump: the text has " + std::to_string(lines) + " lines for " + std::to_string(records) + " records");
}

} // namespace

std::string runPlateDump(const uint8_t* data, size_t size) {
    std::string failures;
    checkDump(data, size, failures);
    return failures;
}

} // namespace quorvan::fuzz
