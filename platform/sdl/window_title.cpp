#include "platform/sdl/window_title.h"

#include <cstdint>

namespace quorvan {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

// The length of the UTF-8 character at p, 0 when none begins there; its code point in `code`.
int characterAt(const unsigned char* p, uint32_t& code) {
    int length = 0;
    if (p[0] < 0x80) {
        length = 1, code = p[0];
    } else if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        length = 2, code = p[0] & 0x1Fu;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        length = 3, code = p[0] & 0x0Fu;
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        length = 4, code = p[0] & 0x07u;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0; // the end of the name included
        code = code << 6 | (p[i] & 0x3Fu);
    }
    // Over-long forms, surrogates and code points past U+10FFFF are no characters.
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

} // namespace

std::string windowTitle(const char* plateName, const std::string& program) {
    if (plateName == nullptr) return program;
    std::string title;
    for (auto p = reinterpret_cast<const unsigned char*>(plateName); *p != 0;) {
        uint32_t code = 0;
        const int length = characterAt(p, code);
        if (length == 0 || code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            title += kReplacement;
            p += length == 0 ? 1 : length;
        } else {
            title.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
            p += length;
        }
    }
    return title + " \xE2\x80\x93 " + program; // an en dash between
}

} // namespace quorvan
