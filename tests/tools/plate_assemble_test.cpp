// Plates as text: assemble of dump gives the plate again, byte for byte, in every form of the
// dump; a wrong text gets one line naming its line and column and what was expected.
#include "tools/plate_assemble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/plate_bytes.h"
#include "tools/plate_dump.h"

namespace quorvan {
namespace {

using Bytes = std::vector<uint8_t>;

// The braces pick the constructor from two iterators, since a string's iterators are not numbers.
// Each char becomes its unsigned code, so '\xE9' gives 233 whether char is signed or not.
Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// The four pairs cover both values of the two flags that formName reads, so a round trip through
// all of them tests text and JSON, each with and without offsets.
constexpr DumpOptions kForms[] = {{false, true}, {false, false}, {true, true}, {true, false}};

std::string formName(const DumpOptions& o) {
    return std::string(o.json ? "JSON" : "text") + (o.offsets ? "" : " without offsets");
}

// Dumped in every form and assembled again.
::testing::AssertionResult comesBackWhole(const Bytes& plate) {
    for (const DumpOptions& form : kForms) {
        std::string text;
        // A plate whose dump is not Sound is a failure and not a skipped case, since assemble
        // accepts only the dump of a plate whose records end at its end byte.
        if (dumpPlate(plate, form, text) != DumpStatus::Sound) return ::testing::AssertionFailure() << "not a sound plate";
        const Assembled back = assemblePlate(text);
        // A refusal is told apart from a plate that assembles into other bytes, and both messages
        // carry the dumped text, so that a failure can be repeated from the log alone.
        if (!back.ok()) return ::testing::AssertionFailure() << formName(form) << ": " << back.error << "\n" << text;
        if (back.bytes != plate) return ::testing::AssertionFailure() << formName(form) << ": other bytes\n" << text;
    }
    return ::testing::AssertionSuccess();
}

TEST(PlateAssemble, TheSamplesComeBackByteForByte) {
    int samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QUORVAN_SAMPLES_DIR)) {
        // The comparison is case-sensitive: a file ending in .kdr would be passed over and would
        // not count towards the total below.
        if (entry.path().extension() != ".KDR") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The parentheses around the first iterator keep this line from being parsed as the
        // declaration of a function. The stream is opened as binary because a translated line
        // ending would change the plate's bytes.
        const Bytes plate((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(comesBackWhole(plate)) << entry.path();
        ++samples;
    }
    // Without the count, a folder holding no samples would pass, as the loop would check nothing.
    // Adding a sample to the folder means raising this number.
    EXPECT_EQ(samples, 3);
}

// Records of every kind with any field values: words and bytes at their ends, every style byte,
// clip rectangles of any kind, texts of every character code, empty texts, any plate kind.
Bytes randomPlate(std::mt19937& random) {
    // Gives a value from 0 to most, and in about a third of the calls tries an edge first. An edge
    // above most falls back to an even draw: for a byte, 255 can be taken from the table but 256
    // and 65535 cannot. The edges 9 and 10 lie where the decimal text gains a digit.
    auto any = [&](unsigned most) {
        static const unsigned edges[] = {0, 1, 9, 10, 255, 256, 65535};
        const unsigned e = edges[random() % 7];
        return random() % 3 == 0 && e <= most ? e : static_cast<unsigned>(random() % (most + 1));
    };
    test::PlateBytes p(static_cast<uint16_t>(random() % 4 == 0 ? any(65535) : random() % 3));
    // One plate in five asks for 1000 records, to come near the buffer's size or pass it; the
    // others have 0 to 39, so a plate without records occurs too.
    const size_t records = random() % 5 == 0 ? 1000 : random() % 40;
    for (size_t i = 0; i < records; ++i) {
        // C++ leaves open the order in which the arguments of one call are evaluated, so the draws
        // may land in different fields under another compiler. The plates of a seed are the same
        // for one build, not necessarily for every build.
        const auto w = [&] { return static_cast<uint16_t>(any(65535)); };
        const auto b = [&] { return static_cast<uint8_t>(any(255)); };
        const size_t before = p.size();
        switch (random() % 5) {
        case 0: p.line(w(), w(), w(), w(), b(), b()); break;
        case 1: p.ellipse(w(), w(), w(), w(), w(), w(), w(), w(), b()); break;
        case 2: p.symbol(w(), w(), w(), b()); break;
        case 3: p.fill(w(), w(), b()); break;
        default: {
            std::string chars;
            // A third of the texts are made empty on purpose, the rest have 0 to 29 characters. No
            // count is passed to text, which gets only the characters themselves.
            for (size_t n = random() % 3 == 0 ? 0 : random() % 30; n > 0; --n) chars += static_cast<char>(random() % 256);
            p.text(w(), w(), w(), b(), chars);
        }
        }
        // The added 1 is room for the end byte, which is appended only after the loop. An empty
        // vector can serve as the sign of a rejected plate because a finished one holds at least
        // its end byte.
        if (p.size() + 1 > static_cast<size_t>(kPlateBufferSize)) return {}; // too long: made again
        (void)before;
    }
    return bytesOf(p.withEnd());
}

TEST(PlateAssemble, ThousandsOfGeneratedPlatesComeBackByteForByte) {
    // The seed is fixed, so a run can be repeated and the plate number in a failure message finds
    // the same plate again.
    std::mt19937 random(24);
    int made = 0;
    while (made < 1200) {
        const Bytes plate = randomPlate(random);
        // A rejected plate is not counted, so 1200 plates really go through comesBackWhole, which
        // makes 4800 round trips in the four forms.
        if (plate.empty()) continue;
        ASSERT_TRUE(comesBackWhole(plate)) << "plate " << made;
        ++made;
    }
}

TEST(PlateAssemble, EveryCharacterCodeComesBack) {
    std::string all;
    // The counter is an int because an 8-bit one would wrap before reaching 256. The string holds
    // the zero byte, the quote, the backslash and the newline, and its length of 256 is one more
    // than a byte could count.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_TRUE(comesBackWhole(bytesOf(test::PlateBytes(0).text(4, 547, 3, 14, all).withEnd())));
}

TEST(PlateAssemble, ARevisionByHandAndAPlateFromScratch) {
    // The frequency of a text changed in the dump's text, a record taken out, one put in:
    // the positions dump printed are not read.
    const std::string text =
        "magic KDR, kind 1 (airport), 51 bytes\n"
        "     0  text x 10 y 21 count 11 page 0 colour 11 \"TWR 121.90\\\\\"\n"
        "# a comment, and a blank line\n"
        "\n"
        "    21  fill x 320 y 300 colour 5\n"
        "fill x 10 y 30 colour 6\n"
        "end byte at 37, 0 bytes after it\n";
    // The sizes in the text no longer fit its records: the text takes 21 bytes and each fill 6, so
    // the end byte belongs at 33 and not at 37. The count of 11 is that of the characters after
    // unescaping, ten for TWR 121.90 and one for the backslash.
    const Assembled plate = assemblePlate(text);
    ASSERT_TRUE(plate.ok()) << plate.error;
    EXPECT_EQ(plate.bytes, bytesOf(test::PlateBytes(1)
                                       .text(10, 21, 0, 11, "TWR 121.90\\")
                                       .fill(320, 300, 5)
                                       .fill(10, 30, 6)
                                       .withEnd()));
}

TEST(PlateAssemble, AWrongTextIsNamedByLineAndColumn) {
    const struct {
        const char* rule;
        std::string text;
        std::string error;
    } cases[] = {
        {"an empty text", "", "the text is empty: expected \"magic KDR, kind N\""},
        {"no magic", "magic GIF, kind 1\nend byte\n", "line 1, column 1: expected \"magic KDR\", not 'magic'"},
        {"a kind too large", "magic KDR, kind 70000\nend byte\n", "line 1, column 17: the plate kind takes 0 to 65535, not 70000"},
        {"an unknown record", "magic KDR, kind 1\ncircle x 1\nend byte\n",
         "line 2, column 1: expected a record (line, ellipse, symbol, fill or text) or \"end byte\", not 'circle'"},
        {"a field out of order", "magic KDR, kind 1\nfill y 2 x 1 colour 3\nend byte\n",
         "line 2, column 6: expected \"x\", not 'y'"},
        {"a byte too large", "magic KDR, kind 1\nline x1 1 y1 2 x2 3 y2 4 colour 1 style 256\nend byte\n",
         "line 2, column 41: style takes 0 to 255, not 256"},
        {"a word too large", "magic KDR, kind 1\nfill x 65536 y 2 colour 3\nend byte\n",
         "line 2, column 8: x takes 0 to 65535, not 65536"},
        {"a count that is not the text's", "magic KDR, kind 1\ntext x 4 y 5 count 3 page 0 colour 7 \"AB\"\nend byte\n",
         "line 2, column 20: count 3, but the text in quotes holds 2 characters"},
        {"no closing quote", "magic KDR, kind 1\ntext x 4 y 5 count 2 page 0 colour 7 \"AB\nend byte\n",
         "line 2, column 41: the text has no closing quote"},
        {"a bad escape", "magic KDR, kind 1\ntext x 4 y 5 count 1 page 0 colour 7 \"\\u0100\"\nend byte\n",
         "line 2, column 39: expected \\\", \\\\ or \\u00XX (a code up to 00ff) after the backslash"},
        {"something after a record", "magic KDR, kind 1\nfill x 1 y 2 colour 3 4\nend byte\n",
         "line 2, column 23: expected the end of the record, not '4'"},
        {"no end byte", "magic KDR, kind 1\nfill x 1 y 2 colour 3\n",
         "line 3: the text ends before the end byte's line (\"end byte, 0 bytes after it\")"},
        {"bytes after the end byte", "magic KDR, kind 1\nend byte at 0, 2 bytes after it\n",
         "line 2, column 15: 2 bytes after the end byte: the text does not hold them, so this plate cannot be made "
         "again from it"},
        {"a damaged plate's dump", "magic KDR, kind 1, 12 bytes\nunknown type byte 9 at 0\n",
         "line 2, column 1: the dump of a damaged plate: only a plate whose records end at its end byte can be made "
         "again from its text"},
        {"a line after the end", "magic KDR, kind 1\nend byte\nfill x 1 y 2 colour 3\n",
         "line 3, column 1: nothing may follow the end byte's line, not 'fill'"},
        // What the text itself holds is shown quoted and escaped: a newline or an escape in it
        // can neither split the message nor reach the terminal.
        {"a record word holding an escape", "magic KDR, kind 1\nfill\x1b[2J x 1 y 2 colour 3\nend byte\n",
         "line 2, column 5: expected \"x\", not '\\x1b[2J'"},
        {"a JSON member whose name holds a newline",
         "{\"magic\": \"KDR\", \"kind\": 1, \"records\": [\n {\"type\": \"fill\", \"x\": 1, \"y\": 2, \"colour\": 3, \"c\\nx\": 1}], \"end\": {}}",
         "line 2, column 2: record 1: the fill record has no member 'c\\nx'"},
        {"a JSON record type holding an escape",
         "{\"magic\": \"KDR\", \"kind\": 1, \"records\": [\n {\"type\": \"\\u001b[2J\"}], \"end\": {}}",
         "line 2, column 2: record 1: unknown record type '\\x1b[2J'"},
        {"JSON that does not parse", "{\"magic\": \"KDR\",\n \"kind\": }",
         "line 2, column 10: not JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
        {"JSON whose bad text holds DEL and a C1 control", "{\"magic\": \"KDR\x7f\xC2\x80",
         "line 1, column 18: not JSON: syntax error while parsing value - invalid string: missing closing quote; "
         "last read: '\"KDR\\x7f\\xc2\\x80'"},
        {"a JSON record without a field", "{\"magic\": \"KDR\", \"kind\": 1, \"records\": [\n  {\"type\": \"fill\", \"x\": 1, \"y\": 2}\n], \"end\": {}}",
         "line 2, column 3: record 1: the fill record lacks \"colour\""},
        {"a JSON character beyond 255", "{\"magic\": \"KDR\", \"kind\": 1, \"records\": [\n {\"type\": \"text\", \"x\": 1, \"y\": 2, "
                                        "\"count\": 1, \"page\": 0, \"colour\": 3, \"chars\": \"\\u0101\"}], \"end\": {}}",
         "line 2, column 2: record 1: a character above U+00FF: the plate font's codes are 0 to 255"},
        {"a JSON magic that is no string", "{\"magic\": 1, \"kind\": 1, \"records\": [], \"end\": {}}",
         "line 1, column 1: expected \"magic\": \"KDR\""},
        {"a JSON tooLong that is no boolean", "{\"magic\": \"KDR\", \"kind\": 1, \"records\": [], \"end\": {}, \"tooLong\": 1}",
         "line 1, column 1: expected \"tooLong\" to be true or false"},
        {"a JSON bytesAfter that is a string", "{\"magic\": \"KDR\", \"kind\": 1, \"records\": [], \"end\": {\"bytesAfter\": \"0\"}}",
         "line 1, column 1: expected \"bytesAfter\" of the end, a whole number"},
        {"a JSON bytesAfter that is a fraction too large for any count",
         "{\"magic\": \"KDR\", \"kind\": 0, \"records\": [], \"end\": {\"bytesAfter\": 6.5e73}}",
         "line 1, column 1: expected \"bytesAfter\" of the end, a whole number"},
        {"a JSON bytesAfter of a half", "{\"magic\": \"KDR\", \"kind\": 0, \"records\": [], \"end\": {\"bytesAfter\": 0.5}}",
         "line 1, column 1: expected \"bytesAfter\" of the end, a whole number"},
        {"a JSON number past any double", "{\"magic\": \"KDR\", \"kind\": 1E400, \"records\": [], \"end\": {}}",
         "line 1, column 1: not JSON: number overflow parsing '1E400'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const Assembled plate = assemblePlate(c.text);
        EXPECT_FALSE(plate.ok());
        EXPECT_EQ(plate.error, c.error);
        // These two checks do not depend on the table, so an expected message that itself held a
        // raw newline or escape would still fail.
        EXPECT_EQ(plate.error.find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(plate.error.find('\x1b'), std::string::npos) << "no escape reaches the terminal";
    }
}

// A fill takes 6 bytes, and the magic, the kind and the end byte take 6 more. So 2001 fills make
// 2001 * 6 + 6 = 12012 bytes, one record over the limit, and 2000 make exactly 12006.
TEST(PlateAssemble, APlateLargerThanAPlateFileIsRefused) {
    std::string text = "magic KDR, kind 1\n";
    for (int i = 0; i < 2001; ++i) text += "fill x 1 y 2 colour 3\n"; // 12,006 bytes of records
    text += "end byte\n";
    const Assembled plate = assemblePlate(text);
    // The message gives no line or column, because the size belongs to the plate as a whole and
    // not to one record.
    EXPECT_EQ(plate.error, "the plate would be 12012 bytes, more than the 12006 a plate file holds");
    // Takes out the first record with its newline, 22 characters in all; the header line holds no
    // "fill" that could be found before it. The number must follow if the record's text above
    // changes.
    text.erase(text.find("fill"), 22);
    EXPECT_TRUE(assemblePlate(text).ok()) << "2,000 fills: 12,006 bytes, a full plate";
}

} // namespace
} // namespace quorvan
