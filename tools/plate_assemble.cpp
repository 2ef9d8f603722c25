#include "tools/plate_assemble.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <optional>

#include "format/plate_format.h"
#include "platform/quoted_name.h"

namespace quorvan {

namespace {

// A wrong text: where, and what was expected there.
struct Wrong {
    size_t line, column; // from 1
    std::string what;
};

std::string describe(const Wrong& w) {
    return "line " + std::to_string(w.line) + ", column " + std::to_string(w.column) + ": " + w.what;
}

// The bytes of a plate as they are put together: its kind, then its records.
class PlateBytes {
public:
    explicit PlateBytes(uint16_t kind) : bytes_{'K', 'D', 'R'} { word(kind); }
    void byte(uint8_t v) { bytes_.push_back(v); }
    void word(uint16_t v) {
        byte(static_cast<uint8_t>(v));
        byte(static_cast<uint8_t>(v >> 8));
    }
    void chars(const std::vector<uint8_t>& c) { bytes_.insert(bytes_.end(), c.begin(), c.end()); }
    // The end byte; an error when the plate would not fit a plate file.
    std::optional<std::string> finish(std::vector<uint8_t>& out) {
        byte(kEndByte);
        if (bytes_.size() > static_cast<size_t>(kPlateBufferSize))
            return "the plate would be " + std::to_string(bytes_.size()) + " bytes, more than the " +
                   std::to_string(kPlateBufferSize) + " a plate file holds";
        out = std::move(bytes_);
        return std::nullopt;
    }

private:
    std::vector<uint8_t> bytes_;
};

const RecordLayout* layoutNamed(std::string_view name) {
    for (const RecordLayout& layout : kRecordLayouts)
        if (name == layout.name) return &layout;
    return nullptr;
}

// The record types' names, `quote`d, as a list: "line, ellipse, symbol, fill or text".
std::string typeNames(const char* quote) {
    std::string names;
    for (size_t t = 0; t < kRecordTypes; ++t) {
        names += t == 0 ? "" : t + 1 == kRecordTypes ? " or " : ", ";
        names += std::string(quote) + kRecordLayouts[t].name + quote;
    }
    return names;
}

// A record's type byte and fields into `plate`, each field as wide as the layout says, then its
// characters.
void putRecord(PlateBytes& plate, const RecordLayout& layout, const std::vector<unsigned>& values,
               const std::vector<uint8_t>& chars) {
    plate.byte(static_cast<uint8_t>(layout.type));
    for (size_t i = 0; i < values.size(); ++i) {
        if (layout.fields[i].width == 2) plate.word(static_cast<uint16_t>(values[i]));
        else plate.byte(static_cast<uint8_t>(values[i]));
    }
    plate.chars(chars);
}

// ---- The text form ----------------------------------------------------------------------

// One line of the text, read from left to right.
class Line {
public:
    Line(std::string_view text, size_t number) : text_(text), number_(number) {}

    bool atEnd() {
        skipSpaces();
        return at_ >= text_.size();
    }
    Wrong wrong(std::string what) const { return {number_, at_ + 1, std::move(what)}; }
    // What stands at the cursor, for a message: quoted as a name is, so that no byte of the
    // text can break the message's line or reach the terminal.
    std::string here() const {
        if (at_ >= text_.size()) return "the end of the line";
        size_t end = at_;
        while (end < text_.size() && end - at_ < 20 && text_[end] != ' ') ++end;
        return quotedName(text_.substr(at_, end - at_));
    }
    bool startsWith(std::string_view s) {
        skipSpaces();
        return text_.substr(at_).starts_with(s);
    }
    // The literal, or an error naming it.
    std::optional<Wrong> expect(std::string_view literal) {
        skipSpaces();
        if (!text_.substr(at_).starts_with(literal)) return wrong("expected \"" + std::string(literal) + "\", not " + here());
        at_ += literal.size();
        return std::nullopt;
    }
    bool take(std::string_view literal) {
        skipSpaces();
        if (!text_.substr(at_).starts_with(literal)) return false;
        at_ += literal.size();
        return true;
    }
    std::string_view word() {
        skipSpaces();
        const size_t from = at_;
        while (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_]))) ++at_;
        return text_.substr(from, at_ - from);
    }
    bool atDigit() {
        skipSpaces();
        return at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]));
    }
    // A whole number from 0 to `most`, or an error that names `what`.
    std::optional<Wrong> number(unsigned most, const std::string& what, unsigned& value) {
        skipSpaces();
        if (!atDigit()) return wrong("expected " + what + ", a number from 0 to " + std::to_string(most) + ", not " + here());
        const Line start = *this;
        uint64_t v = 0;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(text_[at_] - '0'), uint64_t{1} << 32);
            ++at_;
        }
        if (v > most) return start.wrong(what + " takes 0 to " + std::to_string(most) + ", not " + std::to_string(v));
        value = static_cast<unsigned>(v);
        return std::nullopt;
    }
    // A quoted text of codes 0 to 255, as dump writes it: \" \\ and \u00XX.
    std::optional<Wrong> quoted(std::vector<uint8_t>& chars) {
        if (auto w = expect("\"")) return w;
        for (;;) {
            if (at_ >= text_.size()) return wrong("the text has no closing quote");
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return std::nullopt;
            }
            if (c != '\\') {
                chars.push_back(static_cast<uint8_t>(c));
                ++at_;
                continue;
            }
            const Line escape = *this;
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\\')) {
                chars.push_back(static_cast<uint8_t>(text_[at_++]));
                continue;
            }
            if (at_ + 4 < text_.size() && text_[at_] == 'u') {
                unsigned code = 0;
                bool hex = true;
                for (size_t k = 1; k <= 4 && hex; ++k) {
                    const int digit = hexDigit(text_[at_ + k]);
                    hex = digit >= 0;
                    code = code * 16 + static_cast<unsigned>(digit);
                }
                if (hex && code <= 0xFF) {
                    chars.push_back(static_cast<uint8_t>(code));
                    at_ += 5;
                    continue;
                }
            }
            return escape.wrong("expected \\\", \\\\ or \\u00XX (a code up to 00ff) after the backslash");
        }
    }

    // Up to and past `c`, or to the end of the line.
    void skipPast(char c) {
        while (at_ < text_.size() && text_[at_] != c) ++at_;
        if (at_ < text_.size()) ++at_;
    }

