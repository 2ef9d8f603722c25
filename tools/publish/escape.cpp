#include "tools/publish/escape.h"

#include <cstdio>

#include "tools/utf8.h"

namespace quorvan {

namespace {

// The five characters of markup as references; the forbidden as U+FFFD.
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
            if (isControlOrNoncharacter(c) || c == kReplacement) appendUtf8(out, kReplacement);
            else out.append(text, i, length);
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

} // namespace quorvan
