// A plate file as plate-tool dump meets it: its answer and its walk against the format's.
#include <algorithm>
#include <string>
#include <vector>

#include "document/plate_buffer.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "tools/plate_dump.h"

namespace quorvan::fuzz {

namespace {

// How many times `needle` occurs in `text`. std::search compares characters itself, where
// std::string::find calls memcmp, each call of which libFuzzer records as a comparison worth
// steering by: a quarter of this target's time, spent on nothing of the programs'.
size_t occurrences(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (auto at = std::search(text.begin(), text.end(), needle.begin(), needle.end()); at != text.end();
         at = std::search(at + 1, text.end(), needle.begin(), needle.end()))
        ++n;
    return n;
}

// The dump's walk and its answer, from the format.
void checkDump(const uint8_t* data, size_t size, std::string& failures) {
    const std::vector<uint8_t> file(data, data + size);
    std::string text, json;
    const DumpStatus status = dumpPlate(file, DumpOptions{false, true}, text);
    const DumpStatus jsonStatus = dumpPlate(file, DumpOptions{true, true}, json);
    if (status != jsonStatus) fail(failures, "dump: text and JSON answers differ");
    if (size < kHeaderSize || !checkMagic(data)) {
        if (status != DumpStatus::NotAPlate) fail(failures, "dump: a file without header or magic is not a plate");
        return;
    }
    const uint8_t* stream = data + kHeaderSize;
    const size_t limit = size - kHeaderSize;
    size_t stop = 0, records = 0;
    for (size_t n; (n = recordSizeAt(stream, limit, stop)) != 0; stop += n) ++records;
    const bool endByte = stop < limit && stream[stop] == kEndByte;
    const DumpStatus expected = endByte && size <= kPlateBufferSize ? DumpStatus::Sound : DumpStatus::Damaged;
    if (status != expected) fail(failures, "dump: the answer does not follow the walk");

    // The JSON: one member "position" a record and the stop's, which names where the walk ended.
    const std::string stopAt = std::string("\"") + (endByte ? "end" : "stopped") + "\": {\"position\":" + std::to_string(stop);
    if (occurrences(json, stopAt) != 1) fail(failures, "dump: the walk does not stop at " + std::to_string(stop));
    const size_t listed = occurrences(json, "\"position\":");
    if (listed != records + 1)
        fail(failures, "dump: " + std::to_string(listed - 1) + " records listed, " + std::to_string(records) +
                           " in the walk");
    // The text: its first line, a line a record (their characters are escaped) and the stop's,
    // and one more when the file is too long for the editor.
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (lines != records + 2 + (size > kPlateBufferSize ? 1 : 0))
        fail(failures, "dump: the text has " + std::to_string(lines) + " lines for " + std::to_string(records) + " records");
}

} // namespace

std::string runPlateDump(const uint8_t* data, size_t size) {
    std::string failures;
    checkDump(data, size, failures);
    return failures;
}

} // namespace quorvan::fuzz
