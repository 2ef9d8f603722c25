#include "tools/plate_dump.h"

#include <cstdio>

namespace quorvan {

namespace {

using Json = nlohmann::ordered_json;

constexpr RecordLayout kRecordLayouts[] = {
    {"line", kLineRecordSize, 4, 6, {"x1", "y1", "x2", "y2", "colour", "style"}},
    {"ellipse", kEllipseRecordSize, 8, 9,
     {"centreX", "centreY", "radiusX", "radiusY", "clipXMax", "clipYMax", "clipXMin", "clipYMin", "colour"}},
    {"symbol", kSymbolRecordSize, 3, 4, {"x", "y", "symbolIndex", "colour"}},
    {"fill", kFillRecordSize, 2, 3, {"x", "y", "colour"}},
    {"text", kTextRecordHeaderSize, 4, 5, {"x", "y", "count", "page", "colour"}},
};

} // namespace

const RecordLayout& recordLayout(RecordType type) { return kRecordLayouts[static_cast<size_t>(type)]; }

const char* plateKindName(uint16_t kind) {
    switch (kind) {
    case 0: return "SID/STAR";
    case 1: return "airport";
    case 2: return "approach";
    }
    return "unknown";
}

const char* recordTypeName(RecordType type) { return recordLayout(type).name; }

PlateWalk walkPlate(const std::vector<uint8_t>& file) {
    PlateWalk w;
    const uint8_t* stream = file.data() + kHeaderSize;
    const size_t length = file.size() - kHeaderSize;
    size_t at = 0;
    auto word = [&](size_t p) { return static_cast<uint16_t>(stream[p] | stream[p + 1] << 8); };
    for (;;) {
        w.stopPosition = at;
        if (at >= length) {
            w.stop = WalkStop::EndOfFile;
            return w;
        }
        const uint8_t type = stream[at];
        if (type == kEndByte) {
            w.stop = WalkStop::EndByte;
            w.bytesAfterEnd = length - at - 1;
            return w;
        }
        w.stopType = type;
        if (type > static_cast<uint8_t>(RecordType::Text)) {
            w.stop = WalkStop::UnknownType;
            return w;
        }
        const RecordType recordType = static_cast<RecordType>(type);
        const RecordLayout& layout = recordLayout(recordType);
        size_t size = layout.size;
        if (at + size <= length && recordType == RecordType::Text) size += word(at + 5);
        if (at + size > length) {
            w.stop = WalkStop::CutRecord;
            return w;
        }
        DumpRecord r{static_cast<uint16_t>(at), static_cast<uint16_t>(size), recordType, {}, {}};
        size_t p = at + 1;
        for (uint8_t i = 0; i < layout.count; ++i) {
            if (i < layout.words) {
                r.fields.push_back({layout.fields[i], word(p)});
                p += 2;
            } else {
                r.fields.push_back({layout.fields[i], stream[p++]});
            }
        }
        if (recordType == RecordType::Text) r.chars = std::span<const uint8_t>(stream + p, stream + at + size);
        w.records.push_back(r);
        at += size;
    }
}

std::string escapedChars(std::span<const uint8_t> chars) {
    std::string out;
    for (const uint8_t c : chars) {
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

std::string charsAsUnicode(std::span<const uint8_t> chars) {
    std::string out;
    for (const uint8_t c : chars) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else { // U+0080 to U+00FF in UTF-8
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void appendRecordLine(std::string& out, const DumpRecord& r, bool offsets, bool withChars, const char* leftOut) {
    if (offsets) {
        char position[16];
        std::snprintf(position, sizeof position, "%6u  ", r.position);
        out += position;
    }
    out += recordTypeName(r.type);
    for (const auto& f : r.fields) {
        if (leftOut != nullptr && std::string_view(f.name) == leftOut) continue;
        out += ' ';
        out += f.name;
        out += ' ';
        out += std::to_string(f.value);
    }
    if (withChars && r.type == RecordType::Text) {
        out += " \"";
        out += escapedChars(r.chars);
        out += '"';
    }
}

std::string recordLine(const DumpRecord& r, bool offsets) {
    std::string out;
    appendRecordLine(out, r, offsets);
    return out;
}

Json recordJson(const DumpRecord& r, bool offsets) {
    Json j = Json::object();
    j.get_ref<Json::object_t&>().reserve(r.fields.size() + 3); // its members, at once
    if (offsets) j["position"] = r.position;
    j["type"] = recordTypeName(r.type);
    for (const auto& f : r.fields) j[f.name] = f.value;
    if (r.type == RecordType::Text) j["chars"] = charsAsUnicode(r.chars);
    return j;
}

std::string stopSentence(const PlateWalk& w, bool offsets) {
    const std::string at = offsets ? " at " + std::to_string(w.stopPosition) : "";
    switch (w.stop) {
    case WalkStop::EndByte: return "end byte" + (offsets ? at + "," : ",") + " " + std::to_string(w.bytesAfterEnd) + " bytes after it";
    case WalkStop::EndOfFile: return "end of file" + at + " before any end byte";
    case WalkStop::UnknownType: return "unknown type byte " + std::to_string(w.stopType) + at;
    case WalkStop::CutRecord:
        return std::string(recordTypeName(static_cast<RecordType>(w.stopType))) + " record" + at +
               " cut off by the end of file";
    }
    return {};
}

std::string stopReason(const PlateWalk& w) {
    switch (w.stop) {
    case WalkStop::EndByte: return {};
    case WalkStop::EndOfFile: return "no end byte";
    case WalkStop::UnknownType: return "unknown type byte " + std::to_string(w.stopType);
    case WalkStop::CutRecord: return std::string("cut ") + recordTypeName(static_cast<RecordType>(w.stopType)) + " record";
    }
    return {};
}

void putStop(Json& document, const PlateWalk& w, bool offsets) {
    Json stop;
    if (offsets) stop["position"] = w.stopPosition;
    switch (w.stop) {
    case WalkStop::EndByte:
        stop["bytesAfter"] = w.bytesAfterEnd;
        document["end"] = stop;
        return;
    case WalkStop::EndOfFile: stop["reason"] = "end of file"; break;
    case WalkStop::UnknownType: stop["reason"] = "unknown type byte " + std::to_string(w.stopType); break;
    case WalkStop::CutRecord:
        stop["reason"] = std::string("cut ") + recordTypeName(static_cast<RecordType>(w.stopType)) + " record";
        break;
    }
    document["stopped"] = stop;
}

std::string jsonLines(const Json& document) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : document.items()) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += Json(key).dump() + ": ";
        if (!value.is_array() || value.empty()) {
            out += value.dump();
            continue;
        }
        out += "[";
        for (size_t i = 0; i < value.size(); ++i) out += (i ? ",\n    " : "\n    ") + value[i].dump();
        out += "\n  ]";
    }
    return out + "\n}\n";
}

DumpStatus dumpPlate(const std::vector<uint8_t>& file, const DumpOptions& options, std::string& out) {
    if (file.size() < kHeaderSize || !checkMagic(file.data())) {
        out = file.size() < kHeaderSize ? "not a plate file: shorter than its 5-byte header"
                                        : "not a plate file: it does not begin with \"KDR\"";
        return DumpStatus::NotAPlate;
    }
    const uint16_t kind = static_cast<uint16_t>(file[3] | file[4] << 8);
    const PlateWalk w = walkPlate(file);
    const bool tooLong = file.size() > kPlateBufferSize;
    if (options.json) {
        Json document;
        document["magic"] = "KDR";
        document["kind"] = kind;
        document["kindName"] = plateKindName(kind);
        if (options.offsets) document["fileBytes"] = file.size();
        Json records = Json::array();
        for (const DumpRecord& r : w.records) records.push_back(recordJson(r, options.offsets));
        document["records"] = std::move(records);
        putStop(document, w, options.offsets);
        if (tooLong) document["tooLong"] = true;
        out = jsonLines(document);
    } else {
        out = "magic KDR, kind " + std::to_string(kind) + " (" + plateKindName(kind) + ")";
        if (options.offsets) out += ", " + std::to_string(file.size()) + " bytes";
        out += '\n';
        for (const DumpRecord& r : w.records) {
            appendRecordLine(out, r, options.offsets);
            out += '\n';
        }
        out += stopSentence(w, options.offsets) + '\n';
        if (tooLong) out += "longer than the 12006 bytes a plate buffer holds: the editor refuses it\n";
    }
    return w.damaged() || tooLong ? DumpStatus::Damaged : DumpStatus::Sound;
}

} // namespace quorvan
