#include "tools/plate_dump.h"

#include <charconv>
#include <cstring>

#include "document/plate_buffer.h"
#include "tools/dump_text.h"

namespace quorvan {

const char* plateKindName(uint16_t kind) {
    switch (kind) {
    case 0: return "SID/STAR";
    case 1: return "airport";
    case 2: return "approach";
    }
    return "unknown";
}

namespace {

// The dump written straight from the bytes. plate-tool and the fuzz target dump every record of
// a plate, and a DumpRecord (two allocations) with each of its pieces appended on its own costs
// far more than the characters: this writer walks the stream once and writes the records
// (dump_text.cpp) into a buffer on the stack, appended to the answer a few kilobytes at a time.
// dumpPlateFromWalk is its plain twin; the tool tests hold them to the same bytes.

// The answer's next few kilobytes, on the stack: appended to it whenever a record or a run of
// characters might not fit.
class Chunk {
public:
    explicit Chunk(std::string& out) : out_(out) {}
    ~Chunk() { flush(); }
    // A pointer with `room` bytes behind it.
    char* at(size_t room) {
        if (static_cast<size_t>(buffer_ + sizeof buffer_ - end_) < room) flush();
        return end_;
    }
    void done(char* end) { end_ = end; }
    void flush() {
        out_.append(buffer_, static_cast<size_t>(end_ - buffer_));
        end_ = buffer_;
    }

private:
    std::string& out_;
    char buffer_[8192];
    char* end_ = buffer_;
};

uint16_t wordOf(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr size_t kCharsAtOnce = 64; // characters escaped between two looks at the room

template <bool Json>
void putChars(Chunk& chunk, const uint8_t* chars, size_t count) {
    static constexpr char kOpen[2][16] = {" \"", ", \"chars\": \""};
    char* p = chunk.at(kDumpRecordRoom);
    std::memcpy(p, kOpen[Json], 16);
    p += Json ? 12 : 2;
    while (count > 0) {
        const size_t n = count < kCharsAtOnce ? count : kCharsAtOnce;
        chunk.done(p);
        p = putDumpChars(chunk.at(kCharsAtOnce * kDumpCharRoom + 16), chars, n);
        chars += n;
        count -= n;
    }
    *p++ = '"';
    chunk.done(p);
}

void appendSize(std::string& out, size_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

template <bool Json>
DumpStatus writeDump(const uint8_t* file, size_t size, std::string& out) {
    const uint16_t kind = static_cast<uint16_t>(file[3] | file[4] << 8);
    const bool tooLong = size > kPlateBufferSize;
    out.clear();
    if (Json) {
        out += "{\"magic\": \"KDR\", \"kind\": ";
        appendSize(out, kind);
        out += ", \"kindName\": \"";
        out += plateKindName(kind);
        out += "\", \"fileBytes\": ";
        appendSize(out, size);
        out += ", \"records\": [";
    } else {
        out += "magic KDR, kind ";
        appendSize(out, kind);
        out += " (";
        out += plateKindName(kind);
        out += "), ";
        appendSize(out, size);
        out += " bytes\n";
    }

    const uint8_t* stream = file + kHeaderSize;
    const size_t length = size - kHeaderSize;
    size_t at = 0;
    bool damaged = true;
    std::string stop;
    {
        Chunk chunk(out);
        for (;;) {
            if (at >= length) {
                stop = Json ? "\"stopped\": {\"position\": " + std::to_string(at) + ", \"reason\": \"end of file\"}"
                            : "end of file at " + std::to_string(at) + " before any end byte";
                break;
            }
            const uint8_t type = stream[at];
            if (type == kEndByte) {
                const size_t after = length - at - 1;
                stop = Json ? "\"end\": {\"position\": " + std::to_string(at) + ", \"bytesAfter\": " +
                                  std::to_string(after) + "}"
                            : "end byte at " + std::to_string(at) + ", " + std::to_string(after) + " bytes after it";
                damaged = false;
                break;
            }
            if (type > static_cast<uint8_t>(RecordType::Text)) {
                stop = Json ? "\"stopped\": {\"position\": " + std::to_string(at) + ", \"reason\": \"unknown type byte " +
                                  std::to_string(type) + "\"}"
                            : "unknown type byte " + std::to_string(type) + " at " + std::to_string(at);
                break;
            }
            const bool text = type == static_cast<uint8_t>(RecordType::Text);
            size_t recordSize = kDumpLayouts[type].size;
            if (text && at + recordSize <= length) recordSize += wordOf(stream + at + 5);
            if (at + recordSize > length) {
                const std::string name = kDumpLayouts[type].name;
                stop = Json ? "\"stopped\": {\"position\": " + std::to_string(at) + ", \"reason\": \"cut " + name +
                                  " record\"}"
                            : name + " record at " + std::to_string(at) + " cut off by the end of file";
                break;
            }
            const uint8_t* record = stream + at;
            char* p = chunk.at(kDumpRecordRoom);
            const uint16_t position = static_cast<uint16_t>(at);
            p = Json ? putDumpJson(p, at == 0, position, record) : putDumpLine(p, position, record);
            if (text) {
                chunk.done(p);
                putChars<Json>(chunk, record + kTextRecordHeaderSize, wordOf(record + 5));
                p = chunk.at(8);
            }
            *p++ = Json ? '}' : '\n';
            chunk.done(p);
            at += recordSize;
        }
    }
    if (Json) {
        out += at == 0 ? "], " : "\n], ";
        out += stop;
        if (tooLong) out += ", \"tooLong\": true";
        out += "}\n";
    } else {
        out += stop;
        out += '\n';
        if (tooLong) out += "longer than the 12006 bytes a plate buffer holds: the editor refuses it\n";
    }
    return damaged || tooLong ? DumpStatus::Damaged : DumpStatus::Sound;
}

} // namespace

DumpStatus dumpPlate(const uint8_t* file, size_t size, bool json, std::string& out) {
    if (size < kHeaderSize || file[0] != 'K' || file[1] != 'D' || file[2] != 'R') {
        out = size < kHeaderSize ? "not a plate file: shorter than its 5-byte header"
                                 : "not a plate file: it does not begin with \"KDR\"";
        return DumpStatus::NotAPlate;
    }
    return json ? writeDump<true>(file, size, out) : writeDump<false>(file, size, out);
}

DumpStatus dumpPlate(const std::vector<uint8_t>& file, bool json, std::string& out) {
    return dumpPlate(file.data(), file.size(), json, out);
}

} // namespace quorvan
