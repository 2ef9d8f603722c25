// index.json of a published set: what the one writer writes, that the one reader reads it back
// to the same, and that whatever a damaged or hostile index holds is refused in one reason
// (cut short, not JSON, nested deeper than the format, a path leading out of the site).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/test_state.h"
#include "tools/publish/outside_folder.h"
#include "tools/publish/published_index.h"

namespace quorvan {
namespace {

// A set of one plate, compared with a previous one, of every member the format has.
PublishedIndex smallIndex() {
    PublishedIndex index;
    index.generator = "plate-tool (Quorvan) 9.9";
    index.title = "Hartwick Valley";
    index.effective = "2027-01-21";
    index.until = "2027-02-18";
    index.cycle = "2701";
    index.set = "0011223344556677";
    index.palette = "paper";
    index.paper = "a5";
    IndexPlate plate;
    plate.file = "A\xff.KDR";
    plate.page = "plates/QBRW/A.html";
    plate.airport = "BRANWELL";
    plate.ident = "QBRW";
    plate.kind = "approach";
    plate.procedure = "ILS RWY 27";
    plate.sha256 = "ab12";
    plate.change = "changed";
    plate.previousFile = "OLD\xfe.KDR";
    plate.files = {"plates/QBRW/A.KDR", "plates/QBRW/A.png"};
    index.plates.push_back(plate);
    index.booklets.push_back({"booklets/whole-set.pdf", "0123"});
    index.compared = true;
    index.previousEffective = "2026-12-31";
    index.removed.push_back({"GONE.KDR", "Other plates", "", "plates/other/gone.html"});
    index.unread.push_back({"BAD.KDR", "cannot be read: is a folder"});
    return index;
}

TEST(PublishedIndex, TheWriterWritesEachMemberOnceInOrderOfTheirNames) {
    const std::string expected = R"({
 "booklets": [
  {
   "file": "booklets/whole-set.pdf",
   "key": "0123"
  }
 ],
 "cycle": "2701",
 "effective": "2027-01-21",
 "generator": "plate-tool (Quorvan) 9.9",
 "palette": "paper",
 "paper": "a5",
 "plates": [
  {
   "airport": "BRANWELL",
   "change": "changed",
   "file": "A)" "\xef\xbf\xbd" R"(.KDR",
   "fileBytes": "41ff2e4b4452",
   "files": [
    "plates/QBRW/A.KDR",
    "plates/QBRW/A.png"
   ],
   "ident": "QBRW",
   "kind": "approach",
   "page": "plates/QBRW/A.html",
   "previousFile": "OLD)" "\xef\xbf\xbd" R"(.KDR",
   "previousFileBytes": "4f4c44fe2e4b4452",
   "procedure": "ILS RWY 27",
   "sha256": "ab12"
  }
 ],
 "previous": {
  "effective": "2026-12-31"
 },
 "removed": [
  {
   "airport": "Other plates",
   "file": "GONE.KDR",
   "page": "plates/other/gone.html",
   "procedure": ""
  }
 ],
 "set": "0011223344556677",
 "title": "Hartwick Valley",
 "unread": [
  {
   "file": "BAD.KDR",
   "reason": "cannot be read: is a folder"
  }
 ],
 "until": "2027-02-18"
}
)";
    EXPECT_EQ(indexJson(smallIndex()), expected);
}

