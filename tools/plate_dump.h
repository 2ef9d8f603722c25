#pragma once
// What a plate file holds, record by record, as text or as one JSON document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvan {

enum class DumpStatus : int {
    Sound = 0,
    Damaged = 1,  // dumped as far as it goes
    NotAPlate = 2 // shorter than 5 bytes or without the magic; `out` holds the message
};

DumpStatus dumpPlate(const std::vector<uint8_t>& file, bool json, std::string& out);

// One record of the walk, as dump shows it.
struct DumpField {
    const char* name;
    uint16_t value;
};
struct DumpRecord {
    uint16_t position;    // in the stream, after the 5-byte header
    uint16_t size;        // bytes it takes in the stream
    const char* type;     // "line", "ellipse", "symbol", "fill", "text"
    std::vector<DumpField> fields;
    std::string text;     // a text record's characters, escaped
    bool hasText = false;
};

// The records of a plate file's stream up to where dump stops: the end byte, an unknown type
// byte, a record cut off by the end of the file, or the end of the file itself.
struct PlateWalk {
    std::vector<DumpRecord> records;
    std::string stop;     // why the walk ended, as a sentence
    std::string stopJson; // the same as JSON members
    bool damaged = false;
    size_t stopPosition = 0; // in the stream, where the walk ended
    std::string stopReason;  // of a damaged stream, in a few words: "no end byte",
                             // "unknown type byte 9", "cut text record"
};

// `file` holds at least the 5-byte header.
PlateWalk walkPlate(const std::vector<uint8_t>& file);

const char* plateKindName(uint16_t kind);

// A record as one line of dump's text ("    17  text x 4 ... \"A\"", no new line) and as
// one JSON object.
std::string recordLine(const DumpRecord& record);
std::string recordJson(const DumpRecord& record);

} // namespace quorvan
