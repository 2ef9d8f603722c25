#pragma once
// Text of any bytes (plate texts, file names in any encoding) as Unicode: every byte that is not
// part of well-formed UTF-8 stands for U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvan {

constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts at text[i], and how many bytes it takes: U+FFFD and 1 for a byte
// that is not part of well-formed UTF-8.
char32_t codePointAt(std::string_view text, std::size_t i, std::size_t& length);
// A code point (not a surrogate) appended as UTF-8.
void appendUtf8(std::string& out, char32_t c);

// The characters of `text` as code points.
std::u32string codePointsOf(std::string_view text);
// Code points (none a surrogate) as UTF-8.
std::string utf8Of(const std::u32string& text);
// `text` as well-formed UTF-8: the same bytes where they already are.
std::string wellFormedUtf8(std::string_view text);

// Controls (C0, DEL, C1) and noncharacters, which no text of a document we write may hold.
inline bool isControlOrNoncharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

} // namespace quorvan