TEST(PublishedIndex, TheReaderReadsBackWhatTheWriterWrote) {
    PublishedIndex index = smallIndex();
    IndexPlate sid = index.plates[0];
    sid.file = "SID.KDR";
    sid.kind = "SID/STAR";
    sid.change = "changed";
    sid.damaged = "damaged at offset 812 (cut text record): drawn as far as it goes";
    sid.textPages = {{"TOVAK2 DEPARTURE", "  CLIMB 270\xc2\xb0"}, {}, {"PAGE 3"}, {}, {}};
    index.plates.push_back(sid);
    index.removed.push_back({"OLD\xfe.KDR", "BRANWELL (QBRW)", "VOR RWY 9", ""}); // of a folder of plates: no page
    const IndexReading read = readIndexJson(indexJson(index));
    EXPECT_EQ(read.outcome, IndexReading::Outcome::Read) << read.reason;
    EXPECT_EQ(read.reason, "");
    EXPECT_TRUE(read.index == index);

    // Without a previous set, or anything unread, those members are not there, and not needed.
    index.compared = false;
    index.previousEffective.clear();
    index.removed.clear();
    index.unread.clear();
    index.cycle.clear();
    for (IndexPlate& p : index.plates) p.change.clear(), p.previousFile.clear();
    const std::string text = indexJson(index);
    for (const char* member : {"\"previous\"", "\"removed\"", "\"unread\"", "\"change\"", "\"cycle\"", "\"previousFile"})
        EXPECT_EQ(text.find(member), std::string::npos) << member;
    EXPECT_TRUE(readIndexJson(text).index == index);

    // An index written before sets had an until date reads without one.
    std::string older = text;
    const std::string until = ",\n \"until\": \"2027-02-18\"";
    ASSERT_NE(older.find(until), std::string::npos);
    older.erase(older.find(until), until.size());
    const IndexReading read2 = readIndexJson(older);
    EXPECT_EQ(read2.outcome, IndexReading::Outcome::Read) << read2.reason;
    EXPECT_EQ(read2.index.until, "");
}

