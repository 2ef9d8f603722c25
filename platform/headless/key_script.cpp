/*
 * Turns the text of a script into a flat list of key presses and snapshot commands. tokenize first
 * cuts the whole text into words that remember where they began. parseKeyScript then takes the
 * words in turn, either as a snapshot command with its file name, or through splitRepeat and then
 * parseString or parseKey. Parsing stops at the first fault, so events gathered before it may
 * stand beside a non-empty error.
 */
#include "platform/headless/key_script.h"

#include <charconv>

#include "platform/quoted_name.h"

namespace quorvan {

namespace {

struct Token {
    std::string text;
    int line, column;
};

std::string where(const Token& t) {
    return quotedName(t.text) + " at line " + std::to_string(t.line) + ", column " + std::to_string(t.column);
}

// Splits on whitespace, keeps "quoted strings" (with \" and \\) whole, drops # comments.
bool tokenize(const std::string& text, std::vector<Token>& tokens, std::string& error) {
    int line = 1, column = 1;
    size_t i = 0;
    auto advance = [&]() {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
        ++i;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            advance();
            continue;
        }
        // Only a # at the start of a word opens a comment: a#b is one word.
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') advance();
            continue;
        }
        Token t{"", line, column};
        bool quoted = false;
        while (i < text.size()) {
            const char d = text[i];
            if (!quoted && (d == ' ' || d == '\t' || d == '\n' || d == '\r')) break;
            if (d == '"') quoted = !quoted;
            // An escaped character is copied together with its backslash, so \" does not end the
            // string; parseString drops the backslash when it turns the string into keys.
            if (quoted && d == '\\' && i + 1 < text.size()) {
                t.text += d;
                advance();
            }
            t.text += text[i];
            advance();
        }
        if (quoted) {
            error = "unterminated string " + where(t);
            return false;
        }
        tokens.push_back(t);
    }
    return true;
}

// "Right*10" -> "Right", 10. A bare "*" is the character itself.
bool splitRepeat(const Token& t, std::string& body, int& count, std::string& error) {
    body = t.text;
    count = 1;
    const size_t star = t.text.rfind('*');
    // A * that begins the word, or any * in a word ending in a quote, is no repeat: "a*3" types
    // its three characters, while "ab"*3 has its last * outside the quotes.
    if (star == std::string::npos || star == 0 || t.text.back() == '"') return true;
    const std::string digits = t.text.substr(star + 1);
    int n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // from_chars must use up all the digits, so 3x is refused along with an empty count, one too
    // large for an int, and anything outside 1 to 100000.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > 100000) {
        error = "bad repeat count in " + where(t);
        return false;
    }
    body = t.text.substr(0, star);
    count = n;
    return true;
}

// The loop bounds leave out the enclosing quotes. "a\"b" gives the keys a, " and b, the backslash
// being skipped. False at the first character without a key, with the earlier ones already in
// keys.
bool parseString(const std::string& body, std::vector<KeyPress>& keys) {
    for (size_t i = 1; i + 1 < body.size(); ++i) {
        char c = body[i];
        if (c == '\\') c = body[++i];
        auto press = keyPressForCharacter(c);
        if (!press) return false;
        keys.push_back(*press);
    }
    return true;
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// A single character is that character's key; a longer word names a key, in any case
// ("Space", "space", "SPACE"), with a modifier before it ("shift+F1").
bool parseKey(const std::string& body, KeyPress& press) {
    if (body.size() == 1) {
        auto p = keyPressForCharacter(body[0]);
        if (!p) return false;
        press = *p;
        return true;
    }
    Modifier modifier = Modifier::None;
    std::string_view name = body;
    const std::pair<std::string_view, Modifier> prefixes[] = {
        {"shift+", Modifier::Shift}, {"ctrl+", Modifier::Ctrl}, {"alt+", Modifier::Alt}};
    // One prefix at most is taken off: shift+ctrl+F1 leaves ctrl+F1, which names no key and is
    // refused.
    for (const auto& [prefix, m] : prefixes) {
        if (lowerCase(name.substr(0, prefix.size())) == prefix) {
            modifier = m;
            name.remove_prefix(prefix.size());
            break;
        }
    }
    // Single characters after a prefix are looked up for Ctrl and Alt only; shift+a goes on to the
    // named keys and is refused, since A is written as itself.
    if (modifier == Modifier::Ctrl && name.size() == 1) {
        auto p = keyPressForCtrlLetter(name[0]);
        if (p) press = *p;
        return p.has_value();
    }
    if (modifier == Modifier::Alt && name.size() == 1) {
        auto p = keyPressForAltLetter(name[0]);
        if (p) press = *p;
        return p.has_value();
    }
    // Return is what many keyboards call Enter.
    const std::optional<NamedKey> key = lowerCase(name) == "return" ? NamedKey::Enter : namedKeyFromName(name);
    if (!key) return false;
    press = keyPressFor(*key, modifier);
    return true;
}

} // namespace

ScriptParse parseKeyScript(const std::string& text) {
    ScriptParse result;
    std::vector<Token> tokens;
    if (!tokenize(text, tokens, result.error)) return result;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.text == "snap" || t.text == "shot") {
            if (i + 1 == tokens.size()) {
                result.error = "missing file name after " + where(t);
                return result;
            }
            const auto area = t.text == "snap" ? SnapshotCommand::Area::ShownWindow : SnapshotCommand::Area::Plate;
            result.events.emplace_back(SnapshotCommand{area, tokens[++i].text});
            continue;
        }
        std::string body;
        int count = 1;
        if (!splitRepeat(t, body, count, result.error)) return result;
        std::vector<KeyPress> keys;
        bool ok;
        if (body.size() >= 2 && body.front() == '"' && body.back() == '"') {
            ok = parseString(body, keys);
        } else {
            KeyPress press;
            ok = parseKey(body, press);
            keys.push_back(press);
        }
        if (!ok) {
            result.error = "unknown key " + where(t);
            return result;
        }
        // The whole word repeats, not its last key: "ab"*2 gives a, b, a, b. An empty string adds
        // nothing.
        for (int n = 0; n < count; ++n)
            for (const KeyPress& k : keys) result.events.emplace_back(k);
    }
    return result;
}

} // namespace quorvan
