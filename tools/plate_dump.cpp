#include "tools/plate_dump.h"

#include <charconv>
#include <cstdio>

#include "document/plate_buffer.h"

namespace quorvan {

namespace {

// Each record kind's fields, in the order the record holds them.
struct FieldLayout {
    RecordType type;
    const char* name;
    uint16_t size;          // bytes of the record (of a text record, before its characters)
    uint8_t words;          // fields held as words, then the colour byte (and a line's style byte)
    uint8_t count;          // every field
    const char* fields[10];
};

constexpr FieldLayout kRecordLayouts[] = {
    {RecordType::Line, "line", kLineRecordSize, 4, 6, {"x1", "y1", "x2", "y2", "colour", "style"}},
    {RecordType::Ellipse, "ellipse", kEllipseRecordSize, 8, 9,
     {"centreX", "centreY", "radiusX", "radiusY", "clipXMax", "clipYMax", "clipXMin", "clipYMin", "colour"}},
    {RecordType::Symbol, "symbol", kSymbolRecordSize, 3, 4, {"x", "y", "symbolIndex", "colour"}},
    {RecordType::Fill, "fill", kFillRecordSize, 2, 3, {"x", "y", "colour"}},
    {RecordType::Text, "text", kTextRecordHeaderSize, 4, 5, {"x", "y", "count", "page", "colour"}},
};

} // namespace

const char* plateKindName(uint16_t kind) {
    switch (kind) {
    case 0: return "SID/STAR";
    case 1: return "airport";
    case 2: return "approach";
    }
    return "unknown";
}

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
            w.stopPosition = at;
            w.stopReason = "no end byte";
            return w;
        }
        const uint8_t type = stream[at];
        if (type == kEndByte) {
            w.stopPosition = at;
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
            w.stopPosition = at;
            w.stopReason = "unknown type byte " + std::to_string(type);
            return w;
        }
        const FieldLayout& layout = kRecordLayouts[type];
        size_t size = layout.size;
        if (at + size <= length && layout.type == RecordType::Text) size += word(at + 5);
        if (at + size > length) {
            w.stop = layout.name + std::string(" record at ") + std::to_string(at) + " cut off by the end of file";
            w.stopJson = "\"stopped\": {\"position\": " + std::to_string(at) + ", \"reason\": \"cut " + layout.name + " record\"}";
            w.damaged = true;
            w.stopPosition = at;
            w.stopReason = std::string("cut ") + layout.name + " record";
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

DumpStatus dumpPlate(const std::vector<uint8_t>& file, bool json, std::string& out) {
    if (file.size() < kHeaderSize || !checkMagic(file.data())) {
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

} // namespace quorvan
