// What plate-tool publish makes of a plate's words: the escaping routine of each output format
// (fed markup and every byte value), the reading of text records, the names the header strip
// gives, the text pages, the search's terms and the SHA-256 that names a plate's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pdf_writer.h"
#include "tools/publish/escape.h"
#include "tools/publish/plate_texts.h"
#include "tools/publish/search_index.h"
#include "tools/publish/sha256.h"
#include "tools/utf8.h"

namespace quorvan {
namespace {

// Well-formed UTF-8 (no surrogates, no overlong forms).
bool isWellFormed(const std::string& text) { return utf8Of(codePointsOf(text)) == text; }

// The count-and-character constructor keeps a zero byte as a string of length one, where building
// from a C string would give an empty one. The test of all 256 byte values rests on this.
std::string byteString(int b) { return std::string(1, static_cast<char>(b)); }

// ---- Escaping ----

TEST(Escape, HtmlAndXmlHoldMarkupAsTextAndDropWhatTheyCannotHold) {
    // One expected text serves both routines, so a change that made HTML and XML escaping differ
    // would fail here. A sequence that is not UTF-8 gives one U+FFFD for each of its bytes: the
    // three of the encoded surrogate give three.
    const struct {
        std::string in, out;
    } cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a \"b\" 'c' & d", "a &quot;b&quot; &#39;c&#39; &amp; d"},
        {"]]> <!-- -->", "]]&gt; &lt;!-- --&gt;"},
        {"&amp;", "&amp;amp;"},
        {"\x01\x1b[2J\x7f", "\uFFFD\uFFFD[2J\uFFFD"},      // controls
        {std::string("a\0b", 3), "a\uFFFDb"},             // a zero byte
        {"\xff\xfe caf\xc3\xa9", "\uFFFD\uFFFD caf\u00E9"}, // not UTF-8; UTF-8
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},             // a surrogate is not a character
        {"\xef\xbf\xbe \xef\xb7\x90", "\uFFFD \uFFFD"},     // noncharacters U+FFFE, U+FDD0
        {"\xc2\x85", "\uFFFD"},                             // a C1 control
        {"270\u00B0 \u2191", "270\u00B0 \u2191"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(htmlText(c.in), c.out) << c.in;
        EXPECT_EQ(xmlText(c.in), c.out) << c.in;
    }
}

TEST(Escape, HtmlAndXmlShowBidirectionalControlsAsVisibleText) {
    // The embeddings and overrides U+202A to U+202E and the isolates U+2066 to U+2069 would
    // reorder what follows them; their neighbours are characters like any other.
    const struct {
        // What comes out is six plain ASCII characters, a backslash, u and four hex digits, so the
        // doubled backslashes in the expected texts are single ones in the output.
        std::string in, out;
    } cases[] = {
        {"A\u202EKDR.EXE", "A\\u202EKDR.EXE"},
        {"\u202A\u202B\u202C\u202D\u202E", "\\u202A\\u202B\\u202C\\u202D\\u202E"},
        {"\u2066\u2067\u2068\u2069", "\\u2066\\u2067\\u2068\\u2069"},
        {"\u2029\u202F\u2065\u206A\u200F", "\u2029\u202F\u2065\u206A\u200F"},
        {"<\u202E>", "&lt;\\u202E&gt;"},
    };
    // The last case mixes this with markup: < and > still become entities around the spelled-out
    // control.
    for (const auto& c : cases) {
        EXPECT_EQ(htmlText(c.in), c.out) << c.in;
        EXPECT_EQ(xmlText(c.in), c.out) << c.in;
    }
}

