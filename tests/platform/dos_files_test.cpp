// The DOS file services over a host directory: find first / find next, exclusive create with
// upper-case names, open read-only, read, write, close.
#include "platform/disk_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_state.h"

namespace quorvan {
namespace {

using test::readFile;
using test::TemporaryDirectory;
using test::writeFile;
namespace fs = std::filesystem;

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct FindFixture {
    TemporaryDirectory dir;
    DiskFiles dos{dir.path().string()};
    std::array<uint8_t, kFindRecordSize> area{};
    FindFixture() { dos.setTransferArea(area.data()); }

    std::string foundName() const {
        const char* name = reinterpret_cast<const char*>(area.data() + kFindRecordNameOffset);
        return std::string(name, strnlen(name, kFindRecordNameSize));
    }
    // Every name find first / find next hand out, in their order.
    std::vector<std::string> findAll(const char* pattern) {
        std::vector<std::string> names;
        for (bool more = dos.findFirst(pattern); more; more = dos.findNext()) {
            names.push_back(foundName());
            if (names.size() > 100) break;
        }
        return names;
    }
};

TEST(DosFind, MatchesCaseInsensitivelyInByteOrderOfTheNames) {
    FindFixture f;
    for (const char* name : {"b.kdr", "C.KDR", "a.kdr", "A.KDR", "d.Kdr", "E.TXT", "KDR"}) writeFile(f.dir.file(name), "x");
    const std::vector<std::string> expected{"A.KDR", "C.KDR", "a.kdr", "b.kdr", "d.Kdr"};
    EXPECT_EQ(f.findAll("*.kdr"), expected);
    EXPECT_EQ(f.findAll("*.KDR"), expected);
    EXPECT_EQ(f.findAll("?.kDr"), expected);
}

TEST(DosFind, ListsOnlyNamesOfTheShortForm) {
    FindFixture f;
    const char* listed[] = {"12345678.KDR", "A.KDR", "!#$%&'().KDR", "-@^_`{}~.KDR", "A1_~.KDR"};
    const char* skipped[] = {
        "LONGNAME9.KDR", // nine characters before the point
        "A.B.KDR",       // two points
        ".KDR",          // nothing before the point
        "A B.KDR",       // a space
        "A+B.KDR",       // '+' is not a name character
        "A,B.KDR", "A=B.KDR", "A[B].KDR", "A;B.KDR", "\xC3\xA9.KDR",
    };
    for (const char* name : listed) writeFile(f.dir.file(name), "x");
    for (const char* name : skipped) writeFile(f.dir.file(name), "x");
    std::vector<std::string> expected(std::begin(listed), std::end(listed));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(f.findAll("*.KDR"), expected);
}

TEST(DosFind, ListsNormalFilesOnly) {
    FindFixture f;
    fs::create_directory(f.dir.path() / "X.KDR");
    writeFile(f.dir.file("Y.KDR"), "x");
    EXPECT_EQ(f.findAll("*.KDR"), std::vector<std::string>{"Y.KDR"});
}

TEST(DosFind, TheNameIsZeroTerminatedAtOffsetThirty) {
    FindFixture f;
    writeFile(f.dir.file("ABCDEFGH.KDR"), "x");
    writeFile(f.dir.file("B.KDR"), "x");
    f.area.fill(0xEE);
    ASSERT_TRUE(f.dos.findFirst("*.KDR"));
    EXPECT_EQ(std::memcmp(f.area.data() + 30, "ABCDEFGH.KDR\0", 13), 0);
    ASSERT_TRUE(f.dos.findNext());
    EXPECT_EQ(std::memcmp(f.area.data() + 30, "B.KDR\0", 6), 0) << "a shorter name after a longer one";
    for (int i = 0; i < 30; ++i) ASSERT_EQ(f.area[i], 0xEE) << "byte " << i << " before the name is not touched";
    EXPECT_FALSE(f.dos.findNext());
}

TEST(DosFind, NothingFoundAndStartingAgain) {
    FindFixture f;
    EXPECT_FALSE(f.dos.findFirst("*.KDR"));
    writeFile(f.dir.file("Q.KDR"), "x");
    EXPECT_EQ(f.findAll("*.KDR"), std::vector<std::string>{"Q.KDR"});
    EXPECT_EQ(f.findAll("*.KDR"), std::vector<std::string>{"Q.KDR"}) << "find first starts over";
    EXPECT_FALSE(f.dos.findFirst("*.SHP"));
}

// ---------------------------------------------------------------------------------------------

TEST(DosCreate, WritesANewFileUnderTheUpperCaseName) {
    struct Case {
        const char* asked;
        const char* created;
    };
    for (const Case c : {Case{"new.kdr", "NEW.KDR"}, Case{"MiXeD.kDr", "MIXED.KDR"}, Case{"UP.KDR", "UP.KDR"}}) {
        SCOPED_TRACE(c.asked);
        TemporaryDirectory dir;
        DiskFiles dos(dir.path().string());
        uint16_t handle = 0;
        ASSERT_TRUE(dos.createFile(c.asked, handle));
        ASSERT_TRUE(dos.writeFile(handle, "abc", 3));
        ASSERT_TRUE(dos.writeFile(handle, "de", 2));
        ASSERT_TRUE(dos.closeFile(handle));
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{c.created});
        EXPECT_EQ(readFile(dir.file(c.created)), "abcde");
    }
}

TEST(DosCreate, NeverReplacesAnExistingFile) {
    for (const char* asked : {"OLD.KDR", "old.kdr"}) {
        SCOPED_TRACE(asked);
        TemporaryDirectory dir;
        writeFile(dir.file("OLD.KDR"), "old");
        DiskFiles dos(dir.path().string());
        uint16_t handle = 0;
        EXPECT_FALSE(dos.createFile(asked, handle));
        EXPECT_EQ(readFile(dir.file("OLD.KDR")), "old");
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"OLD.KDR"});
    }
}

