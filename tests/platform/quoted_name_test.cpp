// Names and texts in messages: one line, and nothing in them reaches the terminal as a control.
#include <gtest/gtest.h>

#include <string>

#include "platform/quoted_name.h"

namespace quorvan {
namespace {

struct QuotingCase {
    const char* rule;
    // A std::string rather than a const char*, because one case holds a zero byte: built with an
    // explicit length of 5, "\x00\x01\x07\x1f\x7f" keeps all five bytes instead of ending at the
    // first.
    std::string name;
    std::string shown;
};

TEST(QuotedName, ShowsEveryByteSoThatTheMessageStaysOneLineAndInert) {
    const QuotingCase cases[] = {
        {"a plain name", "BRWAPT.KDR", "'BRWAPT.KDR'"},
        {"spaces and a folder", "plates/my approach.kdr", "'plates/my approach.kdr'"},
        {"nothing at all", "", "''"},
        {"a newline, a tab, a carriage return", "bad\nplate\t1\r.KDR", "'bad\\nplate\\t1\\r.KDR'"},
        {"the escape that clears a terminal", "\x1b[2J.KDR", "'\\x1b[2J.KDR'"},
        {"the other control characters and DEL", std::string("\x00\x01\x07\x1f\x7f", 5), "'\\x00\\x01\\x07\\x1f\\x7f'"},
        {"a quote and a backslash", "it's a\\b", "'it\\'s a\\\\b'"},
        {"well-formed UTF-8", "A\xC3\xA9roport \xE2\x82\xAC \xF0\x9F\x9B\xAB", "'A\xC3\xA9roport \xE2\x82\xAC \xF0\x9F\x9B\xAB'"},
        {"a Latin-1 byte, not UTF-8", "A\xE9roport", "'A\\xe9roport'"},
        {"a lone continuation byte", "\x80", "'\\x80'"},
        {"a sequence cut short at the end", "a\xE2\x82", "'a\\xe2\\x82'"},
        {"an overlong form of '/'", "\xC0\xAF", "'\\xc0\\xaf'"},
        {"a surrogate", "\xED\xA0\x80", "'\\xed\\xa0\\x80'"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "'\\xf4\\x90\\x80\\x80'"},
        {"a C1 control, a terminal's CSI", "\xC2\x9B" "2J", "'\\xc2\\x9b2J'"},
        {"U+00A0, just past the C1 range", "\xC2\xA0", "'\xC2\xA0'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(quotedName(c.name), c.shown);
    }
}

// Unlike quotedName, the result has no surrounding quotes and a backslash is not doubled. The text
// therefore can't be turned back without doubt: a real newline and a backslash followed by n both
// show as \n.
TEST(ShownText, EscapesWhatCouldBreakTheLineButLeavesQuotesAsTheyAre) {
    const QuotingCase cases[] = {
        {"a parser's account", "unexpected '}'; expected '[', or a literal", "unexpected '}'; expected '[', or a literal"},
        {"a backslash", "a\\b", "a\\b"},
        {"a newline, DEL and a byte beyond UTF-8", "read: '\"\n\x7f\xC2\x80'", "read: '\"\\n\\x7f\\xc2\\x80'"},
        {"well-formed UTF-8", "A\xC3\xA9roport", "A\xC3\xA9roport"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(shownText(c.name), c.shown);
    }
}

} // namespace
} // namespace quorvan
