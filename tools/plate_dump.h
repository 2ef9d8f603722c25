#pragma once
// What a plate file holds, record by record, as text or as one JSON document: the walk of its
// records, and their writing.
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/plate_buffer.h"

namespace quorvan {

enum class DumpStatus : int {
    Sound = 0,
    Damaged = 1,  // dumped as far as it goes
    NotAPlate = 2 // shorter than 5 bytes or without the magic; `out` holds the message
};

struct DumpOptions {
    bool json = false;
    // The stream position of each record, the file's size and where the walk stopped: left out
    // (--no-offsets), a record removed changes no other line.
    bool offsets = true;
};

DumpStatus dumpPlate(const std::vector<uint8_t>& file, const DumpOptions& options, std::string& out);

// One record of the walk, its fields as the record holds them. It refers to the bytes of the
// file it was walked from, which must outlive it.
struct DumpField {
    const char* name;
    uint16_t value;
};
// The fields of a record: at most ten, kept in place.
class DumpFields {
public:
    void push_back(DumpField f) { items_[count_++] = f; }
    const DumpField* begin() const { return items_.data(); }
    const DumpField* end() const { return items_.data() + count_; }
    size_t size() const { return count_; }
    const DumpField& operator[](size_t i) const { return items_[i]; }

private:
    std::array<DumpField, 10> items_{};
    uint8_t count_ = 0;
};
struct DumpRecord {
    uint16_t position;               // in the stream, after the 5-byte header
    uint16_t size;                   // bytes it takes in the stream
    RecordType type;
    DumpFields fields;
    std::span<const uint8_t> chars;  // a text record's characters, in the file
};

// Where and why the walk stopped.
enum class WalkStop : uint8_t { EndByte, EndOfFile, UnknownType, CutRecord };

// The records of a plate file's stream up to where dump stops: the end byte, an unknown type
// byte, a record cut off by the end of the file, or the end of the file itself.
struct PlateWalk {
    std::vector<DumpRecord> records;
    WalkStop stop = WalkStop::EndOfFile;
    size_t stopPosition = 0;  // in the stream
    uint8_t stopType = 0;     // the unknown type byte, or the cut record's type
    size_t bytesAfterEnd = 0; // after the end byte
    bool damaged() const { return stop != WalkStop::EndByte; }
};

// `file` holds at least the 5-byte header; the walk's records refer to its bytes.
PlateWalk walkPlate(const std::vector<uint8_t>& file);

const char* plateKindName(uint16_t kind);

// Each record kind's fields, in the order the record holds them: words first, then bytes.
struct RecordLayout {
    const char* name;       // "line", "ellipse", "symbol", "fill", "text"
    uint16_t size;          // bytes of the record (of a text record, before its characters)
    uint8_t words;          // fields held as words, then the colour byte (and a line's style byte)
    uint8_t count;          // every field
    const char* fields[10];
};
const RecordLayout& recordLayout(RecordType type);
const char* recordTypeName(RecordType type);

// A record as one line of dump's text ("    17  text x 4 ... \"A\"", no new line; without the
// position column when `offsets` is false) and as one JSON object.
std::string recordLine(const DumpRecord& record, bool offsets = true);
// The same appended to `out`; without a text record's characters, and without the field named
// `leftOut` when one is named.
void appendRecordLine(std::string& out, const DumpRecord& record, bool offsets = true, bool withChars = true,
                      const char* leftOut = nullptr);
nlohmann::ordered_json recordJson(const DumpRecord& record, bool offsets = true);
// A text record's characters as the text shows them between its quotes: printable ASCII as it
// is, quotes and backslashes after a backslash, every other code as \u00XX.
std::string escapedChars(std::span<const uint8_t> chars);
// The characters as a JSON string holds them: each code the character of that number.
std::string charsAsUnicode(std::span<const uint8_t> chars);
// Why the walk stopped, as the sentence of the text's last line and as a JSON member.
std::string stopSentence(const PlateWalk& walk, bool offsets = true);
void putStop(nlohmann::ordered_json& document, const PlateWalk& walk, bool offsets = true);
// Of a damaged stream, in a few words: "no end byte", "unknown type byte 9", "cut line record".
std::string stopReason(const PlateWalk& walk);

// A JSON object as text, ending in a new line: one member a line, and an array member with one
// element a line.
std::string jsonLines(const nlohmann::ordered_json& document);

} // namespace quorvan