TEST(DosCreate, NeverReplacesAFileMadeWhileWriting) {
    TemporaryDirectory dir;
    DiskFiles dos(dir.path().string());
    uint16_t handle = 0;
    ASSERT_TRUE(dos.createFile("RACE.KDR", handle));
    ASSERT_TRUE(dos.writeFile(handle, "mine", 4));
    writeFile(dir.file("RACE.KDR"), "theirs");
    EXPECT_FALSE(dos.closeFile(handle));
    EXPECT_EQ(readFile(dir.file("RACE.KDR")), "theirs");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"RACE.KDR"}) << "nothing else left behind";
}

TEST(DosCreate, ADiscardedFileLeavesNothingBehind) {
    TemporaryDirectory dir;
    DiskFiles dos(dir.path().string());
    uint16_t handle = 0;
    ASSERT_TRUE(dos.createFile("GONE.KDR", handle));
    ASSERT_TRUE(dos.writeFile(handle, "half", 4));
    dos.discardFile(handle);
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(DosCreate, AFileLeftOpenIsNotNamed) {
    TemporaryDirectory dir;
    {
        DiskFiles dos(dir.path().string());
        uint16_t handle = 0;
        ASSERT_TRUE(dos.createFile("HALF.KDR", handle));
        ASSERT_TRUE(dos.writeFile(handle, "half", 4));
    }
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// ---------------------------------------------------------------------------------------------

TEST(DosOpen, ReadsWhatTheFileHoldsAndNoMore) {
    TemporaryDirectory dir;
    writeFile(dir.file("R.KDR"), "0123456789");
    DiskFiles dos(dir.path().string());
    uint16_t handle = 0;
    ASSERT_TRUE(dos.openFile("R.KDR", handle));
    char buffer[64] = {};
    uint16_t got = 0;
    ASSERT_TRUE(dos.readFile(handle, buffer, 4, got));
    EXPECT_EQ(got, 4);
    EXPECT_EQ(std::string(buffer, got), "0123");
    ASSERT_TRUE(dos.readFile(handle, buffer, sizeof buffer, got));
    EXPECT_EQ(got, 6) << "a request for more gets the rest";
    EXPECT_EQ(std::string(buffer, got), "456789");
    ASSERT_TRUE(dos.readFile(handle, buffer, sizeof buffer, got));
    EXPECT_EQ(got, 0) << "at the end of the file";
    EXPECT_TRUE(dos.closeFile(handle));
    EXPECT_FALSE(dos.closeFile(handle)) << "a closed handle is no longer valid";
    EXPECT_FALSE(dos.readFile(handle, buffer, 1, got));
}

TEST(DosOpen, IsReadOnly) {
    TemporaryDirectory dir;
    writeFile(dir.file("R.KDR"), "keep");
    DiskFiles dos(dir.path().string());
    uint16_t handle = 0;
    ASSERT_TRUE(dos.openFile("R.KDR", handle));
    EXPECT_FALSE(dos.writeFile(handle, "xx", 2));
    EXPECT_TRUE(dos.closeFile(handle));
    EXPECT_EQ(readFile(dir.file("R.KDR")), "keep");
}

TEST(DosOpen, FailsForAMissingFileOrADirectory) {
    TemporaryDirectory dir;
    fs::create_directory(dir.path() / "D.KDR");
    DiskFiles dos(dir.path().string());
    uint16_t handle = 0;
    EXPECT_FALSE(dos.openFile("NONE.KDR", handle));
    EXPECT_FALSE(dos.openFile("D.KDR", handle));
}

TEST(DosOpen, HandlesAreDistinctWhileOpen) {
    TemporaryDirectory dir;
    writeFile(dir.file("A.KDR"), "a");
    writeFile(dir.file("B.KDR"), "b");
    DiskFiles dos(dir.path().string());
    uint16_t a = 0, b = 0;
    ASSERT_TRUE(dos.openFile("A.KDR", a));
    ASSERT_TRUE(dos.openFile("B.KDR", b));
    EXPECT_NE(a, b);
    char c = 0;
    uint16_t got = 0;
    ASSERT_TRUE(dos.readFile(b, &c, 1, got));
    EXPECT_EQ(c, 'b');
    ASSERT_TRUE(dos.readFile(a, &c, 1, got));
    EXPECT_EQ(c, 'a');
    EXPECT_TRUE(dos.closeFile(a));
    EXPECT_TRUE(dos.closeFile(b));
}

// Opening a FIFO for reading would wait for a writer: the program would hang at a LOAD, a
// DISPLAY or the reading of user.shp.
TEST(DosOpen, RefusesAFifoAtOnce) {
    TemporaryDirectory dir;
    ASSERT_EQ(mkfifo(dir.file("P.KDR").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(dir.file("user.shp").c_str(), 0644), 0);
    DiskFiles dos(dir.path().string());
    uint16_t handle = 0;
    EXPECT_FALSE(dos.openFile("P.KDR", handle));
    EXPECT_FALSE(dos.openFile("user.shp", handle));
}

// ---------------------------------------------------------------------------------------------

TEST(DosNames, IsShortName) {
    struct Case {
        const char* name;
        bool shortForm;
    };
    const Case cases[] = {
        {"A", true},
        {"A.B", true},
        {"A.KDR", true},
        {"a.kdr", true},
        {"12345678.KDR", true},
        {"ABCDEFGH", true},
        {"USER.SHP", true},
        {"!#$%&'()", true},
        {"-@^_`{}~.!#$", true},
        {"", false},
        {"ABCDEFGHI", false},
        {"ABCDEFGHI.KDR", false},
        {"A.KDRX", false},
        {".KDR", false},
        {"A.B.C", false},
        {"A B.KDR", false},
        {"A+B.KDR", false},
        {"A*.KDR", false},
        {"A?.KDR", false},
        {"A/B", false},
        {"A\\B", false},
        {"A\"B", false},
        {"A:B", false},
        {"A<B", false},
        {"A|B", false},
        {"\xE9.KDR", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DosFiles::isShortName(c.name), c.shortForm);
    }
}

TEST(DosNames, MatchesPattern) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"A.KDR", "*.KDR", true},
        {"a.kdr", "*.KDR", true},
        {"A.KDR", "*.kdr", true},
        {"Ab.Kdr", "aB.kDR", true},
        {"A.KDR", "A.KDR", true},
        {"A.KDR", "B.KDR", false},
        {"A.KDX", "*.KDR", false},
        {"A.KDRX", "*.KDR", false},
        {"A.KD", "*.KDR", false},
        {"KDR", "*.KDR", false},
        {"A.KDR", "?.KDR", true},
        {"AB.KDR", "?.KDR", false},
        {"AB.KDR", "A?.KDR", true},
        {"PLATE1.KDR", "PLATE*.KDR", true},
        {"USER.SHP", "*.KDR", false},
        {"USER.SHP", "*", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(DosFiles::matchesPattern(c.name, c.pattern), c.matches);
    }
}

} // namespace
} // namespace quorvan