// The written small index with `from` replaced by `to`.
std::string changed(const std::string& from, const std::string& to) {
    std::string text = indexJson(smallIndex());
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(PublishedIndex, AnIndexNotAsWrittenIsRefusedInOneReason) {
    using Outcome = IndexReading::Outcome;
    const std::string whole = indexJson(smallIndex());
    const std::string stray = changed("\"a5\",", "\"a5\"?"), notUtf8 = changed("Hartwick", "Hart\xffwick");
    const struct {
        const char* what;
        std::string text;
        Outcome outcome;
        std::string reason;
    } cases[] = {
        {"empty", "", Outcome::Damaged, "empty"},
        {"cut short", whole.substr(0, 300), Outcome::Damaged, "cut short at byte 300"},
        {"a stray byte", stray, Outcome::Damaged, "not JSON at byte " + std::to_string(stray.find('?'))},
        {"not UTF-8", notUtf8, Outcome::Damaged, "not JSON at byte " + std::to_string(notUtf8.find('\xff'))},
        {"trailing bytes", whole + "{}", Outcome::Damaged, "not JSON at byte " + std::to_string(whole.size())},
        // A byte order mark is passed over, as nlohmann-json does; a part of one is not JSON.
        {"a byte order mark first", "\xEF\xBB\xBF[1, 2]", Outcome::NotOurs, ""},
        {"a byte order mark cut short", "\xEF\xBB", Outcome::Damaged, "cut short at byte 2"},
        {"a byte order mark gone wrong", "\xEF\xBB[1]", Outcome::Damaged, "not JSON at byte 2"},
        // The format nests five deep (the set, its plates, a plate, its text pages, a page's
        // lines): a sixth is refused before it is read, however much there is of it.
        {"five deep", "[[[[[]]]]]", Outcome::NotOurs, ""},
        {"six deep", "[[[[[[]]]]]]", Outcome::Damaged, "nested deeper than an index is"},
        {"8 MiB of [", std::string(8 << 20, '['), Outcome::Damaged, "nested deeper than an index is"},
        {"no generator", R"({"title": "x"})", Outcome::NotOurs, ""},
        {"another generator", R"({"generator": "site maker 2"})", Outcome::NotOurs, ""},
        {"a list", "[1, 2]", Outcome::NotOurs, ""},
        {"plates not a list", changed("\"plates\": [", "\"plates\": 7, \"x\": ["), Outcome::Damaged,
         "the index's 'plates' is not a list"},
        {"a plate not an object", changed("\"plates\": [", "\"plates\": [3, "), Outcome::Damaged, "a plate is not an object"},
        {"no sha256", changed("\"sha256\": \"ab12\"", "\"sha\": \"ab12\""), Outcome::Damaged, "a plate has no 'sha256'"},
        {"sha256 a number", changed("\"sha256\": \"ab12\"", "\"sha256\": 12"), Outcome::Damaged,
         "a plate's 'sha256' is not text"},
        {"fileBytes not hexadecimal", changed("41ff2e4b4452", "41fg"), Outcome::Damaged,
         "a plate's 'fileBytes' is not the bytes of a name"},
        {"until not text", changed("\"until\": \"2027-02-18\"", "\"until\": 20270218"), Outcome::Damaged,
         "the index's 'until' is not text"},
        {"previousFileBytes of odd length", changed("4f4c44fe2e4b4452", "4f4"), Outcome::Damaged,
         "a plate's 'previousFileBytes' is not the bytes of a name"},
        {"fileBytes of odd length", changed("41ff2e4b4452", "41f"), Outcome::Damaged,
         "a plate's 'fileBytes' is not the bytes of a name"},
        {"a file up and out", changed("plates/QBRW/A.png", "../../canary"), Outcome::Damaged,
         "a plate's 'files': '../../canary' is not a path inside the site"},
        {"a file up and back", changed("plates/QBRW/A.png", "plates/../plates/QBRW/A.png"), Outcome::Damaged,
         "a plate's 'files': 'plates/../plates/QBRW/A.png' is not a path inside the site"},
        {"an absolute file", changed("plates/QBRW/A.png", "/etc/passwd"), Outcome::Damaged,
         "a plate's 'files': '/etc/passwd' is not a path inside the site"},
        {"a file not text", changed("\"plates/QBRW/A.png\"", "null"), Outcome::Damaged, "a plate's 'files' is not text"},
        {"a NUL in a file", changed("plates/QBRW/A.png", "plates/A\\u0000.png"), Outcome::Damaged,
         "a plate's 'files': 'plates/A\\x00.png' is not a path inside the site"},
        {"a page up and out", changed("plates/QBRW/A.html", "../index.html"), Outcome::Damaged,
         "a plate's 'page': '../index.html' is not a path inside the site"},
        {"a booklet through a folder up", changed("booklets/whole-set.pdf", "booklets/../../plates/X.KDR"),
         Outcome::Damaged, "a booklet's 'file': 'booklets/../../plates/X.KDR' is not a path inside the site"},
        {"a long path, shown in part", changed("plates/QBRW/A.png", "/" + std::string(100, 'a')), Outcome::Damaged,
         "a plate's 'files': '/" + std::string(59, 'a') + "'... is not a path inside the site"},
        {"removed without a file", changed("\"file\": \"GONE.KDR\",", ""), Outcome::Damaged, "a removed plate has no 'file'"},
        {"a removed plate's page up and out", changed("plates/other/gone.html", "../gone.html"), Outcome::Damaged,
         "a removed plate's 'page': '../gone.html' is not a path inside the site"},
        {"a text page not a list", changed("\"sha256\": \"ab12\"", "\"sha256\": \"ab12\", \"textPages\": [\"x\"]"),
         Outcome::Damaged, "a plate's text page is not a list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const IndexReading read = readIndexJson(c.text);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.reason, c.reason);
    }
}

// Where nlohmann-json's own parser finds a text not JSON, as the reader says it: "" for JSON,
// "cut short at byte N", "not JSON at byte N", or nothing to compare for an empty text or one
// nested deeper than an index (which the reader refuses and nlohmann-json reads).
std::string jsonVerdict(const std::string& text) {
    struct Errors : nlohmann::json::json_sax_t {
        size_t at = 0;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return true; }
        bool key(string_t&) override { return true; }
        bool end_object() override { return true; }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception&) override {
            at = position;
            return false;
        }
    } errors;
    if (nlohmann::json::sax_parse(text, &errors)) return "";
    return errors.at > text.size() ? "cut short at byte " + std::to_string(text.size())
                                   : "not JSON at byte " + std::to_string(errors.at - 1);
}

