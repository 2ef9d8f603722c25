#include "tools/publish/escape.h"

#include <cstdio>

#include "tools/utf8.h"

namespace quorvan {

namespace {

// The embeddings, overrides and isolates of bidirectional text: one in a name would turn the
// characters after it around, in the page, the feed reader and the window's title alike.
bool isBidiControl(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// The five characters of markup as references; the forbidden as U+FFFD; a bidirectional
// control as the visible text "\u202E", so that it neither acts nor hides.
// Printable ASCII that is not markup stands as it is.
bool isPlainAscii(char c) { return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\''; }

std::string markupText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0, length = 0; i < text.size(); i += length) {
        // Most of a page's text is plain ASCII, taken a run at a time (every plate's page).
        size_t plain = i;
        while (plain < text.size() && isPlainAscii(text[plain])) ++plain;
        if (plain > i) {
            out.append(text, i, plain - i);
            length = plain - i;
            continue;
        }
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
            if (isControlOrNoncharacter(c) || c == kReplacement) {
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
