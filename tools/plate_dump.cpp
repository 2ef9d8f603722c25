#include "tools/plate_dump.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "document/plate_buffer.h"
#include "tools/dump_text.h"

namespace quorvan {

namespace {

// Printable ASCII as it is; quotes, backslashes and everything else escaped.
std::string escapeCharacters(const uint8_t* chars, uint16_t count) {
    std::string out;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t c = chars[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c <= 0x7E) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        }
    }
    return out;
}

constexpr const FieldLayout* kLayouts = kDumpLayouts;

constexpr uint16_t kRecordSizes[] = {kLineRecordSize, kEllipseRecordSize, kSymbolRecordSize, kFillRecordSize,
                                     kTextRecordHeaderSize};

// Appends a number in decimal, without a string of its own.
void appendNumber(std::string& out, unsigned value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// A record as recordLine and recordJson give it, appended to `out`.
void appendRecordLine(std::string& out, const DumpRecord& r) {
    char position[16];
    std::snprintf(position, sizeof position, "%6u  ", r.position);
    out += position;
    out += r.type;
    for (const auto& f : r.fields) {
        out += ' ';
        out += f.name;
        out += ' ';
        appendNumber(out, f.value);
    }
    if (r.hasText) {
        out += " \"";
        out += r.text;
        out += '"';
    }
}

void appendRecordJson(std::string& out, const DumpRecord& r) {
    out += "{\"position\": ";
    appendNumber(out, r.position);
    out += ", \"type\": \"";
    out += r.type;
    out += '"';
    for (const auto& f : r.fields) {
        out += ", \"";
        out += f.name;
        out += "\": ";
        appendNumber(out, f.value);
    }
    if (r.hasText) {
        out += ", \"chars\": \"";
        out += r.text;
        out += '"';
    }
    out += '}';
}

} // namespace

const char* plateKindName(uint16_t kind) {
    switch (kind) {
    case 0: return "SID/STAR";
    case 1: return "airport";
    case 2: return "approach";
    }
    return "unknown";
}

PlateWalk walkPlate(const std::vector<uint8_t>& file) {
    PlateWalk w;
    const uint8_t* stream = file.data() + kHeaderSize;
    const size_t length = file.size() - kHeaderSize;
    size_t at = 0;
    auto word = [&](size_t p) { return static_cast<uint16_t>(stream[p] | stream[p + 1] << 8); };
    for (;;) {
        if (at >= length) {
            w.stop = "end of file at " + std::to_string(at) + " before any end byte";
            w.stopJson = "\"stopped\": {\"position\": " + std::to_string(at) + ", \"reason\": \"end of file\"}";
            w.damaged = true;
            return w;
        }
        const uint8_t type = stream[at];
        if (type == kEndByte) {
            const size_t after = length - at - 1;
            w.stop = "end byte at " + std::to_string(at) + ", " + std::to_string(after) + " bytes after it";
            w.stopJson = "\"end\": {\"position\": " + std::to_string(at) + ", \"bytesAfter\": " + std::to_string(after) + "}";
            return w;
        }
        if (type > static_cast<uint8_t>(RecordType::Text)) {
            w.stop = "unknown type byte " + std::to_string(type) + " at " + std::to_string(at);
            w.stopJson = "\"stopped\": {\"position\": " + std::to_string(at) + ", \"reason\": \"unknown type byte " +
                         std::to_string(type) + "\"}";
            w.damaged = true;
            return w;
        }
        const FieldLayout& layout = kLayouts[type];
        size_t size = kRecordSizes[type];
        if (at + size <= length && layout.type == RecordType::Text) size += word(at + 5);
        if (at + size > length) {
            w.stop = layout.name + std::string(" record at ") + std::to_string(at) + " cut off by the end of file";
            w.stopJson = "\"stopped\": {\"position\": " + std::to_string(at) + ", \"reason\": \"cut " + layout.name + " record\"}";
            w.damaged = true;
            return w;
        }
        DumpRecord r{static_cast<uint16_t>(at), static_cast<uint16_t>(size), layout.name, {}, {}, false};
        r.fields.reserve(layout.count);
        size_t p = at + 1;
        for (uint8_t i = 0; i < layout.count; ++i) {
            if (i < layout.words) {
                r.fields.push_back({layout.fields[i], word(p)});
                p += 2;
            } else {
                r.fields.push_back({layout.fields[i], stream[p++]});
            }
        }
        if (layout.type == RecordType::Text) {
            r.text = escapeCharacters(stream + p, word(at + 5));
            r.hasText = true;
        }
        w.records.push_back(std::move(r));
        at += size;
    }
}

std::string recordLine(const DumpRecord& r) {
    std::string out;
    appendRecordLine(out, r);
    return out;
}

std::string recordJson(const DumpRecord& r) {
    std::string out;
    appendRecordJson(out, r);
    return out;
}

DumpStatus dumpPlateFromWalk(const std::vector<uint8_t>& file, bool json, std::string& out) {
    if (file.size() < kHeaderSize || file[0] != 'K' || file[1] != 'D' || file[2] != 'R') {
        out = file.size() < kHeaderSize ? "not a plate file: shorter than its 5-byte header"
                                        : "not a plate file: it does not begin with \"KDR\"";
        return DumpStatus::NotAPlate;
    }
    const uint16_t kind = static_cast<uint16_t>(file[3] | file[4] << 8);
    const PlateWalk w = walkPlate(file);
    const bool tooLong = file.size() > kPlateBufferSize;
    out.clear();
    if (json) {
        out += "{\"magic\": \"KDR\", \"kind\": " + std::to_string(kind) + ", \"kindName\": \"" + plateKindName(kind) +
               "\", \"fileBytes\": " + std::to_string(file.size()) + ", \"records\": [";
        for (size_t i = 0; i < w.records.size(); ++i) {
            out += i ? ",\n  " : "\n  ";
            appendRecordJson(out, w.records[i]);
        }
        out += w.records.empty() ? "], " : "\n], ";
        out += w.stopJson;
        if (tooLong) out += ", \"tooLong\": true";
        out += "}\n";
    } else {
        out += "magic KDR, kind " + std::to_string(kind) + " (" + plateKindName(kind) + "), " + std::to_string(file.size()) +
               " bytes\n";
        for (const DumpRecord& r : w.records) {
            appendRecordLine(out, r);
            out += '\n';
        }
        out += w.stop + "\n";
        if (tooLong) out += "longer than the 12006 bytes a plate buffer holds: the editor refuses it\n";
    }
    return w.damaged || tooLong ? DumpStatus::Damaged : DumpStatus::Sound;
}

namespace {

// The dump written straight from the bytes. plate-tool and the fuzz target dump every record of
// a plate, and a DumpRecord (two allocations) with each of its pieces appended on its own costs
// far more than the characters: this writer walks the stream once and writes the records
// (dump_text.cpp) into a buffer on the stack, appended to the answer a few kilobytes at a time.
// dumpPlateFromWalk is its plain twin; the tool tests hold them to the same bytes.

// The room on the stack; a record without its characters takes under 300 bytes.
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
            size_t recordSize = kRecordSizes[type];
            if (text && at + recordSize <= length) recordSize += wordOf(stream + at + 5);
            if (at + recordSize > length) {
                const std::string name = kLayouts[type].name;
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