// The reader's own JSON grammar against nlohmann-json's, on the written index with bytes changed,
// put in or taken out at random (always the same), of the kinds that JSON's grammar turns on.
TEST(PublishedIndex, TheReaderFindsATextNotJsonWhereNlohmannJsonDoes) {
    // The written index, with escapes and characters of two, three and four bytes in it.
    PublishedIndex index = smallIndex();
    index.plates[0].procedure = "TAB\there \"Q\" \\ \x01 \xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x9b\xab";
    const std::string whole = indexJson(index);
    ASSERT_NE(whole.find("\\u0001"), std::string::npos);
    // No NUL: nlohmann-json takes one outside a text for the end of the whole.
    const std::string kinds = "{}[],:\"\\/ubfnrt0123456789abcdefABCDEF-+.eE \t\n\x01\x1f\x7f"
                              "\x80\xbf\xc0\xc2\xdf\xe0\xed\xef\xf0\xf4\xf5\xff";
    std::mt19937 random(20270128);
    int compared = 0;
    for (int round = 0; round < 25000; ++round) {
        std::string text = whole;
        for (int change = 1 + static_cast<int>(random() % 3); change > 0; --change) {
            const size_t at = random() % (text.size() + 1);
            const char c = kinds[random() % kinds.size()];
            switch (random() % 3) {
            case 0: if (at < text.size()) text[at] = c; break;
            case 1: text.insert(at, 1, c); break;
            default: if (at < text.size()) text.erase(at, 1);
            }
        }
        const std::string reason = readIndexJson(text).reason;
        if (reason == "nested deeper than an index is" || text.empty()) continue;
        const std::string verdict = jsonVerdict(text);
        // The reader's other reasons are of JSON it read: a member not as the writer writes it.
        const bool notJson = reason.starts_with("cut short") || reason.starts_with("not JSON");
        ASSERT_EQ(notJson ? reason : "", verdict) << "the text: " << text;
        ++compared;
    }
    EXPECT_GT(compared, 20000);
}

// An index of a quarter of a gigabyte of the smallest values there are, each plate "{}": refused,
// in the memory of a few of them, not of a tree of them all. Read in a child process, whose
// growth in memory it ends with (in MiB).
TEST(PublishedIndex, AHostileIndexOfAMillionEmptyPlatesIsRefusedInLittleMemory) {
    test::TemporaryDirectory dir;
    {
        std::FILE* f = std::fopen(dir.file("index.json").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("{\"generator\": \"plate-tool (Quorvan) 9.9\", \"plates\": [", f);
        std::string empties;
        for (int k = 0; k < 1 << 18; ++k) empties += "{},";
        for (size_t written = 0; written < (256u << 20); written += empties.size()) std::fwrite(empties.data(), 1, empties.size(), f);
        std::fputs("{}]}", f);
        ASSERT_EQ(std::fclose(f), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rusage before {}, after {};
        ::getrusage(RUSAGE_SELF, &before);
        const OutsideFolder folder(dir.path().string());
        const IndexReading read = readPublishedIndex(folder);
        ::getrusage(RUSAGE_SELF, &after);
        const bool refused = read.outcome == IndexReading::Outcome::Damaged && read.reason == "the index has no 'title'";
        ::_exit(refused ? static_cast<int>(std::min<long>(250, (after.ru_maxrss - before.ru_maxrss) >> 10)) : 255);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 255) << "not refused as an index without its title";
    EXPECT_LT(WEXITSTATUS(status), 16) << "MiB more to read it";
}

TEST(PublishedIndex, APlainRelativePathHasPartsThatStayInItsFolder) {
    const struct {
        std::string path;
        bool plain;
    } cases[] = {
        {"index.html", true},          {"plates/QBRW/BRWAPT.png", true}, {"a..b/c.", true},     {".hidden/x", true},
        {"", false},                   {"/index.html", false},           {"plates/", false},    {"plates//x", false},
        {".", false},                  {"..", false},                    {"a/./b", false},      {"a/../b", false},
        {"a/..", false},               {"../a", false},                  {"a\\..\\b", false},   {"a\\b", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPlainRelativePath(c.path), c.plain) << c.path;
}

} // namespace
} // namespace quorvan
