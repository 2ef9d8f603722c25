// Titles of booklet pages are made of file names, which need not be UTF-8; a PDF's outline and
// page labels must be.
#include <gtest/gtest.h>

#include <string>

#include "tools/utf8.h"

namespace quorvan {
namespace {

TEST(PageTitle, BytesThatAreNotWellFormedUtf8BecomeReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    const struct {
        const char* rule;
        std::string name, title;
    } cases[] = {
        {"ASCII", "BRWSID.KDR page 2", "BRWSID.KDR page 2"},
        {"two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xAB", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xAB"},
        {"a Latin-1 byte", "caf\xE9.kdr", "caf" + r + ".kdr"},
        {"a lone continuation byte", "a\x80z", "a" + r + "z"},
        {"cut at the end", "ab\xE2\x82", "ab" + r + r},
        {"an overlong form of '/'", "\xC0\xAF", r + r},
        {"an overlong three-byte form", "\xE0\x80\xAF", r + r + r},
        {"a surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"bytes that never lead", "\xF8\xFF", r + r},
    };
    for (const auto& c : cases) EXPECT_EQ(wellFormedUtf8(c.name), c.title) << c.rule;
}

} // namespace
} // namespace quorvan
