// The DOS file services over a folder, on the host's disk and in memory alike: find first /
// find next, exclusive create with upper-case names, open read-only, read, write, close.
#include "platform/disk_files.h"
#include "support/memory_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;

// A folder as seen from outside the DOS services, and the services over it.
class TestFolder {
public:
    // The tests hold a folder through a unique_ptr to this base, so the derived folder, and with
    // it the temporary directory or the memory map, is released through this destructor.
    virtual ~TestFolder() = default;
    virtual void put(const std::string& name, const std::string& bytes) = 0;
    virtual void putDirectory(const std::string& name) = 0;
    virtual void remove(const std::string& name) = 0;
    virtual std::string get(const std::string& name) = 0;
    // Everything the folder holds, sorted, whatever its name (a created file not yet named
    // counts as well).
    virtual std::vector<std::string> names() = 0;
    // The services work on the folder itself and not on a snapshot of it: tests call put and
    // remove on the folder after taking the services and expect find, create and close to see the
    // change.
    virtual std::unique_ptr<DosFiles> services() = 0;
};

// Reaches the directory with plain host file calls, so what a test puts or checks does not depend
// on the DosFiles code under test.
class DiskFolder : public TestFolder {
public:
    void put(const std::string& name, const std::string& bytes) override { test::writeFile(dir_.file(name), bytes); }
    void putDirectory(const std::string& name) override { fs::create_directory(dir_.path() / name); }
    void remove(const std::string& name) override { fs::remove(dir_.path() / name); }
    std::string get(const std::string& name) override { return test::readFile(dir_.file(name)); }
    // A directory iterator gives its entries in no fixed order, hence the sort. Subdirectories and
    // hidden names are listed too, which is how a temporary file left behind by a save would show
    // up in a test's expected list.
    std::vector<std::string> names() override {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::unique_ptr<DosFiles> services() override { return std::make_unique<DiskFiles>(dir_.path().string()); }

private:
    test::TemporaryDirectory dir_;
};

// The same operations over a map in memory. A file under construction has no entry in that map, so
// names() adds a marker line for it; without the marker a leftover would go unnoticed here while
// the disk folder reports it.
class InMemoryFolder : public TestFolder {
public:
    void put(const std::string& name, const std::string& bytes) override {
        folder_->putFile(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    void putDirectory(const std::string& name) override { folder_->putDirectory(name); }
    void remove(const std::string& name) override { folder_->remove(name); }
    // A missing file reads as an empty string, the same as a file of no bytes. A test that must
    // tell the two apart checks names() as well.
    std::string get(const std::string& name) override {
        const auto* bytes = folder_->file(name);
        return bytes == nullptr ? std::string() : std::string(bytes->begin(), bytes->end());
    }
    std::vector<std::string> names() override {
        std::vector<std::string> names;
        for (const auto& [name, entry] : folder_->entries) names.push_back(name);
        // One marker stands for any number of pending files, so a test that expects an exact list
        // of names fails as soon as a single one is left.
        if (folder_->pending != 0) names.push_back("(a created file not yet named)");
        std::sort(names.begin(), names.end());
        return names;
    }
    std::unique_ptr<DosFiles> services() override { return std::make_unique<MemoryFiles>(folder_); }

private:
    // Shared between this folder and the MemoryFiles made from it, so that both look at one set of
    // entries.
    std::shared_ptr<MemoryFolder> folder_ = std::make_shared<MemoryFolder>();
};

// "disk" gives a real directory; any other kind falls through to the folder in memory. The kinds
// in use are the values given to INSTANTIATE_TEST_SUITE_P and the literal "disk" of the
// admitted-file test.
std::unique_ptr<TestFolder> makeFolder(const std::string& kind) {
    if (kind == "disk") return std::make_unique<DiskFolder>();
    return std::make_unique<InMemoryFolder>();
}

// Runs each TEST_P below once per kind of folder, so one set of expectations binds both
// implementations. folder() makes a new, empty folder at every call, which lets a test loop over
// cases without one case seeing another's files.
class DosFolder : public ::testing::TestWithParam<std::string> {
protected:
    std::unique_ptr<TestFolder> folder() const { return makeFolder(GetParam()); }
};

// A folder, its services and a transfer area for find results. The order of the members matters:
// dir is built first because files comes from it, and dos refers to what files holds. Destruction
// runs the other way round, so the services end while their folder still exists.
struct FindFixture {
    explicit FindFixture(const std::string& kind) : dir(makeFolder(kind)), files(dir->services()), dos(*files) {
        // Find first and find next put the name they find into this area, so it must be set before
        // the first search. The services keep using the address, so the area has to live as long
        // as searches are made.
        dos.setTransferArea(area.data());
    }
    std::unique_ptr<TestFolder> dir;
    std::unique_ptr<DosFiles> files;
    DosFiles& dos;
    std::array<uint8_t, kFindRecordSize> area{};

    // Reads the name up to its zero byte but no further than the name field, so a record without a
    // terminator gives a full-length name and a failed comparison instead of a read past the
    // array.
    std::string foundName() const {
        const char* name = reinterpret_cast<const char*>(area.data() + kFindRecordNameOffset);
        return std::string(name, strnlen(name, kFindRecordNameSize));
    }
    // Every name find first / find next hand out, in their order.
    std::vector<std::string> findAll(const char* pattern) {
        std::vector<std::string> names;
        for (bool more = dos.findFirst(pattern); more; more = dos.findNext()) {
            names.push_back(foundName());
            // Stops a find next that would not come to an end: after 101 names the loop gives up,
            // and the test fails on the comparison instead of hanging.
            if (names.size() > 100) break;
        }
        return names;
    }
};

// Matching ignores case but the order does not: upper-case letters have lower byte values, so
// "C.KDR" comes before "a.kdr". "A.KDR" and "a.kdr" are two files here, which on disk needs a file
// system that tells case apart. "KDR" has no point and so does not match "*.kdr".
TEST_P(DosFolder, Find_MatchesCaseInsensitivelyInByteOrderOfTheNames) {
    FindFixture f(GetParam());
    for (const char* name : {"b.kdr", "C.KDR", "a.kdr", "A.KDR", "d.Kdr", "E.TXT", "KDR"}) f.dir->put(name, "x");
    const std::vector<std::string> expected{"A.KDR", "C.KDR", "a.kdr", "b.kdr", "d.Kdr"};
    EXPECT_EQ(f.findAll("*.kdr"), expected);
    EXPECT_EQ(f.findAll("*.KDR"), expected);
    EXPECT_EQ(f.findAll("?.kDr"), expected);
}

// A folder that lists its files in an order of its own: the order they were put there, as a
// published chart set's folder in the browser holds its plates in its index's order.
class FolderInItsOwnOrder : public MemoryFiles {
public:
    // Records the name in put order beside the stored file. A name put twice would be listed
    // twice, as order_ is not checked for duplicates.
    void put(const std::string& name) {
        folder().putFile(name, {'x'});
        order_.push_back(name);
    }

protected:
    // Walks the recorded order and not the folder's map, leaving out names whose file is no longer
    // there.
    std::vector<std::string> regularFileNames() override {
        std::vector<std::string> names;
        for (const std::string& name : order_)
            if (folder().file(name) != nullptr) names.push_back(name);
        return names;
    }
    // Declares that the order of regularFileNames() is meant to be kept. The test below depends on
    // it: in byte order "A~1.KDR" would come first and "BRWILS27.KDR" before "BRWSID.KDR".
    bool hasOwnOrder() const override { return true; }

private:
    std::vector<std::string> order_;
};

// An order of its own changes the sequence and not the selection. "LONG NAME.KDR" is dropped for
// its space and "NOTES.TXT" for not matching, while the remaining four come out as they were put.
TEST(DosFind, AFolderWithAnOrderOfItsOwnIsListedInItUnderTheSameRulesOfNames) {
    FolderInItsOwnOrder dos;
    std::array<uint8_t, kFindRecordSize> area{};
    dos.setTransferArea(area.data());
    for (const char* name : {"BRWAPT.KDR", "BRWSID.KDR", "LONG NAME.KDR", "BRWILS27.KDR", "NOTES.TXT", "A~1.KDR"})
        dos.put(name);
    std::vector<std::string> found;
    // The limit of ten is above the four names expected and ends the loop if find next kept
    // returning true.
    for (bool more = dos.findFirst("*.KDR"); more && found.size() < 10; more = dos.findNext())
        found.emplace_back(reinterpret_cast<const char*>(area.data() + kFindRecordNameOffset));
    EXPECT_EQ(found, (std::vector<std::string>{"BRWAPT.KDR", "BRWSID.KDR", "BRWILS27.KDR", "A~1.KDR"}));
}

// The listed names use up to eight characters and the punctuation that the short form permits; the
// skipped ones each break one of its rules. All of them end in ".KDR", so the pattern cannot be
// what leaves a name out.
TEST_P(DosFolder, Find_ListsOnlyNamesOfTheShortForm) {
    FindFixture f(GetParam());
    const char* listed[] = {"12345678.KDR", "A.KDR", "!#$%&'().KDR", "-@^_`{}~.KDR", "A1_~.KDR"};
    const char* skipped[] = {
        "LONGNAME9.KDR", // nine characters before the point
        "A.B.KDR",       // two points
        ".KDR",          // nothing before the point
        "A B.KDR",       // a space
        "A+B.KDR",       // '+' is not a name character
        "A,B.KDR", "A=B.KDR", "A[B].KDR", "A;B.KDR", "\xC3\xA9.KDR",
    };
    for (const char* name : listed) f.dir->put(name, "x");
    for (const char* name : skipped) f.dir->put(name, "x");
    std::vector<std::string> expected(std::begin(listed), std::end(listed));
    // Find returns byte order, so the expected list is sorted the same way. For example "A.KDR"
    // precedes "A1_~.KDR" because the point (0x2E) is below '1' (0x31).
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(f.findAll("*.KDR"), expected);
}

TEST_P(DosFolder, Find_ListsNormalFilesOnly) {
    FindFixture f(GetParam());
    // The directory's name matches the pattern and has the short form, so its being a directory is
    // the one reason left for not listing it.
    f.dir->putDirectory("X.KDR");
    f.dir->put("Y.KDR", "x");
    EXPECT_EQ(f.findAll("*.KDR"), std::vector<std::string>{"Y.KDR"});
}

TEST_P(DosFolder, Find_TheNameIsZeroTerminatedAtOffsetThirty) {
    FindFixture f(GetParam());
    f.dir->put("ABCDEFGH.KDR", "x");
    f.dir->put("B.KDR", "x");
    // A filler other than zero makes both things visible: a terminator that was not written, and a
    // byte before the name that was.
    f.area.fill(0xEE);
    ASSERT_TRUE(f.dos.findFirst("*.KDR"));
    // Twelve characters and the zero after them. The literal 30 is used on purpose in place of
    // kFindRecordNameOffset, so a change of that constant would fail here.
    EXPECT_EQ(std::memcmp(f.area.data() + 30, "ABCDEFGH.KDR\0", 13), 0);
    ASSERT_TRUE(f.dos.findNext());
    // Five characters and the zero. The longer name from the first find is still in the area, so
    // without a new terminator the name would read on into the old one.
    EXPECT_EQ(std::memcmp(f.area.data() + 30, "B.KDR\0", 6), 0) << "a shorter name after a longer one";
    for (int i = 0; i < 30; ++i) ASSERT_EQ(f.area[i], 0xEE) << "byte " << i << " before the name is not touched";
    EXPECT_FALSE(f.dos.findNext());
}

// The services exist before the file does, so a folder listing taken once at construction would
// miss Q.KDR. The last search checks that results of an earlier pattern are not carried over.
TEST_P(DosFolder, Find_NothingFoundAndStartingAgain) {
    FindFixture f(GetParam());
    EXPECT_FALSE(f.dos.findFirst("*.KDR"));
    f.dir->put("Q.KDR", "x");
    EXPECT_EQ(f.findAll("*.KDR"), std::vector<std::string>{"Q.KDR"});
    EXPECT_EQ(f.findAll("*.KDR"), std::vector<std::string>{"Q.KDR"}) << "find first starts over";
    EXPECT_FALSE(f.dos.findFirst("*.SHP"));
}

// ---------------------------------------------------------------------------------------------

TEST_P(DosFolder, Create_WritesANewFileUnderTheUpperCaseName) {
    // The name asked for and the name the folder must hold after closing. Two writes of three and
    // two bytes must join into "abcde", showing that a write continues where the previous one
    // ended.
    struct Case {
        const char* asked;
        const char* created;
    };
    for (const Case c : {Case{"new.kdr", "NEW.KDR"}, Case{"MiXeD.kDr", "MIXED.KDR"}, Case{"UP.KDR", "UP.KDR"}}) {
        SCOPED_TRACE(c.asked);
        // A folder of its own for each case, since the list of names is compared as a whole.
        auto dir = folder();
        auto files = dir->services();
        DosFiles& dos = *files;
        uint16_t handle = 0;
        ASSERT_TRUE(dos.createFile(c.asked, handle));
        ASSERT_TRUE(dos.writeFile(handle, "abc", 3));
        ASSERT_TRUE(dos.writeFile(handle, "de", 2));
        ASSERT_TRUE(dos.closeFile(handle));
        EXPECT_EQ(dir->names(), std::vector<std::string>{c.created});
        EXPECT_EQ(dir->get(c.created), "abcde");
    }
}

TEST_P(DosFolder, Create_NeverReplacesAnExistingFile) {
    // "old.kdr" is refused as well, because creation turns the name into upper case and it then
    // meets OLD.KDR. Checking the names afterwards shows that the refused call left no temporary
    // file.
    for (const char* asked : {"OLD.KDR", "old.kdr"}) {
        SCOPED_TRACE(asked);
        auto dir = folder();
        dir->put("OLD.KDR", "old");
        auto files = dir->services();
        DosFiles& dos = *files;
        uint16_t handle = 0;
        EXPECT_FALSE(dos.createFile(asked, handle));
        EXPECT_EQ(dir->get("OLD.KDR"), "old");
        EXPECT_EQ(dir->names(), std::vector<std::string>{"OLD.KDR"});
    }
}

// A free name at creation is not reserved. The name is taken at closing, and that step must fail
// if someone else has used it meanwhile; a plain rename on disk would replace the other file. The
// caller therefore learns of the clash from closeFile, not from createFile or writeFile.
TEST_P(DosFolder, Create_NeverReplacesAFileMadeWhileWriting) {
    auto dir = folder();
    auto files = dir->services();
    DosFiles& dos = *files;
    uint16_t handle = 0;
    ASSERT_TRUE(dos.createFile("RACE.KDR", handle));
    ASSERT_TRUE(dos.writeFile(handle, "mine", 4));
    dir->put("RACE.KDR", "theirs");
    EXPECT_FALSE(dos.closeFile(handle));
    EXPECT_EQ(dir->get("RACE.KDR"), "theirs");
    EXPECT_EQ(dir->names(), std::vector<std::string>{"RACE.KDR"}) << "nothing else left behind";
}

TEST_P(DosFolder, Create_ADiscardedFileLeavesNothingBehind) {
    auto dir = folder();
    auto files = dir->services();
    DosFiles& dos = *files;
    uint16_t handle = 0;
    ASSERT_TRUE(dos.createFile("GONE.KDR", handle));
    ASSERT_TRUE(dos.writeFile(handle, "half", 4));
    // Ends the handle without giving the file its name, the counterpart of closeFile for a save
    // that is given up halfway.
    dos.discardFile(handle);
    EXPECT_TRUE(dir->names().empty());
}

TEST_P(DosFolder, Create_AFileLeftOpenIsNotNamed) {
    auto dir = folder();
    {
        // The inner block destroys the services with the handle still open, while the folder
        // outlives them. The names are looked at only after that, so the check covers what the
        // destructor leaves behind.
        auto files = dir->services();
        DosFiles& dos = *files;
        uint16_t handle = 0;
        ASSERT_TRUE(dos.createFile("HALF.KDR", handle));
        ASSERT_TRUE(dos.writeFile(handle, "half", 4));
    }
    EXPECT_TRUE(dir->names().empty());
}

// ---------------------------------------------------------------------------------------------

TEST_P(DosFolder, Open_ReadsWhatTheFileHoldsAndNoMore) {
    auto dir = folder();
    dir->put("R.KDR", "0123456789");
    auto files = dir->services();
    DosFiles& dos = *files;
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
    // The end of the file is a success with a count of zero. A caller must look at the count to
    // notice it, as false is kept for failures such as the closed handle below.
    ASSERT_TRUE(dos.readFile(handle, buffer, sizeof buffer, got));
    EXPECT_EQ(got, 0) << "at the end of the file";
    EXPECT_TRUE(dos.closeFile(handle));
    EXPECT_FALSE(dos.closeFile(handle)) << "a closed handle is no longer valid";
    EXPECT_FALSE(dos.readFile(handle, buffer, 1, got));
}

TEST_P(DosFolder, Open_IsReadOnly) {
    auto dir = folder();
    dir->put("R.KDR", "keep");
    auto files = dir->services();
    DosFiles& dos = *files;
    uint16_t handle = 0;
    ASSERT_TRUE(dos.openFile("R.KDR", handle));
    // The refused write must not spoil the handle: closing it still succeeds, and the bytes are
    // unchanged.
    EXPECT_FALSE(dos.writeFile(handle, "xx", 2));
    EXPECT_TRUE(dos.closeFile(handle));
    EXPECT_EQ(dir->get("R.KDR"), "keep");
}

TEST_P(DosFolder, Open_FailsForAMissingFileOrADirectory) {
    auto dir = folder();
    // Opening a directory for reading succeeds on POSIX systems, so a successful open() alone does
    // not show that there is a file to read.
    dir->putDirectory("D.KDR");
    auto files = dir->services();
    DosFiles& dos = *files;
    uint16_t handle = 0;
    EXPECT_FALSE(dos.openFile("NONE.KDR", handle));
    EXPECT_FALSE(dos.openFile("D.KDR", handle));
}

TEST_P(DosFolder, Open_HandlesAreDistinctWhileOpen) {
    auto dir = folder();
    dir->put("A.KDR", "a");
    dir->put("B.KDR", "b");
    auto files = dir->services();
    DosFiles& dos = *files;
    uint16_t a = 0, b = 0;
    ASSERT_TRUE(dos.openFile("A.KDR", a));
    ASSERT_TRUE(dos.openFile("B.KDR", b));
    EXPECT_NE(a, b);
    char c = 0;
    uint16_t got = 0;
    // B is read first, though A was opened first, so a handle that merely stood for the latest or
    // the earliest open file would give the wrong byte.
    ASSERT_TRUE(dos.readFile(b, &c, 1, got));
    EXPECT_EQ(c, 'b');
    ASSERT_TRUE(dos.readFile(a, &c, 1, got));
    EXPECT_EQ(c, 'a');
    EXPECT_TRUE(dos.closeFile(a));
    EXPECT_TRUE(dos.closeFile(b));
}

// Opening a FIFO for reading would wait for a writer: the program would hang at a LOAD, a
// DISPLAY or the reading of user.shp.
// (A disk folder's own case: a folder in memory holds no FIFO.)
TEST(DosOpen, RefusesAFifoAtOnce) {
    test::TemporaryDirectory dir;
    // No process opens the other end, so a blocking open would not return and the test would hang
    // rather than fail.
    ASSERT_EQ(mkfifo(dir.file("P.KDR").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(dir.file("user.shp").c_str(), 0644), 0);
    DiskFiles dos(dir.path().string());
    uint16_t handle = 0;
    EXPECT_FALSE(dos.openFile("P.KDR", handle));
    EXPECT_FALSE(dos.openFile("user.shp", handle));
}

// ---------------------------------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(Folders, DosFolder, ::testing::Values("disk", "memory"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---------------------------------------------------------------------------------------------

// A save killed before its file got its name leaves the temporary file behind; the next start
// over the folder removes those of processes that are gone, written before it started.
TEST(DiskStart, RemovesTemporaryFilesOfSavesThatNeverEnded) {
    test::TemporaryDirectory dir;
    // A process id that certainly existed and has ended. Waiting for the child matters: until it
    // is reaped it remains as a zombie, and its id would still count as a process in use.
    const pid_t gone = [] {
        const pid_t pid = fork();
        // _exit leaves at once, without running the exit handlers or flushing the stream buffers
        // that the child copied from the test process.
        if (pid == 0) _exit(0);
        waitpid(pid, nullptr, 0);
        return pid;
    }();
    // The parent process serves as the live one, since it is another process than this one and is
    // normally still running while the test does.
    const std::string dead = std::to_string(gone), live = std::to_string(getppid());
    struct Case {
        std::string name;
        bool removed;
        const char* why;
    };
    const Case cases[] = {
        {".quorvan-" + dead + "-0.tmp", true, "a process that is gone"},
        {".quorvan-" + dead + "-17.tmp", true, "any counter"},
        {".quorvan-" + live + "-0.tmp", false, "a live process may still be saving"},
        {".quorvan-" + dead + "-1.tmp.keep", false, "not the temporary form"},
        {".quorvan-" + dead + "-x.tmp", false, "not the temporary form"},
        {".quorvan--1.tmp", false, "no process"},
        {"quorvan-" + dead + "-0.tmp", false, "not hidden"},
        {"OLD.KDR", false, "a plate"},
        {".quorvan-" + dead + "-2.tmp", false, "written after the start"},
    };
    for (const Case& c : cases) test::writeFile(dir.file(c.name), "half a plate");
    // The last one was written after the start (its time set ahead), as by a process that
    // started later and has the same id.
    const timespec ahead[2] = {{time(nullptr) + 3600, 0}, {time(nullptr) + 3600, 0}};
    // The index 8 is the last case, the one written "after the start"; a case added before it
    // shifts the index. Access and modification time both go one hour ahead, so the file is newer
    // than the start even on a coarse clock.
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file(cases[8].name).c_str(), ahead, 0), 0);
    // Its name has the temporary form and a dead process id, so being a directory is all that can
    // spare it.
    fs::create_directory(dir.path() / (".quorvan-" + dead + "-9.tmp"));

    // Constructing the services is the start that cleans up; no other call is made before the
    // files are looked for.
    DiskFiles start(dir.path().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.why);
        EXPECT_EQ(!fs::exists(dir.path() / c.name), c.removed);
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / (".quorvan-" + dead + "-9.tmp"))) << "a directory is never removed";
}

