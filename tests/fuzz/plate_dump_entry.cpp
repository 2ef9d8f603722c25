// A plate file as plate-tool dump meets it: its answer and its walk against the format's.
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

// How often `needle` occurs in `text`, found by its first character and compared a character at a time: the harness's own
// search, which the fuzzer need not trace as it traces the program's comparisons.
size_t occurrences(const std::string& text, const char* needle) {
    const size_t length = std::strlen(needle);
    size_t count = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (static_cast<size_t>(end - at) >= length) {
        at = static_cast<const char*>(std::memchr(at, needle[0], static_cast<size_t>(end - at) - length + 1));
        if (at == nullptr) break;
        size_t k = 1;
        while (k < length && at[k] == needle[k]) ++k;
        if (k == length) ++count;
        ++at;
    }
    return count;
}

// How many times `c` occurs in `text`.
size_t count(const std::string& text, char c) {
    size_t n = 0;
    for (const char* at = text.data(), *end = at + text.size();
         (at = static_cast<const char*>(std::memchr(at, c, static_cast<size_t>(end - at)))) != nullptr; ++at)
        ++n;
    return n;
}

// The dump's walk and its answer, from the format. Both answers are written into strings kept
// from input to input, which then need no allocation, and the walk counts records without
// keeping any.
void checkDump(const uint8_t* data, size_t size, std::string& failures) {
    static std::string text, json;
    const DumpStatus status = dumpPlate(data, size, false, text);
    const DumpStatus jsonStatus = dumpPlate(data, size, true, json);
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
    if (occurrences(json, stopText) == 0) fail(failures, "dump: the walk does not stop at " + std::to_string(stop));
    const size_t listed = occurrences(json, "{\"position\": ");
    if (listed != records + 1)
        fail(failures, "dump: " + std::to_string(listed - 1) + " records listed, " + std::to_string(records) + " in the walk");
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
