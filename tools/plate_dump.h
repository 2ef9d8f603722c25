#pragma once
// What a plate file holds, record by record, as text or as one JSON document: the walk of its
// records, and their writing.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/record_walk.h"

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

DumpStatus dumpPlate(std::span<const uint8_t> file, const DumpOptions& options, std::string& out);

// The records of a plate file's stream up to where the walk stops (format/record_walk.h): the
// end byte, an unknown type byte, a record cut off by the end of the file, or the end of the
// file itself. Its records refer to the bytes of the file it was walked from, which must
// outlive it.
struct PlateWalk {
    std::vector<Record> records;
    WalkStop stop = WalkStop::EndOfBytes;
    size_t stopPosition = 0;  // in the stream, as a record's position is
    uint8_t stopType = 0;     // the unknown type byte, or the cut record's type
    size_t bytesAfterEnd = 0; // after the end byte
    bool damaged() const { return stop != WalkStop::EndByte; }
};

// `file` holds at least the 5-byte header.
PlateWalk walkPlate(std::span<const uint8_t> file);

// A record as one line of dump's text ("    17  text x 4 ... \"A\"", no new line; without the
// position column when `offsets` is false) and as one JSON object.
std::string recordLine(const Record& record, bool offsets = true);
// The same appended to `out`; without its characters (and the field that counts them) when
// `withChars` is false.
void appendRecordLine(std::string& out, const Record& record, bool offsets = true, bool withChars = true);
nlohmann::ordered_json recordJson(const Record& record, bool offsets = true);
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
// Where and how a damaged stream is damaged, as render, diff and publish say it: "damaged at
// stream position 294 (cut line record)", the position the dump lists the record at.
std::string damageAt(const PlateWalk& walk);

// A JSON object as text, ending in a new line: one member a line, and an array member with one
// element a line.
std::string jsonLines(const nlohmann::ordered_json& document);

} // namespace quorvan