private:
    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    void skipSpaces() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
    }
    std::string_view text_;
    size_t number_;
    size_t at_ = 0;
};

// "magic KDR, kind 0 (SID/STAR), 3316 bytes": the kind; the name and the size are dump's notes.
std::optional<Wrong> readHeader(Line& line, uint16_t& kind) {
    if (auto w = line.expect("magic KDR")) return w;
    if (auto w = line.expect(",")) return w;
    if (auto w = line.expect("kind")) return w;
    unsigned value = 0;
    if (auto w = line.number(65535, "the plate kind", value)) return w;
    kind = static_cast<uint16_t>(value);
    if (line.take("(")) line.skipPast(')'); // the kind's name, a note
    if (line.take(",")) {
        if (auto w = line.number(kPlateBufferSize, "the file's size", value)) return w;
        if (auto w = line.expect("bytes")) return w;
    }
    if (!line.atEnd()) return line.wrong("expected the end of the header line, not " + line.here());
    return std::nullopt;
}

// One record line: its fields into `plate`.
std::optional<Wrong> readRecord(Line& line, const RecordLayout& layout, PlateBytes& plate) {
    unsigned count = 0;
    Line countAt = line;
    std::vector<unsigned> values;
    for (size_t i = 0; i < layout.fieldCount; ++i) {
        const char* name = layout.fields[i].name;
        const bool counts = static_cast<int>(i) == layout.countField;
        if (auto w = line.expect(name)) return w;
        if (counts) {
            line.atDigit(); // past the spaces: the message points at the number
            countAt = line;
        }
        unsigned v = 0;
        if (auto w = line.number(largestValue(layout, i), name, v)) return w;
        values.push_back(v);
        if (counts) count = v;
    }
    std::vector<uint8_t> chars;
    if (hasCharacters(layout)) {
        if (auto w = line.quoted(chars)) return w;
        if (chars.size() != count)
            return countAt.wrong(std::string(layout.fields[static_cast<size_t>(layout.countField)].name) + " " +
                                 std::to_string(count) + ", but the text in quotes holds " +
                                 std::to_string(chars.size()) + (chars.size() == 1 ? " character" : " characters"));
    }
    if (!line.atEnd()) return line.wrong("expected the end of the record, not " + line.here());
    putRecord(plate, layout, values, chars);
    return std::nullopt;
}

// "end byte at 3310, 0 bytes after it", or without the position.
std::optional<Wrong> readEnd(Line& line) {
    if (auto w = line.expect("end byte")) return w;
    unsigned value = 0;
    if (line.take("at"))
        if (auto w = line.number(kPlateBufferSize, "the end byte's position", value)) return w;
    if (line.take(",")) {
        const Line after = line;
        if (auto w = line.number(kPlateBufferSize, "the bytes after the end byte", value)) return w;
        if (value != 0)
            return after.wrong(std::to_string(value) + " bytes after the end byte: the text does not hold them, so "
                               "this plate cannot be made again from it");
        if (auto w = line.expect("bytes after it")) return w;
    }
    if (!line.atEnd()) return line.wrong("expected the end of the line, not " + line.here());
    return std::nullopt;
}

