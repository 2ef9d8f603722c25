/*
 * Walks the records of a plate file and prints them as text or JSON. walkPlate gathers the records
 * and notes why the walk stopped, and dumpPlate hands that result to the printers of one form or
 * the other. The offsets option decides whether stream positions and the file's size appear. A
 * walk that stopped early still gives the records before the stop, and the stop is told after
 * them.
 */
#include "tools/plate_dump.h"

#include <cstdio>

namespace quorvan {

namespace {

using Json = nlohmann::ordered_json;

// The name of the record type the walk stopped at, cut off.
const char* cutName(const PlateWalk& w) { return layoutOf(w.stopType)->name; }

} // namespace

// The stop, its position and its type are read once next() has returned false, as they tell where
// the walk ended. bytesAfterEnd is filled for an end byte alone.
PlateWalk walkPlate(std::span<const uint8_t> file) {
    PlateWalk w;
    RecordWalk walk(streamOf(file));
    while (walk.next()) w.records.push_back(walk.record());
    w.stop = walk.stop();
    w.stopPosition = walk.position();
    w.stopType = walk.stopType();
    if (w.stop == WalkStop::EndByte) w.bytesAfterEnd = walk.bytesAfterEnd();
    return w;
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

// Each byte becomes the code point of the same number, which keeps the string valid UTF-8, as the
// JSON library demands when it dumps. 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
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

void appendRecordLine(std::string& out, const Record& r, bool offsets, bool withChars) {
    if (offsets) {
        char position[16];
        std::snprintf(position, sizeof position, "%6zu  ", r.position);
        out += position;
    }
    const RecordLayout& layout = *r.layout;
    out += layout.name;
    for (size_t i = 0; i < layout.fieldCount; ++i) {
        // Without the characters their count is dropped too, so the line tells the place alone.
        if (!withChars && static_cast<int>(i) == layout.countField) continue;
        out += ' ';
        out += layout.fields[i].name;
        out += ' ';
        out += std::to_string(r.field(i));
    }
    if (withChars && hasCharacters(layout)) {
        out += " \"";
        out += escapedChars(r.chars());
        out += '"';
    }
}

std::string recordLine(const Record& r, bool offsets) {
    std::string out;
    appendRecordLine(out, r, offsets);
    return out;
}

Json recordJson(const Record& r, bool offsets) {
    const RecordLayout& layout = *r.layout;
    Json j = Json::object();
    // Room for the fields and for position, type and chars. The value has to be an object already,
    // since get_ref throws on one of another type.
    j.get_ref<Json::object_t&>().reserve(layout.fieldCount + 3u); // its members, at once
    if (offsets) j["position"] = r.position;
    j["type"] = layout.name;
    for (size_t i = 0; i < layout.fieldCount; ++i) j[layout.fields[i].name] = r.field(i);
    if (hasCharacters(layout)) j["chars"] = charsAsUnicode(r.chars());
    return j;
}

// With offsets an end reads "end byte at 120, 0 bytes after it", without them "end byte, 0 bytes
// after it".
std::string stopSentence(const PlateWalk& w, bool offsets) {
    const std::string at = offsets ? " at " + std::to_string(w.stopPosition) : "";
    switch (w.stop) {
    case WalkStop::EndByte: return "end byte" + (offsets ? at + "," : ",") + " " + std::to_string(w.bytesAfterEnd) + " bytes after it";
    case WalkStop::EndOfBytes: return "end of file" + at + " before any end byte";
    case WalkStop::UnknownType: return "unknown type byte " + std::to_string(w.stopType) + at;
    case WalkStop::CutRecord:
        return std::string(cutName(w)) + " record" + at +
               " cut off by the end of file";
    }
    return {};
}

// Empty for an end byte, so damageAt is meant for a damaged walk. cutName is used under CutRecord,
// where the type byte named a known record.
std::string stopReason(const PlateWalk& w) {
    switch (w.stop) {
    case WalkStop::EndByte: return {};
    case WalkStop::EndOfBytes: return "no end byte";
    case WalkStop::UnknownType: return "unknown type byte " + std::to_string(w.stopType);
    case WalkStop::CutRecord: return std::string("cut ") + cutName(w) + " record";
    }
    return {};
}

std::string damageAt(const PlateWalk& w) {
    return "damaged at stream position " + std::to_string(w.stopPosition) + " (" + stopReason(w) + ")";
}

// Adds one of two members: "end" with the bytes after an end byte, or "stopped" with a reason, so
// a reader can tell a whole plate by which is there.
void putStop(Json& document, const PlateWalk& w, bool offsets) {
    Json stop;
    if (offsets) stop["position"] = w.stopPosition;
    switch (w.stop) {
    case WalkStop::EndByte:
        stop["bytesAfter"] = w.bytesAfterEnd;
        document["end"] = stop;
        return;
    case WalkStop::EndOfBytes: stop["reason"] = "end of file"; break;
    case WalkStop::UnknownType: stop["reason"] = "unknown type byte " + std::to_string(w.stopType); break;
    case WalkStop::CutRecord:
        stop["reason"] = std::string("cut ") + cutName(w) + " record";
        break;
    }
    document["stopped"] = stop;
}

// Puts each member on its own line, and each element of a filled array too, while anything deeper
// stays compact. An empty array prints as []. `document` has to be an object, as its keys are
// printed.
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

DumpStatus dumpPlate(std::span<const uint8_t> file, const DumpOptions& options, std::string& out) {
    if (file.size() < kHeaderSize || !checkMagic(file.data())) {
        out = file.size() < kHeaderSize ? "not a plate file: shorter than its 5-byte header"
                                        : "not a plate file: it does not begin with \"KDR\"";
        return DumpStatus::NotAPlate;
    }
    const uint16_t kind = plateKindOf(file.data());
    const PlateWalk w = walkPlate(file);
    // A file over the buffer size is still walked and printed, but the status is Damaged even when
    // its records end at an end byte.
    const bool tooLong = file.size() > kPlateBufferSize;
    if (options.json) {
        Json document;
        document["magic"] = "KDR";
        document["kind"] = kind;
        document["kindName"] = plateKindName(kind);
        if (options.offsets) document["fileBytes"] = file.size();
        Json records = Json::array();
        for (const Record& r : w.records) records.push_back(recordJson(r, options.offsets));
        document["records"] = std::move(records);
        putStop(document, w, options.offsets);
        if (tooLong) document["tooLong"] = true;
        out = jsonLines(document);
    } else {
        out = "magic KDR, kind " + std::to_string(kind) + " (" + plateKindName(kind) + ")";
        if (options.offsets) out += ", " + std::to_string(file.size()) + " bytes";
        out += '\n';
        for (const Record& r : w.records) {
            appendRecordLine(out, r, options.offsets);
            out += '\n';
        }
        out += stopSentence(w, options.offsets) + '\n';
        if (tooLong) out += "longer than the 12006 bytes a plate buffer holds: the editor refuses it\n";
    }
    return w.damaged() || tooLong ? DumpStatus::Damaged : DumpStatus::Sound;
}

} // namespace quorvan
