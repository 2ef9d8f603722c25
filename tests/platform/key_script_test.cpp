// Key scripts of plate-tool play: key names, characters, strings, repeats, comments and
// snapshot commands; errors that name the token and its place.
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvan {
namespace {

KeyPress key(NamedKey k, Modifier m = Modifier::None) { return keyPressFor(k, m); }
// Takes the value out of an optional without testing it, so it is meant for characters that a key
// can type, as those in the tables below are.
KeyPress ch(char c) { return *keyPressForCharacter(c); }
// The command converts to a ScriptEvent on return, which lets snap and shot stand beside KeyPress
// values in one list of expected events.
ScriptEvent snap(const char* file) { return SnapshotCommand{SnapshotCommand::Area::ShownWindow, file}; }
ScriptEvent shot(const char* file) { return SnapshotCommand{SnapshotCommand::Area::Plate, file}; }

// Turns an event into text, so that a mismatch is printed readably and whole lists can be compared
// as strings. Shift+F1, a KeyPress of character 0 and scan code 0x54, becomes "key(0,84)". An
// event that is no KeyPress must be a SnapshotCommand, or std::get throws.
std::string describe(const ScriptEvent& e) {
    if (const auto* k = std::get_if<KeyPress>(&e))
        return "key(" + std::to_string(k->character) + "," + std::to_string(k->scan) + ")";
    const auto& s = std::get<SnapshotCommand>(e);
    return std::string(s.area == SnapshotCommand::Area::ShownWindow ? "snap " : "shot ") + s.file;
}

std::vector<std::string> describe(const std::vector<ScriptEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(describe(e));
    return out;
}

// The rule is a label for the failure trace; the script is the input, and the events are what it
// must expand to, repeats written out one by one.
struct GoodCase {
    const char* rule;
    const char* script;
    std::vector<ScriptEvent> events;
};

// Character and scan code are both compared. Ctrl with a letter gives the letter's place in the
// alphabet, 1 for a and 26 for Z, with the scan code of the letter's key, and function keys give
// character 0. The named keys with fixed codes are written as numbers so that the table does not
// lean on keyPressFor for them.
TEST(KeyScript, ParsesIntoEventsInOrder) {
    const GoodCase cases[] = {
        {"an empty script", "", {}},
        {"key names",
         "F1 F10 Up Down Left Right Home End PgUp PgDn Ins Del Esc Enter Backspace Tab Space",
         {key(NamedKey::F1), key(NamedKey::F10), key(NamedKey::Up), key(NamedKey::Down), key(NamedKey::Left),
          key(NamedKey::Right), key(NamedKey::Home), key(NamedKey::End), key(NamedKey::PgUp),
          key(NamedKey::PgDn), key(NamedKey::Ins), key(NamedKey::Del), KeyPress{0x1B, 0x01},
          KeyPress{0x0D, 0x1C}, KeyPress{0x08, 0x0E}, KeyPress{0x09, 0x0F}, KeyPress{0x20, 0x39}}},
        {"key names in any case", "space SPACE sPaCe esc ESC f10 pgdn BACKSPACE",
         {KeyPress{0x20, 0x39}, KeyPress{0x20, 0x39}, KeyPress{0x20, 0x39}, KeyPress{0x1B, 0x01}, KeyPress{0x1B, 0x01},
          key(NamedKey::F10), key(NamedKey::PgDn), KeyPress{0x08, 0x0E}}},
        {"Return is Enter, in any case", "Return return RETURN", {KeyPress{0x0D, 0x1C}, KeyPress{0x0D, 0x1C}, KeyPress{0x0D, 0x1C}}},
        {"modifiers in any case", "shift+f1 CTRL+F2 alt+F10 ctrl+a ALT+x",
         {KeyPress{0, 0x54}, KeyPress{0, 0x5F}, KeyPress{0, 0x71}, KeyPress{1, 0x1E}, KeyPress{0, 0x2D}}},
        {"a single letter is that character, its case kept", "e E", {KeyPress{'e', 0x12}, KeyPress{'E', 0x12}}},
        {"modified function keys",
         "Shift+F1 Ctrl+F2 Alt+F10",
         {KeyPress{0, 0x54}, KeyPress{0, 0x5F}, KeyPress{0, 0x71}}},
        {"Ctrl+letter", "Ctrl+a Ctrl+Z", {KeyPress{1, 0x1E}, KeyPress{26, 0x2C}}},
        {"single printable characters", "s E ; * 1", {KeyPress{'s', 0x1F}, KeyPress{'E', 0x12}, ch(';'), ch('*'), ch('1')}},
        {"a string types each character", "\"Ab 1\"", {ch('A'), ch('b'), ch(' '), ch('1')}},
        {"escapes in a string", R"("a\"b\\c")", {ch('a'), ch('"'), ch('b'), ch('\\'), ch('c')}},
        {"a # inside a string is typed", "\"#1\"", {ch('#'), ch('1')}},
        {"whitespace of any kind separates", "F1\tF2\n\nF3\r\n  F4",
         {key(NamedKey::F1), key(NamedKey::F2), key(NamedKey::F3), key(NamedKey::F4)}},
        {"a key repeated", "Right*3", {key(NamedKey::Right), key(NamedKey::Right), key(NamedKey::Right)}},
        {"a modified key repeated", "Shift+F1*2", {KeyPress{0, 0x54}, KeyPress{0, 0x54}}},
        {"a character repeated", "x*2", {ch('x'), ch('x')}},
        {"a string repeated", "\"ab\"*2", {ch('a'), ch('b'), ch('a'), ch('b')}},
        {"a repeat of one", "Up*1", {key(NamedKey::Up)}},
        {"comments run to the end of the line", "F1 # F2 F3\nF4 #F5\n# F6\nF7",
         {key(NamedKey::F1), key(NamedKey::F4), key(NamedKey::F7)}},
        {"snap and shot stand in sequence order",
         "F1 snap a.png \"x\" shot pics/B-2.PNG Esc",
         {key(NamedKey::F1), snap("a.png"), ch('x'), shot("pics/B-2.PNG"), KeyPress{0x1B, 0x01}}},
        {"a snap at the very end", "Esc snap last.png", {KeyPress{0x1B, 0x01}, snap("last.png")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + c.script);
        const ScriptParse parsed = parseKeyScript(c.script);
        // An empty error is the sign of success. It is an EXPECT, so the events are compared as
        // well and one bad case does not hide the later ones.
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(describe(parsed.events), describe(c.events));
    }
}

// The 250 Downs fill indices 0 to 249 and Enter comes at 250. The exact size is asserted first
// because the two lookups after it would otherwise read past the vector.
TEST(KeyScript, ALongRepeatExpandsFully) {
    const ScriptParse parsed = parseKeyScript("Down*250 Enter");
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.events.size(), 251u);
    EXPECT_EQ(describe(parsed.events[249]), describe(key(NamedKey::Down)));
    EXPECT_EQ(describe(parsed.events[250]), describe(KeyPress{0x0D, 0x1C}));
}

struct BadCase {
    const char* rule;
    const char* script;
    const char* token; // what the message must name
    int line, column;
};

TEST(KeyScript, ErrorsNameTheTokenAndItsPlace) {
    // For a repeat the token is the whole word, count included, as in "Right*0". For an
    // unterminated string the place is that of its opening quote, since the end of the script
    // would not tell the user which string was left open.
    const BadCase cases[] = {
        {"unknown key name", "F1 Bogus", "Bogus", 1, 4},
        {"unknown key on a later line", "F1\n  Right Foo+F1", "Foo+F1", 2, 9},
        {"a word that is no key", "Enter hello", "hello", 1, 7},
        {"a key name with a letter too many", "Escc", "Escc", 1, 1},
        {"Return with a modifier's mark but no modifier", "+Return", "+Return", 1, 1},
        {"F11 does not exist", "F11", "F11", 1, 1},
        {"repeat count zero", "Right*0", "Right*0", 1, 1},
        {"repeat count not a number", "Up Right*x", "Right*x", 1, 4},
        {"repeat count missing", "Right*", "Right*", 1, 1},
        {"repeat count negative", "Right*-2", "Right*-2", 1, 1},
        {"repeat count with trailing letters", "Right*2x", "Right*2x", 1, 1},
        {"string repeated zero times", "\"ab\"*0", "\"ab\"*0", 1, 1},
        {"unterminated string", "F1 \"abc", "\"abc", 1, 4},
        {"unterminated string on a later line", "F1\n\n   \"abc def", "\"abc", 3, 4},
        {"a string whose last quote is escaped", "\"ab\\\"", "\"ab", 1, 1},
        {"snap without a file name", "F1 snap", "snap", 1, 4},
        {"shot without a file name", "F1\nshot   # comment", "shot", 2, 1},
        // The message stays one line, and shows a terminal's escape rather than sending it.
        {"an unterminated string over two lines", "F1 \"abc\ndef", "\"abc\\ndef", 1, 4},
        {"an escape in a key name", "F1 \x1b[2J", "\\x1b[2J", 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + c.script);
        const ScriptParse parsed = parseKeyScript(c.script);
        // ASSERT leaves the test at the first script that is wrongly accepted, as there is then no
        // message to examine.
        ASSERT_NE(parsed.error, "") << "the script must be refused";
        // The message is searched for the token, the line and the column separately, so its
        // wording may change as long as all three stay in it.
        EXPECT_NE(parsed.error.find(c.token), std::string::npos) << parsed.error;
        EXPECT_NE(parsed.error.find("line " + std::to_string(c.line)), std::string::npos) << parsed.error;
        EXPECT_NE(parsed.error.find("column " + std::to_string(c.column)), std::string::npos) << parsed.error;
        // No control character may be in the message. The cast is needed where char is signed: a
        // byte of 0x80 or more would be negative there and count as below 0x20.
        for (const char ch : parsed.error) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20) << parsed.error;
    }
}

} // namespace
} // namespace quorvan
