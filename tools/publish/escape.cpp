#include "tools/publish/escape.h"

#include <cstdio>

#include "tools/utf8.h"

namespace quorvan {

namespace {

bool isNoncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// Controls (C0, DEL, C1) and noncharacters, which neither HTML nor XML documents may hold.
bool isForbidden(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || isNoncharacter(c); }

// The embeddings, overrides and isolates of bidirectional text: one in a name would turn the
// characters after it around, in the page, the feed reader and the window's title alike.
bool isBidiControl(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// The five characters of markup as references; the forbidden as U+FFFD; a bidirectional
// control as the visible text "\u202E", so that it neither acts nor hides.
std::string markupText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0, length = 0; i < text.size(); i += length) {
        const char32_t c = codePointAt(text, i, length);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // Well-formed characters as they stand; U+FFFD for the forbidden and the bytes
            // that are no character.
            if (isForbidden(c) || c == kReplacement) {
                appendUtf8(out, kReplacement);
            } else if (isBidiControl(c)) {
                char shown[8];
                std::snprintf(shown, sizeof shown, "\\u%04X", static_cast<unsigned>(c));
                out += shown;
            } else {
                out.append(text, i, length);
            }
        }
    }
    return out;
}

std::string wellFormed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : codePointsOf(text)) appendUtf8(out, c);
    return out;
}

// WinAnsiEncoding's codes for the characters it holds above ASCII: Latin-1 from 0xA0, and the
// characters it puts at 0x80 to 0x9F.
int winAnsiCode(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    if (c >= 0xA0 && c <= 0xFF) return static_cast<int>(c);
    constexpr struct {
        char32_t c;
        int code;
    } high[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
                {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
                {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
                {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
                {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    for (const auto& h : high)
        if (h.c == c) return h.code;
    return -1;
}

} // namespace

std::string htmlText(std::string_view text) { return markupText(text); }

std::string xmlText(std::string_view text) { return markupText(text); }

nlohmann::json jsonText(std::string_view text) { return wellFormed(text); }

std::string urlSegment(std::string_view text) {
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string pdfTextString(std::string_view text) {
    std::string out = "<FEFF";
    auto unit = [&out](unsigned u) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", u);
        out += hex;
    };
    for (char32_t c : codePointsOf(text)) {
        if (isForbidden(c)) c = kReplacement;
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(static_cast<unsigned>(c));
        }
    }
    return out + ">";
}

std::string pdfShownString(std::string_view text) {
    std::string out = "(";
    for (char32_t c : codePointsOf(text)) {
        const int code = isForbidden(c) ? -1 : winAnsiCode(c);
        if (code == '(' || code == ')' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code < 0) {
            out += '?';
        } else if (code < 0x80) {
            out += static_cast<char>(code);
        } else {
            out += '\\';
            for (int shift = 6; shift >= 0; shift -= 3) out += static_cast<char>('0' + (code >> shift & 7));
        }
    }
    return out + ")";
}

} // namespace quorvan