// Up to eight characters, then optionally a point and up to three more. The false cases cover the
// lengths (nine before the point, four after), a missing base, a second point, wildcards, path
// separators and a byte above 0x7F.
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

// The pattern has to cover the whole name: "A.KDRX" and "A.KD" both fail "*.KDR". A '?' stands for
// exactly one character, so "?.KDR" takes "A.KDR" and not "AB.KDR", while '*' may run over the
// point, as "*" matching "USER.SHP" shows.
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

namespace quorvan {
namespace {

// A file named on the command line, reached under a name of no 8.3 form: openFile and reads
// reach it, each handle from its start, while the folder's find and create rules stay.
TEST(AdmittedHostFile, OpensUnderItsNameAndNothingElseChanges) {
    test::TemporaryDirectory outside;
    // Lies in another directory than the services' folder, and its name has spaces and too many
    // characters, so an ordinary open by short name could not reach it.
    test::writeFile(outside.file("a long name.kdr"), "KDR\x01\x02\xFF");
    FindFixture f("disk"); // a disk folder's own service
    f.dir->put("HERE.KDR", "KDR");
    // The cast holds because a "disk" fixture makes DiskFiles; with "memory" it would be undefined
    // behaviour. An empty string means the file was admitted, any other text is the reason it was
    // not.
    ASSERT_EQ(static_cast<DiskFiles&>(f.dos).admitHostFile("<PLATE>", outside.file("a long name.kdr")), "");

    std::array<uint16_t, 2> handles{};
    ASSERT_TRUE(f.dos.openFile("<PLATE>", handles[0]));
    ASSERT_TRUE(f.dos.openFile("<PLATE>", handles[1]));
    char first[4] = {}, second[7] = {};
    uint16_t n = 0;
    ASSERT_TRUE(f.dos.readFile(handles[0], first, 3, n));
    EXPECT_EQ(std::string(first, n), "KDR");
    // Read between the two reads of the first handle. It asks for seven bytes and gets all six
    // from the start, so the first handle's three bytes have not moved it.
    ASSERT_TRUE(f.dos.readFile(handles[1], second, 7, n));
    EXPECT_EQ(std::string(second, n), std::string("KDR\x01\x02\xFF", 6)) << "a handle of its own position";
    ASSERT_TRUE(f.dos.readFile(handles[0], first, 3, n));
    EXPECT_EQ(std::string(first, n), "\x01\x02\xFF");
    EXPECT_TRUE(f.dos.closeFile(handles[0]));
    EXPECT_TRUE(f.dos.closeFile(handles[1]));

    // The admitted name is absent from the listing even under "*.*": it can be opened but is no
    // member of the folder.
    EXPECT_EQ(f.findAll("*.*"), std::vector<std::string>{"HERE.KDR"});
    uint16_t created = 0;
    EXPECT_FALSE(f.dos.createFile("<PLATE>", created));
    // The handle is closed by now, and the write must be refused; the last check compares the
    // outside file byte for byte to show it was not altered.
    EXPECT_FALSE(f.dos.writeFile(handles[0], "x", 1));
    EXPECT_EQ(f.dir->names(), std::vector<std::string>{"HERE.KDR"});
    EXPECT_EQ(test::readFile(outside.file("a long name.kdr")), std::string("KDR\x01\x02\xFF", 6));
}

TEST(AdmittedHostFile, SaysWhyAFileCannotBeHad) {
    test::TemporaryDirectory dir;
    DiskFiles dos(dir.path().string());
    // Ends in the system's own text for a missing file, so the expected string depends on the C
    // library's wording.
    EXPECT_EQ(dos.admitHostFile("<PLATE>", dir.file("none")), "cannot open it: No such file or directory");
    EXPECT_EQ(dos.admitHostFile("<PLATE>", dir.path().string()), "it is a directory");
    // A device that exists and can be opened for reading, so neither of the two refusals above
    // applies to it.
    EXPECT_EQ(dos.admitHostFile("<PLATE>", "/dev/null"), "it is not a regular file");
    uint16_t handle = 0;
    EXPECT_FALSE(dos.openFile("<PLATE>", handle)) << "nothing was admitted";
}

} // namespace
} // namespace quorvan
