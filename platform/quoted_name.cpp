#include "platform/quoted_name.h"

#include <cstddef>
#include <cstdint>

namespace quorvan {

namespace {

// The length of the well-formed UTF-8 sequence of two to four bytes at `s`, or 0.
size_t sequenceLength(const unsigned char* s, size_t left) {
    const unsigned char c = s[0];
    size_t length = 0;
    uint32_t least = 0, code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, least = 0x80, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, least = 0x800, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, least = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    if (length > left) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        code = code << 6 | (s[k] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    // The C1 controls: some terminals take U+009B as the start of an escape sequence.
    if (code >= 0x80 && code <= 0x9F) return 0;
    return length;
}

void appendByte(std::string& out, unsigned char c) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

// `text` with every byte that could break a line or steer a terminal escaped; with `quoting`,
// also the backslash and the single quote, so that the text can stand between single quotes.
std::string shown(std::string_view text, bool quoting) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = s[i];
        if (quoting && (c == '\\' || c == '\'')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (const size_t length = c >= 0x80 ? sequenceLength(s + i, text.size() - i) : 0; length > 0) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        } else {
            appendByte(out, c);
        }
        ++i;
    }
    return out;
}

} // namespace

std::string quotedName(std::string_view name) { return "'" + shown(name, true) + "'"; }

std::string shownText(std::string_view text) { return shown(text, false); }

} // namespace quorvan