// The last line of a damaged plate's dump.
bool damagedStop(Line line) {
    return line.startsWith("end of file") || line.startsWith("unknown type byte") || line.startsWith("longer than the");
}

Assembled assembleText(std::string_view text) {
    enum class Part { Header, Records, AfterEnd } part = Part::Header;
    std::optional<PlateBytes> plate;
    size_t number = 0;
    for (size_t from = 0; from <= text.size();) {
        size_t to = text.find('\n', from);
        if (to == std::string_view::npos) to = text.size();
        const std::string_view raw = text.substr(from, to - from);
        from = to + 1;
        ++number;
        Line line(raw, number);
        if (line.atEnd() || line.startsWith("#")) continue;
        auto fail = [](const Wrong& w) { return Assembled{{}, describe(w)}; };
        switch (part) {
        case Part::Header: {
            uint16_t kind = 0;
            if (auto w = readHeader(line, kind)) return fail(*w);
            plate.emplace(kind);
            part = Part::Records;
            break;
        }
        case Part::Records: {
            if (line.startsWith("end byte")) {
                if (auto w = readEnd(line)) return fail(*w);
                part = Part::AfterEnd;
                break;
            }
            if (damagedStop(line) || raw.find("cut off by the end of file") != std::string_view::npos)
                return fail(line.wrong("the dump of a damaged plate: only a plate whose records end at its end byte "
                                       "can be made again from its text"));
            unsigned position = 0;
            if (line.atDigit())
                if (auto w = line.number(65535, "the record's stream position", position)) return fail(*w);
            const Line typeAt = line;
            const RecordLayout* layout = layoutNamed(line.word());
            if (layout == nullptr)
                return fail(typeAt.wrong("expected a record (" + typeNames("") + ") or \"end byte\", not " + typeAt.here()));
            if (auto w = readRecord(line, *layout, *plate)) return fail(*w);
            break;
        }
        case Part::AfterEnd:
            if (damagedStop(line)) return fail(line.wrong("a plate longer than a plate file holds cannot be made again"));
            return fail(line.wrong("nothing may follow the end byte's line, not " + line.here()));
        }
    }
    if (part == Part::Header) return {{}, "the text is empty: expected \"magic KDR, kind N\""};
    if (part == Part::Records)
        return {{}, "line " + std::to_string(number) + ": the text ends before the end byte's line (\"end byte, 0 bytes after it\")"};
    Assembled done;
    if (auto error = plate->finish(done.bytes)) done.error = *error;
    return done;
}

// ---- The JSON form ----------------------------------------------------------------------

using nlohmann::json;

// Line and column (from 1) of a byte offset of the text.
Wrong wrongAt(std::string_view text, size_t offset, std::string what) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column, std::move(what)};
}

// Where each element of the top object's "records" array begins, so that a message can name
// its line: the text scanned for strings and brackets.
std::vector<size_t> recordOffsets(std::string_view text) {
    std::vector<size_t> offsets;
    int depth = 0;
    bool inString = false, escaped = false, inRecords = false;
    std::string lastKey, current;
    int recordsDepth = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            else current += c;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            current.clear();
            break;
        case ':':
            lastKey = current;
            break;
        case '[':
            ++depth;
            if (depth == 2 && lastKey == "records") {
                inRecords = true;
                recordsDepth = depth;
            }
            break;
        case '{':
            ++depth;
            if (inRecords && depth == recordsDepth + 1) offsets.push_back(i);
            break;
        case ']':
        case '}':
            if (inRecords && depth == recordsDepth && c == ']') inRecords = false;
            --depth;
            break;
        default: break;
        }
    }
    return offsets;
}

// A JSON string of code points 0 to 255 as those codes.
std::optional<std::string> codesOf(const std::string& utf8, std::vector<uint8_t>& chars) {
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        if (b < 0x80) {
            chars.push_back(b);
            ++i;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned code = (b & 0x1Fu) << 6 | (static_cast<uint8_t>(utf8[i + 1]) & 0x3Fu);
            if (code > 0xFF) return "a character above U+00FF: the plate font's codes are 0 to 255";
            chars.push_back(static_cast<uint8_t>(code));
            i += 2;
        } else {
            return "a character above U+00FF: the plate font's codes are 0 to 255";
        }
    }
    return std::nullopt;
}