TEST(Escape, EveryByteValueComesOutAsTextInEveryFormat) {
    for (int b = 0; b < 256; ++b) {
        // Each byte is tried alone, between two letters and doubled. The middle form shows what
        // follows a lead byte without its continuation: 0xC3 before y must still leave well-formed
        // text.
        for (const std::string& in : {byteString(b), "x" + byteString(b) + "y", byteString(b) + byteString(b)}) {
            SCOPED_TRACE("byte " + std::to_string(b));
            for (const std::string& out : {htmlText(in), xmlText(in)}) {
                EXPECT_TRUE(isWellFormed(out));
                // With no bare quote of either kind, the same output can stand inside a quoted
                // attribute as well as between tags.
                EXPECT_EQ(out.find_first_of("<>\"'"), std::string::npos) << out;
                // Each ampersand must open one of the five entities the escaping writes. Stepping
                // on by one character is enough, as none of them holds a second ampersand.
                for (size_t at = out.find('&'); at != std::string::npos; at = out.find('&', at + 1))
                    EXPECT_TRUE(out.compare(at, 5, "&amp;") == 0 || out.compare(at, 4, "&lt;") == 0 ||
                                out.compare(at, 4, "&gt;") == 0 || out.compare(at, 6, "&quot;") == 0 ||
                                out.compare(at, 5, "&#39;") == 0)
                        << out;
                // The check is on code points, not bytes, because 0x80 to 0x9F are ordinary
                // continuation bytes in UTF-8 but C1 controls as characters. Tab and line feed are
                // below 0x20 too, so they may not come out as they are either.
                for (char32_t c : codePointsOf(out)) EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F)) << out;
            }
            // JSON: nlohmann writes it escaped, and it reads back as the same characters.
            const std::string json = jsonText(in).dump();
            EXPECT_TRUE(isWellFormed(json));
            // The loop variable is unsigned: where char is signed, the bytes of a character beyond
            // ASCII would be negative and fail the comparison.
            for (unsigned char c : json) EXPECT_GE(c, 0x20) << json;
            // The input is passed through the decoder before comparing, since a byte that is not
            // UTF-8 cannot survive as itself: 0xFF comes back as U+FFFD.
            EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), utf8Of(codePointsOf(in)));
            // A URL segment: nothing but unreserved characters and %XX.
            const std::string url = urlSegment(in);
            EXPECT_EQ(url.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
                      std::string::npos) << url;
            // PDF: a text string of hex digits, shown text without a bare delimiter.
            const std::string text = pdfTextString(in);
            // The search starts after the opening <, so the first character that is no hex digit
            // must be the closing > in last place. If there were none, npos would not equal the
            // last index and the check would fail.
            EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF", 1), text.size() - 1) << text;
            const std::string shown = pdfShownString(in);
            // The bounds leave out the enclosing parentheses, which are bare by design. Writing i
            // + 1 < size() avoids the unsigned wrap that size() - 1 would have on an empty string.
            for (size_t i = 1; i + 1 < shown.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(shown[i]);
                EXPECT_TRUE(c >= 0x20 && c < 0x7F) << shown;
                // One step over the escaped character is enough for octal too: in \351 it passes
                // the 3, and the 5 and 1 are then checked as plain printable characters.
                if (c == '\\') {
                    ++i; // an escape: \( \) \\ or three octal digits
                } else {
                    EXPECT_TRUE(c != '(' && c != ')') << shown;
                }
            }
        }
    }
}

TEST(Escape, UrlPdfAndJsonForms) {
    // A percent sign in the input is itself encoded, %41 becoming %2541, so decoding once gives
    // back the name as it was. The byte 0xFF stays that byte, as %FF, and is not replaced by
    // U+FFFD as in the text formats.
    EXPECT_EQ(urlSegment("A \"B\" <C> #1 %41 \xff.KDR"), "A%20%22B%22%20%3CC%3E%20%231%20%2541%20%FF.KDR");
    // The slashes are encoded, so a name holding a path stays one segment and cannot climb out of
    // its folder.
    EXPECT_EQ(urlSegment("../plates/BRWAPT.KDR"), "..%2Fplates%2FBRWAPT.KDR");
    // The digits are UTF-16, high byte first, after the byte order mark FEFF: ( is 0028, a is
    // 0061, ) is 0029.
    EXPECT_EQ(pdfTextString("(a)"), "<FEFF002800610029>");
    EXPECT_EQ(pdfTextString("\xf0\x9f\x98\x80\x01"), "<FEFFD83DDE00FFFD>"); // a surrogate pair; a control
    EXPECT_EQ(pdfShownString("(a) \\ caf\xc3\xa9 \xe2\x80\xa6 \xe2\x86\x91\x01"), "(\\(a\\) \\\\ caf\\351 \\205 ?" "?)");
    EXPECT_EQ(jsonText("\x01<\"\\\xff").dump(), "\"\\u0001<\\\"\\\\\xef\xbf\xbd\"");
}

