// A plate file as plate-tool dump meets it: its answer and its walk against the format's.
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

// The dump's walk and its answer, from the format.
void checkDump(const uint8_t* data, size_t size, std::string& failures) {
    const Bytes file(data, data + size);
    std::string text, json;
    const DumpStatus status = dumpPlate(file, false, text);
    const DumpStatus jsonStatus = dumpPlate(file, true, json);
    if (status != jsonStatus) fail(failures, "dump: text and JSON answers differ");
    if (size < kHeaderSize || !hasMagic(data, size)) {
        if (status != DumpStatus::NotAPlate) fail(failures, "dump: a file without header or magic is not a plate");
        return;
    }
    const StreamWalk walk = walkStream(data + kHeaderSize, size - kHeaderSize);
    const bool endByte = walk.stop < size - kHeaderSize && data[kHeaderSize + walk.stop] == kEndByte;
    const DumpStatus expected = endByte && size <= kFileMax ? DumpStatus::Sound : DumpStatus::Damaged;
    if (status != expected) fail(failures, "dump: the answer does not follow the walk");
    const std::string stop = endByte ? "\"end\": {\"position\": " + std::to_string(walk.stop) + ","
                                     : "\"stopped\": {\"position\": " + std::to_string(walk.stop) + ",";
    if (occurrences(json, stop.c_str()) == 0) fail(failures, "dump: the walk does not stop at " + std::to_string(walk.stop));
    const size_t records = occurrences(json, "{\"position\": ");
    if (records != walk.records + 1) fail(failures, "dump: " + std::to_string(records - 1) + " records listed, " +
                                                        std::to_string(walk.records) + " in the walk");
}

} // namespace

std::string runPlateDump(const uint8_t* data, size_t size) {
    std::string failures;
    checkDump(data, size, failures);
    return failures;
}

} // namespace quorvan::fuzz
