/*
 * Turns bytes into code points and back without refusing any input. codePointAt is the one
 * decoder: codePointsOf and wellFormedUtf8 advance by the length it reports, which is at least 1,
 * so their loops end on any bytes. appendUtf8 does the reverse for one code point, and utf8Of
 * repeats it over a string.
 */
#include "tools/utf8.h"

namespace quorvan {

// The caller keeps i below text.size(), since s[i] is read before any length check.
char32_t codePointAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char c = s[i];
    // The sequence's length, the least code it may stand for, and the lead byte's bits.
    std::size_t n = 0;
    char32_t least = 0, code = 0;
    // Bytes 80 to C1 and F5 to FF match no branch, so n stays 0 and marks them ill-formed.
    if (c < 0x80) {
        n = 1, code = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, least = 0x80, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, least = 0x800, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, least = 0x10000, code = c & 0x07;
    }
    bool sound = n > 0 && i + n <= text.size();
    for (std::size_t k = 1; sound && k < n; ++k) {
        sound = (s[i + k] & 0xC0) == 0x80;
        code = code << 6 | (s[i + k] & 0x3F);
    }
    // Drops overlong forms and surrogates: E0 80 80 gives 0, below 0x800, and ED A0 80 gives
    // 0xD800.
    sound = sound && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    // A failure uses up one byte only, so E2 41 yields U+FFFD and then the letter A.
    length = sound ? n : 1;
    return sound ? code : kReplacement;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string codePointsOf(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0, length = 0; i < text.size(); i += length) out += codePointAt(text, i, length);
    return out;
}

std::string utf8Of(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

std::string wellFormedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
        const char32_t c = codePointAt(text, i, length);
        // A U+FFFD already in the text has length 3 and is copied; length 1 means a replaced byte.
        if (c == kReplacement && length == 1) appendUtf8(out, c);
        else out.append(text.substr(i, length));
    }
    return out;
}

} // namespace quorvan