// ---- The plate's words ----

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(PlateTexts, AReadingIsWhatThePlateShows) {
    // Some characters of a record stand for signs: ; reads as the degree sign, { as plus-minus, ^
    // and & as the up and down arrows. The bytes of the last case give one U+FFFD each, and its
    // explicit length of 5 is needed because it begins with a zero byte.
    const struct {
        std::string chars, reading;
    } cases[] = {
        {"ATIS 127.35", "ATIS 127.35"},
        {"270; {5 ^ & ! | }", "270\u00B0 \u00B15 \u2191 \u2193 \u2032 \u25A0 \u25AC"},
        {"small caps", "SMALL CAPS"},
        {"<script>\"'", "<SCRIPT>\"'"},                  // drawn blank, but kept: escaped where it goes
        {std::string("\x00\x0D\x7F\x80\xFF", 5), "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        const auto b = bytesOf(c.chars);
        EXPECT_EQ(readingOf(b.data(), b.size()), c.reading) << c.chars;
    }
}

// The reading is taken as given, without readingOf. Page 0, the default, marks a text that shows
// on each text page, as the text page test below relies on.
PlateText text(uint16_t x, uint16_t y, const std::string& reading, uint16_t page = 0) { return {x, y, page, reading}; }
// A text record of these characters, as read.
PlateText typed(uint16_t x, uint16_t y, const std::string& chars) {
    // Going through readingOf turns small letters into capitals, so namesOf gets what a real
    // record would give it.
    return {x, y, 0, readingOf(reinterpret_cast<const uint8_t*>(chars.data()), chars.size())};
}

TEST(PlateTexts, TheHeaderStripNamesTheAirportAndTheProcedure) {
    const struct {
        const char* rule;
        std::vector<PlateText> texts;
        // A case that leaves out the city expects an empty one, so the cases without a slash also
        // check that no city is made up.
        const char *airport, *ident, *procedure, *city = "";
    } cases[] = {
        {"the samples' form", {text(532, 1, "ILS OR LOC RWY 27"), text(532, 10, "BRANWELL (QBRW)")}, "BRANWELL", "QBRW",
         "ILS OR LOC RWY 27"},
        {"in any order", {text(532, 10, "AIRPORT DIAGRAM"), text(532, 1, "BRANWELL FIELD (QBRW)")}, "BRANWELL FIELD",
         "QBRW", "AIRPORT DIAGRAM"},
        {"letters or digits", {text(300, 1, "VOR RWY 9"), text(4, 10, "NORTH FIELD (K1A5) ")}, "NORTH FIELD", "K1A5",
         "VOR RWY 9"},
        {"an ident that does not end its text names no airport",
         {text(532, 1, "RNAV (GNSS) RWY 27"), text(532, 10, "(QBRW) BRANWELL")}, "", "",
         "RNAV (GNSS) RWY 27 (QBRW) BRANWELL"},
        {"three letters or five are no ident", {text(532, 1, "TOVAK TWO (SID)"), text(532, 10, "DEPARTURE (TOVAK)")},
         "", "", "TOVAK TWO (SID) DEPARTURE (TOVAK)"},
        {"the last ident names the airport", {text(532, 1, "TOVAK TWO (RNAV)"), text(532, 10, "BRANWELL (QBRW)")},
         "BRANWELL", "QBRW", "TOVAK TWO (RNAV)"},
        {"small capitals read as capitals", {typed(532, 1, "ils rwy 9"), typed(532, 10, "branwell (qbrw)")}, "BRANWELL",
         "QBRW", "ILS RWY 9"},
        {"the ident alone", {text(532, 1, "(QBRW)"), text(532, 10, "NDB RWY 9")}, "QBRW", "QBRW", "NDB RWY 9"},
        {"reading order: top to bottom, left to right",
         {text(400, 10, "TWO"), text(4, 10, "ONE"), text(532, 1, "X (ABCD)")}, "X", "ABCD", "ONE TWO"},
        {"texts below row 18 are not the header's",
         {text(532, 19, "BELOW (QBLW)"), text(10, 21, "PANEL"), text(532, 18, "ROW 18")}, "", "", "ROW 18"},
        {"spaces are no text", {text(532, 1, "   "), text(532, 10, "  A   B  (QBRW)  ")}, "A B", "QBRW", ""},
        {"no header text", {text(10, 300, "PELKO")}, "", "", ""},
        {"a city before a slash", {text(532, 1, "ILS RWY 9"), text(484, 10, "HARTWICK/BRANWELL (QBRW)")}, "BRANWELL", "QBRW",
         "ILS RWY 9", "HARTWICK"},
        {"the first slash parts the city from the name", {text(532, 10, "A / B/C (QABC)")}, "B/C", "QABC", "", "A"},
        {"no city without a name after it", {text(532, 10, "HARTWICK/ (QBRW)")}, "HARTWICK/", "QBRW", ""},
        {"nor without one before it", {text(532, 10, " /BRANWELL (QBRW)")}, "/BRANWELL", "QBRW", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // Texts are taken by row, then by column, and those that do not name the airport are
        // joined by spaces into the procedure. In the reading order case X (ABCD) on row 1 names
        // the airport, then ONE at column 4 comes before TWO at column 400. A bracketed word of
        // four letters counts as the ident only if no later text ends in one, so TOVAK TWO (RNAV)
        // goes to the procedure.
        const PlateNames names = namesOf(c.texts);
        EXPECT_EQ(names.airport, c.airport);
        EXPECT_EQ(names.ident, c.ident);
        EXPECT_EQ(names.procedure, c.procedure);
        EXPECT_EQ(names.city, c.city);
    }
}

TEST(PlateTexts, TheSamplesNameTheirAirportAndProcedure) {
    const struct {
        const char *file, *procedure;
    } cases[] = {{"BRWAPT.KDR", "AIRPORT DIAGRAM"}, {"BRWILS27.KDR", "ILS OR LOC RWY 27"}, {"BRWSID.KDR", "TOVAK2 DEPARTURE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::FILE* f = std::fopen((std::string(QUORVAN_SAMPLES_DIR) + "/" + c.file).c_str(), "rb");
        // The assertion leaves the test here, before fread could be given a null pointer.
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> bytes(12006);
        // Cut to the count read, so that textsOf sees the file's own bytes and not the zeros the
        // buffer was filled with.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        const PlateNames names = namesOf(textsOf(bytes));
        EXPECT_EQ(names.airport, "BRANWELL");
        EXPECT_EQ(names.ident, "QBRW");
        EXPECT_EQ(names.procedure, c.procedure);
    }
}

TEST(PlateTexts, ATextPageIsItsTextsAtTheirCellsRowByRow) {
    // On page 1, x = 10 is cell 1, 40 is cell 6 and 70 is cell 11. PAGE ONE fills cells 1 to 8,
    // and the later text written from cell 6 covers its ONE. X lands right after SECOND ROW, which
    // ends in cell 10. The empty cell 0 is the margin taken off.
    const std::vector<PlateText> texts = {
        text(10, 560, "PAGE ONE", 1),   text(10, 569, "SECOND ROW", 1), text(70, 569, "X", 1),
        text(40, 560, "ON EVERY PAGE"), text(10, 600, "PAGE TWO", 2),   text(10, 300, "NOT IN THE TEXT AREA", 1),
    };
    // Cells six pixels apart from x = 4; a later text over an earlier one; the page's margin gone.
    EXPECT_EQ(textPageLines(texts, 1), (std::vector<std::string>{"PAGE ON EVERY PAGE", "SECOND ROWX"}));
    // The margin is common to the page's rows: PAGE TWO starts in cell 1, so the row from cell 6
    // keeps five spaces. The gap between y = 560 and 600 adds no blank lines.
    EXPECT_EQ(textPageLines(texts, 2), (std::vector<std::string>{"     ON EVERY PAGE", "PAGE TWO"}));
    EXPECT_EQ(textPageLines(texts, 3), (std::vector<std::string>{"ON EVERY PAGE"}));
    // With no text of page 4 and none of page 0 there are no lines at all, not one empty line.
    EXPECT_TRUE(textPageLines({text(10, 600, "PAGE TWO", 2)}, 4).empty());
}

TEST(Search, TermsAreRunsOfLettersDigitsAndDotsAndTheirParts) {
    // A run comes first whole, then in its parts between dots, and a run without inner dots comes
    // once. Dots at its ends are dropped, so ...X.. gives just X. Repeats are kept: 5.5 gives 5
    // twice.
    const struct {
        const char* text;
        std::vector<std::string> terms;
    } cases[] = {
        {"GROUND 121.85", {"GROUND", "121.85", "121", "85"}},
        {"I-BRW 5.5", {"I", "BRW", "5.5", "5", "5"}},
        {"(TOVAK2.ZANDO)", {"TOVAK2.ZANDO", "TOVAK2", "ZANDO"}},
        {"270\u00B0 ...X.. pelko", {"270", "X", "PELKO"}},
        {"<script>&amp;", {"SCRIPT", "AMP"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(searchTerms(c.text), c.terms) << c.text;
}

// ---- SHA-256 ----

TEST(Sha256, TheDigestsOfTheStandardsExamplesAndOfEveryBlockBoundary) {
    // Padding adds one byte and an eight-byte length: 55 + 9 = 64 just fills a block, while 56
    // needs a second. Likewise 119 + 9 = 128 fills two and 120 needs a third. The million bytes
    // are exactly 15625 blocks, so their padding has a block to itself.
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        // FIPS 180-4's examples.
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Lengths about the end of a block, where the length goes into the next one.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    // A failure names the message by its length, as printing it could mean a million characters.
    for (const auto& c : cases) EXPECT_EQ(hexOf(sha256Of(c.message)), c.digest) << c.message.size() << " bytes";
}

} // namespace
} // namespace quorvan