std::optional<std::string> readJsonRecord(const json& r, PlateBytes& plate) {
    if (!r.is_object()) return "a record must be an object";
    if (!r.contains("type") || !r["type"].is_string()) return "expected \"type\": " + typeNames("\"");
    const RecordLayout* found = layoutNamed(r["type"].get<std::string>());
    if (found == nullptr) return "unknown record type " + quotedName(r["type"].get<std::string>());
    const RecordLayout& layout = *found;
    const std::string record = "the " + std::string(layout.name) + " record";
    for (const auto& [key, value] : r.items()) {
        bool known = key == "type" || key == "position" || (key == "chars" && hasCharacters(layout));
        for (size_t i = 0; i < layout.fieldCount; ++i) known = known || key == layout.fields[i].name;
        if (!known) return record + " has no member " + quotedName(key);
    }
    std::vector<unsigned> values;
    for (size_t i = 0; i < layout.fieldCount; ++i) {
        const char* field = layout.fields[i].name;
        if (!r.contains(field)) return record + " lacks \"" + field + "\"";
        const json& v = r[field];
        if (!v.is_number_unsigned() || v.get<uint64_t>() > largestValue(layout, i))
            return "\"" + std::string(field) + "\" takes a whole number from 0 to " + std::to_string(largestValue(layout, i));
        values.push_back(v.get<unsigned>());
    }
    std::vector<uint8_t> chars;
    if (hasCharacters(layout)) {
        if (!r.contains("chars") || !r["chars"].is_string()) return record + " lacks \"chars\"";
        if (auto error = codesOf(r["chars"].get<std::string>(), chars)) return *error;
        const size_t count = static_cast<size_t>(layout.countField);
        if (chars.size() != values[count])
            return "\"" + std::string(layout.fields[count].name) + "\" is " + std::to_string(values[count]) +
                   ", but \"chars\" holds " + std::to_string(chars.size());
    }
    putRecord(plate, layout, values, chars);
    return std::nullopt;
}

Assembled assembleJson(std::string_view text) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        // The parser's words after its own "parse error at line L, column C: ", which ours
        // replaces; what it read of the text is in them, so they are shown escaped.
        const std::string what = e.what();
        const size_t colon = what.find(": ", what.find("] "));
        const std::string said = colon == std::string::npos ? "" : ": " + shownText(what.substr(colon + 2));
        return {{}, describe(wrongAt(text, e.byte == 0 ? 0 : e.byte - 1, "not JSON" + said))};
    } catch (const json::exception& e) {
        // A number past a double's range, say: the library's words without its tag.
        const std::string what = e.what();
        const size_t tag = what.find("] ");
        const std::string said = tag == std::string::npos ? "" : ": " + shownText(what.substr(tag + 2));
        return {{}, describe(wrongAt(text, 0, "not JSON" + said))};
    }
    auto fail = [&](const std::string& what) { return Assembled{{}, describe(wrongAt(text, 0, what))}; };
    if (!document.is_object()) return fail("expected a JSON object, as dump --json writes");
    if (!document.contains("magic") || document["magic"] != "KDR") return fail("expected \"magic\": \"KDR\"");
    if (!document.contains("kind") || !document["kind"].is_number_unsigned() || document["kind"].get<uint64_t>() > 65535)
        return fail("expected \"kind\", a whole number from 0 to 65535");
    if (document.contains("tooLong") && !document["tooLong"].is_boolean())
        return fail("expected \"tooLong\" to be true or false");
    if (document.contains("stopped") || document.value("tooLong", false))
        return fail("the dump of a damaged plate: only a plate whose records end at its end byte can be made again");
    if (!document.contains("end") || !document["end"].is_object()) return fail("expected \"end\", the end byte");
    const json& end = document["end"];
    if (end.contains("bytesAfter") && !end["bytesAfter"].is_number_unsigned())
        return fail("expected \"bytesAfter\" of the end, a whole number");
    if (end.value("bytesAfter", uint64_t{0}) != 0)
        return fail("bytes after the end byte: the text does not hold them, so this plate cannot be made again from it");
    if (!document.contains("records") || !document["records"].is_array()) return fail("expected \"records\", an array");
    PlateBytes plate(document["kind"].get<uint16_t>());
    const std::vector<size_t> offsets = recordOffsets(text);
    const json& records = document["records"];
    for (size_t i = 0; i < records.size(); ++i)
        if (auto error = readJsonRecord(records[i], plate))
            return {{}, describe(wrongAt(text, i < offsets.size() ? offsets[i] : 0, "record " + std::to_string(i + 1) + ": " + *error))};
    Assembled done;
    if (auto error = plate.finish(done.bytes)) done.error = *error;
    return done;
}

} // namespace

Assembled assemblePlate(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '{') return assembleJson(text);
    return assembleText(text);
}

} // namespace quorvan
