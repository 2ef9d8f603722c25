// Every file plate-tool writes is written whole or not at all, whatever happens to the run: a
// full disk, a file-size limit, a signal in the middle of a batch, a read-only folder, a FIFO
// or a device where the file was to go, two plates that would share a picture, names no
// terminal should see raw, standard output on a full device. After each case the old file is
// byte for byte as it was or the new one is whole (it decodes, at its size), no temporary is
// left, each message is one line and the status is the one the man page gives.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/png_read.h"
#include "support/program_run.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::TemporaryDirectory;

std::string sample(const std::string& name) { return std::string(QUORVAN_SAMPLES_DIR) + "/" + name; }

const std::string kOld = "the old file, kept byte for byte\n";

// What a file of the case's folder is to be after the run.
enum class After {
    Old,           // as the case made it
    Whole,         // the new output, whole
    Absent,        // no file of that name
    OldOrWhole,    // a run stopped by a signal: either, never a part
    AbsentOrWhole,
    Fifo,          // the FIFO it was, neither waited on nor replaced
};

// A whole output: a PNG that decodes to this size, a PDF from its header to its end mark, an
// SVG to its closing tag.
struct Output {
    std::string name;
    After after;
    int width = 640, height = 751;
};

// The folder a case runs in, with what it made there. A full disk is a small tmpfs filled up
// where the test may mount one, and otherwise a file-size limit on the run; a read-only
// folder is a tmpfs mounted read-only (root writes anywhere else), or a folder without write
// permission for anyone else.
class Scene {
public:
    ~Scene() {
        for (auto m = mounts_.rbegin(); m != mounts_.rend(); ++m) umount2(m->c_str(), MNT_DETACH);
    }

    fs::path path(const std::string& name) const { return dir_.path() / name; }
    const fs::path& root() const { return dir_.path(); }

    void put(const std::string& name, const std::string& bytes) {
        test::writeFile(path(name).string(), bytes);
        made_[name] = bytes;
    }
    void copy(const std::string& from, const std::string& name) { put(name, test::readFile(from)); }
    void folder(const std::string& name) { fs::create_directories(path(name)); }
    void fifo(const std::string& name) { ASSERT_EQ(mkfifo(path(name).c_str(), 0600), 0); }
    void link(const std::string& target, const std::string& name) { fs::create_symlink(target, path(name)); }
    const std::map<std::string, std::string>& made() const { return made_; }

    // A folder with the files given in it and no room for anything more.
    void fullFolder(const std::string& name, const std::vector<std::string>& olds) {
        folder(name);
        const bool mounted = mount(name, "size=64k,mode=0755");
        for (const std::string& old : olds) put(name + "/" + old, kOld);
        if (mounted) {
            std::ofstream filler(path(name + "/filler"), std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
            }
            made_[name + "/filler"] = test::readFile(path(name + "/filler").string());
            fullReason = "no space left on device";
        } else {
            limit = 1024;
            fullReason = "file too large";
        }
    }
    // A folder of a few files' room, the limit being the run's otherwise.
    void smallFolder(const std::string& name) {
        folder(name);
        if (mount(name, "size=64k,mode=0755")) {
            fullReason = "no space left on device";
        } else {
            limit = 1024;
            fullReason = "file too large";
        }
    }
    void readOnlyFolder(const std::string& name, const std::vector<std::string>& olds) {
        folder(name);
        if (geteuid() != 0) {
            for (const std::string& old : olds) put(name + "/" + old, kOld);
            fs::permissions(path(name), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            readOnlyReason = "permission denied";
            return;
        }
        if (!mount(name, "size=64k,mode=0755")) {
            skip = "a read-only folder needs a tmpfs mounted read-only (root writes anywhere else)";
            return;
        }
        for (const std::string& old : olds) put(name + "/" + old, kOld);
        if (::mount("tmpfs", path(name).c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") != 0)
            skip = std::string("cannot remount read-only: ") + std::strerror(errno);
        readOnlyReason = "read-only file system";
    }

    rlim_t limit = RLIM_INFINITY;
    std::string fullReason, readOnlyReason;
    std::string skip; // not empty: the case cannot be had here

private:
    bool mount(const std::string& name, const char* options) {
        if (::mount("tmpfs", path(name).c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) return false;
        mounts_.push_back(path(name).string());
        return true;
    }

    TemporaryDirectory dir_;
    std::map<std::string, std::string> made_;
    std::vector<std::string> mounts_;
};

// The plates the cases render: two sound ones, a damaged one (the airport cut short inside a
// record), one that is no plate.
void plates(Scene& s) {
    s.copy(sample("BRWAPT.KDR"), "P.KDR");
    s.copy(sample("BRWSID.KDR"), "Q.KDR");
    s.put("BAD.KDR", test::readFile(sample("BRWAPT.KDR")).substr(0, 300));
    s.put("NOTE.KDR", "a note, not a plate\n");
}

struct OutputCase {
    std::string name;
    std::function<void(Scene&)> setUp;
    std::vector<std::string> arguments; // after plate-tool
    int status;                         // the exit status; -N: ended by signal N, which the test sends
    std::vector<std::string> messages;  // the lines of standard error (%FULL%, %RO%: the reasons)
    std::vector<Output> outputs;
    std::string eachLine = "";          // instead: a pattern every line matches, at least one line
    std::string standardOutput = "/dev/null";
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

std::string withReasons(std::string text, const Scene& s) {
    for (const auto& [mark, reason] : {std::pair<std::string, std::string>{"%FULL%", s.fullReason},
                                       {"%RO%", s.readOnlyReason}})
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), reason);
    return text;
}

// Whether the file is a whole output of its kind, by its name's ending.
testing::AssertionResult whole(const fs::path& file, const Output& o) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error)))
        return testing::AssertionFailure() << file << " is not a regular file";
    std::string ending = file.extension().string();
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string bytes = test::readFile(file.string());
    if (ending == ".pdf") {
        if (bytes.rfind("%PDF-", 0) == 0 && bytes.ends_with("%%EOF\n")) return testing::AssertionSuccess();
        return testing::AssertionFailure() << file << " is not a whole PDF (" << bytes.size() << " bytes)";
    }
    if (ending == ".svg") {
        if (bytes.rfind("<?xml", 0) == 0 && bytes.ends_with("</svg>\n")) return testing::AssertionSuccess();
        return testing::AssertionFailure() << file << " is not a whole SVG (" << bytes.size() << " bytes)";
    }
    test::RgbaPicture picture;
    if (!test::readRgbaPng(file.string(), picture))
        return testing::AssertionFailure() << file << " does not decode (" << bytes.size() << " bytes)";
    if (picture.width != o.width || picture.height != o.height)
        return testing::AssertionFailure() << file << " is " << picture.width << " x " << picture.height << ", not "
                                           << o.width << " x " << o.height;
    return testing::AssertionSuccess();
}

// Hidden names under the folder that the case did not make: the temporaries of a writer.
std::vector<std::string> leftBehind(const Scene& s) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(s.root(), fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = fs::relative(it->path(), s.root()).string();
        if (it->path().filename().string()[0] == '.' && !s.made().count(relative)) found.push_back(relative);
    }
    return found;
}

// A batch stopped in the middle: once one picture is written and others are being written,
// the signal.
std::function<bool(pid_t)> signalInTheMiddle(const Scene& s, int signal, const std::string& folder) {
    return [&s, signal, folder](pid_t pid) {
        bool temporary = false, written = false;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(s.path(folder), error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".plate-tool-", 0) == 0) temporary = true;
            else if (!s.made().count(folder + "/" + name)) written = true;
            else if (test::readFile(entry.path().string()) != kOld) written = true;
        }
        if (!temporary || !written) return false;
        kill(pid, signal);
        return true;
    };
}

class OutputRule : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputRule, TheOldFileOrTheWholeNewOneNoTemporaryOneLineEachAndTheStatus) {
    const OutputCase& c = GetParam();
    Scene scene;
    plates(scene);
    scene.folder("tmp");
    if (c.setUp) c.setUp(scene);
    if (testing::Test::HasFatalFailure()) return;
    if (!scene.skip.empty()) GTEST_SKIP() << scene.skip;

    test::ProgramStart start;
    start.arguments = {QUORVAN_PLATE_TOOL};
    start.arguments.insert(start.arguments.end(), c.arguments.begin(), c.arguments.end());
    start.directory = scene.root().string();
    start.fileSizeLimit = scene.limit;
    start.standardOutput = c.standardOutput;
    // A scratch folder of the run, were there one, would be made here.
    start.environment = {{"TMPDIR", scene.path("tmp").string()}, {"SOURCE_DATE_EPOCH", "1700000000"}};
    if (c.status < 0) start.whileRunning = signalInTheMiddle(scene, -c.status, "out");
    const test::ProgramRun run = test::runProgram(start);

    ASSERT_FALSE(run.timedOut) << "still running after " << start.seconds << " s: " << run.errors;
    if (c.status >= 0) {
        EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
        EXPECT_EQ(run.status, c.status) << run.errors;
    } else {
        EXPECT_EQ(run.signal, -c.status) << "the run ended before the signal, with status " << run.status;
    }

    // The messages: one line each, nothing in them for a terminal to act on.
    const std::vector<std::string> lines = test::linesOf(run.errors);
    EXPECT_TRUE(run.errors.empty() || run.errors.back() == '\n') << run.errors;
    for (const std::string& line : lines)
        for (const char ch : line)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
                << "a control character in the message: " << line;
    if (!c.eachLine.empty()) {
        EXPECT_FALSE(lines.empty());
        const std::regex pattern(withReasons(c.eachLine, scene));
        for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, pattern)) << line;
    } else {
        std::vector<std::string> expected;
        for (const std::string& m : c.messages) expected.push_back(withReasons(m, scene));
        EXPECT_EQ(lines, expected);
    }

    for (const Output& o : c.outputs) {
        SCOPED_TRACE(o.name);
        const fs::path file = scene.path(o.name);
        std::error_code error;
        const fs::file_status status = fs::symlink_status(file, error);
        const bool present = fs::exists(status);
        const bool old = present && fs::is_regular_file(status) && scene.made().count(o.name) &&
                         test::readFile(file.string()) == scene.made().at(o.name);
        switch (o.after) {
        case After::Old: EXPECT_TRUE(old) << "the old file changed"; break;
        case After::Whole: EXPECT_TRUE(whole(file, o)); break;
        case After::Absent: EXPECT_FALSE(present) << "a file was left"; break;
        case After::OldOrWhole:
            if (!old) {
                EXPECT_TRUE(whole(file, o));
            }
            break;
        case After::AbsentOrWhole:
            if (present) {
                EXPECT_TRUE(whole(file, o));
            }
            break;
        case After::Fifo: EXPECT_TRUE(fs::is_fifo(status)) << "the FIFO was replaced"; break;
        }
    }
    EXPECT_EQ(leftBehind(scene), std::vector<std::string>{}) << "temporaries left behind";
    EXPECT_TRUE(fs::is_empty(scene.path("tmp"))) << "a scratch folder left behind";
}

// Names of 251 bytes: the longest a picture of a page of --page all still fits beside.
const std::string kLong = std::string(247, 'n');

std::vector<OutputCase> cases() {
    std::vector<OutputCase> all = {
        // A full disk.
        {"FullDiskPng", [](Scene& s) { s.fullFolder("full", {"a.png"}); }, {"render", "Q.KDR", "-o", "full/a.png"}, 2,
         {"plate-tool: cannot write 'full/a.png': %FULL%"}, {{"full/a.png", After::Old}}},
        {"FullDiskPdf", [](Scene& s) { s.fullFolder("full", {"a.pdf"}); }, {"render", "Q.KDR", "-o", "full/a.pdf"}, 2,
         {"plate-tool: cannot write 'full/a.pdf': %FULL%"}, {{"full/a.pdf", After::Old}}},
        {"FullDiskSvg", [](Scene& s) { s.fullFolder("full", {"a.svg"}); }, {"render", "Q.KDR", "-o", "full/a.svg"}, 2,
         {"plate-tool: cannot write 'full/a.svg': %FULL%"}, {{"full/a.svg", After::Old}}},
        // The thumbnailer's promise: no file, or the old one, and status 1.
        {"FullDiskThumbnail", [](Scene& s) { s.fullFolder("full", {"t.png"}); }, {"thumbnail", "Q.KDR", "full/t.png"},
         1, {"plate-tool: cannot write 'full/t.png': %FULL%"}, {{"full/t.png", After::Old}}},
        {"FullDiskNewThumbnail", [](Scene& s) { s.fullFolder("full", {}); }, {"thumbnail", "Q.KDR", "full/t.png"}, 1,
         {"plate-tool: cannot write 'full/t.png': %FULL%"}, {{"full/t.png", After::Absent}}},
        {"FullDiskDiffPicture", [](Scene& s) { s.fullFolder("full", {"d.png"}); },
         {"diff", "P.KDR", "Q.KDR", "-o", "full/d.png"}, 2, {"plate-tool: cannot write 'full/d.png': %FULL%"},
         {{"full/d.png", After::Old}}},
        // A size limit: the signal is the program's to ignore, and the write fails as on a
        // full disk.
        {"SizeLimitPng", [](Scene& s) { s.put("a.png", kOld), s.limit = 4096; }, {"render", "Q.KDR", "-o", "a.png"}, 2,
         {"plate-tool: cannot write 'a.png': file too large"}, {{"a.png", After::Old}}},
        {"SizeLimitPdf", [](Scene& s) { s.limit = 4096; }, {"render", "Q.KDR", "-o", "a.pdf"}, 2,
         {"plate-tool: cannot write 'a.pdf': file too large"}, {{"a.pdf", After::Absent}}},
        {"SizeLimitSvg", [](Scene& s) { s.put("a.svg", kOld), s.limit = 4096; }, {"render", "Q.KDR", "-o", "a.svg"}, 2,
         {"plate-tool: cannot write 'a.svg': file too large"}, {{"a.svg", After::Old}}},
        {"SizeLimitThumbnail", [](Scene& s) { s.limit = 4096; }, {"thumbnail", "Q.KDR", "t.png"}, 1,
         {"plate-tool: cannot write 't.png': file too large"}, {{"t.png", After::Absent}}},
        {"SizeLimitDiffPages", [](Scene& s) { s.put("d-p1.png", kOld), s.limit = 4096; },
         {"diff", "P.KDR", "Q.KDR", "-o", "d.png", "--page", "all"}, 2,
         {"plate-tool: cannot write 'd-p1.png': file too large"}, {{"d-p1.png", After::Old}, {"d-p2.png", After::Absent}}},
        {"SizeLimitStandardOutput", [](Scene& s) { s.limit = 4096; }, {"dump", "Q.KDR"}, 2,
         {"plate-tool: cannot write to standard output: file too large"}, {}, "", "dump.txt"},
        // A read-only folder.
        {"ReadOnlyPng", [](Scene& s) { s.readOnlyFolder("ro", {"a.png"}); }, {"render", "Q.KDR", "-o", "ro/a.png"}, 2,
         {"plate-tool: cannot write 'ro/a.png': %RO%"}, {{"ro/a.png", After::Old}}},
        {"ReadOnlyPdf", [](Scene& s) { s.readOnlyFolder("ro", {}); }, {"render", "Q.KDR", "P.KDR", "-o", "ro/b.pdf"},
         2, {"plate-tool: cannot write 'ro/b.pdf': %RO%"}, {{"ro/b.pdf", After::Absent}}},
        {"ReadOnlyThumbnail", [](Scene& s) { s.readOnlyFolder("ro", {"t.png"}); }, {"thumbnail", "Q.KDR", "ro/t.png"},
         1, {"plate-tool: cannot write 'ro/t.png': %RO%"}, {{"ro/t.png", After::Old}}},
        {"ReadOnlyBatch", [](Scene& s) { s.readOnlyFolder("ro", {"P.png"}); }, {"render", "P.KDR", "Q.KDR", "-o", "ro"},
         2, {"plate-tool: cannot write 'ro/P.png': %RO%", "plate-tool: cannot write 'ro/Q.png': %RO%"},
         {{"ro/P.png", After::Old}, {"ro/Q.png", After::Absent}}},
        // FIFOs and devices where the file was to go: never waited on, never written into.
        {"DiffIntoAFifo", [](Scene& s) { s.fifo("p.png"); }, {"diff", "P.KDR", "Q.KDR", "-o", "p.png"}, 2,
         {"plate-tool: cannot write 'p.png': is a FIFO (named pipe)"}, {{"p.png", After::Fifo}}},
        {"DiffIntoALinkToAFifo", [](Scene& s) { s.fifo("p.png"), s.link("p.png", "l.png"); },
         {"diff", "P.KDR", "Q.KDR", "-o", "l.png"}, 2, {"plate-tool: cannot write 'l.png': is a FIFO (named pipe)"},
         {{"p.png", After::Fifo}}},
        {"RenderIntoAFifo", [](Scene& s) { s.fifo("p.svg"); }, {"render", "P.KDR", "-o", "p.svg"}, 2,
         {"plate-tool: cannot write 'p.svg': is a FIFO (named pipe)"}, {{"p.svg", After::Fifo}}},
        {"ThumbnailIntoAFifo", [](Scene& s) { s.fifo("t.png"); }, {"thumbnail", "P.KDR", "t.png"}, 1,
         {"plate-tool: cannot write 't.png': is a FIFO (named pipe)"}, {{"t.png", After::Fifo}}},
        {"FinalShotIntoAFifo", [](Scene& s) { s.fifo("f.png"); },
         {"play", "viewer", "--keys-text", "Esc", "--final-shot", "f.png"}, 2,
         {"plate-tool: play: cannot write 'f.png': is a FIFO (named pipe)"}, {{"f.png", After::Fifo}}},
        {"DiffIntoDevNull", nullptr, {"diff", "P.KDR", "Q.KDR", "-o", "/dev/null"}, 2,
         {"plate-tool: cannot write '/dev/null': is a device"}, {}},
        {"DiffIntoALinkToDevZero", [](Scene& s) { s.link("/dev/zero", "z.png"); },
         {"diff", "P.KDR", "Q.KDR", "-o", "z.png"}, 2, {"plate-tool: cannot write 'z.png': is a device"}, {}},
        {"RenderIntoDevFull", nullptr, {"render", "P.KDR", "-o", "/dev/full"}, 2,
         {"plate-tool: cannot write '/dev/full': is a device"}, {}},
        // Two plates whose pictures would share a name: refused before anything is written.
        {"SameNameInputs",
         [](Scene& s) { s.folder("a"), s.folder("b"), s.folder("out"), s.copy(sample("BRWAPT.KDR"), "a/X.KDR"),
                        s.copy(sample("BRWSID.KDR"), "b/X.KDR"); },
         {"render", "a/X.KDR", "b/X.KDR", "-o", "out", "-j", "2"}, 2,
         {"plate-tool: render: 'a/X.KDR' and 'b/X.KDR' would both be written as 'out/X.png'"},
         {{"out/X.png", After::Absent}}},
        {"SameInputTwice", [](Scene& s) { s.folder("out"), s.put("out/P.png", kOld); },
         {"render", "P.KDR", "Q.KDR", "./P.KDR", "-o", "out"}, 2,
         {"plate-tool: render: 'P.KDR' and './P.KDR' would both be written as 'out/P.png'"},
         {{"out/P.png", After::Old}, {"out/Q.png", After::Absent}}},
        // Names: a newline, a terminal's escape, bytes that are not UTF-8, 251 bytes.
        {"NameWithANewline",
         [](Scene& s) { s.folder("out"), s.put("bad\nplate.KDR", test::readFile(sample("BRWAPT.KDR")).substr(0, 300)); },
         {"render", "bad\nplate.KDR", "-o", "out"}, 1,
         {"plate-tool: 'bad\\nplate.KDR': damaged at stream position 294 (cut line record): drawn as far as it goes"},
         {{"out/bad\nplate.png", After::Whole}}},
        {"NameWithAnEscape", [](Scene& s) { s.put("\x1b[2J.KDR", "KDR"); }, {"render", "\x1b[2J.KDR", "-o", "x.png"},
         2, {"plate-tool: '\\x1b[2J.KDR': not a plate file: shorter than its 5-byte header"}, {{"x.png", After::Absent}}},
        {"OutputNameWithAnEscape", nullptr, {"render", "P.KDR", "-o", "\x1b]0;gotcha\x07.jpg"}, 2,
         {"plate-tool: cannot write '\\x1b]0;gotcha\\x07.jpg': the name does not end in .png, .pdf or .svg"}, {}},
        {"NamesNotUtf8", [](Scene& s) { s.copy(sample("BRWAPT.KDR"), "caf\xE9.KDR"); },
         {"render", "caf\xE9.KDR", "-o", "caf\xE9.png"}, 0, {}, {{"caf\xE9.png", After::Whole}}},
        {"MissingNameNotUtf8", nullptr, {"diff", "P.KDR", "caf\xE9\xFF.KDR"}, 2,
         {"plate-tool: cannot read the plate file 'caf\\xe9\\xff.KDR': no such file"}, {}},
        {"LongPngName", [](Scene& s) { s.put(kLong + ".png", kOld); }, {"render", "P.KDR", "-o", kLong + ".png"}, 0, {},
         {{kLong + ".png", After::Whole}}},
        {"LongPdfName", nullptr, {"render", "P.KDR", "-o", kLong + ".pdf"}, 0, {}, {{kLong + ".pdf", After::Whole}}},
        {"LongSvgName", nullptr, {"render", "P.KDR", "-o", kLong + ".svg"}, 0, {}, {{kLong + ".svg", After::Whole}}},
        {"LongThumbnailName", nullptr, {"thumbnail", "P.KDR", kLong + ".png"}, 0, {},
         {{kLong + ".png", After::Whole, 218, 256}}},
        {"LongDiffPageNames", nullptr, {"diff", "P.KDR", "Q.KDR", "--page", "all", "-o", kLong.substr(3) + ".png"}, 1,
         {}, {{kLong.substr(3) + "-p1.png", After::Whole, 640, 765}}},
        // A full standard output.
        {"DumpToDevFull", nullptr, {"dump", "P.KDR"}, 2, {"plate-tool: cannot write to standard output: no space left on device"},
         {}, "", "/dev/full"},
        {"JsonDumpToDevFull", nullptr, {"dump", "--json", "Q.KDR"}, 2,
         {"plate-tool: cannot write to standard output: no space left on device"}, {}, "", "/dev/full"},
        {"DiffToDevFull", [](Scene& s) { s.put("d.png", kOld); }, {"diff", "P.KDR", "Q.KDR", "-o", "d.png"}, 2,
         {"plate-tool: cannot write to standard output: no space left on device"}, {{"d.png", After::Old}}, "",
         "/dev/full"},
        {"HelpToDevFull", nullptr, {"--help"}, 2, {"plate-tool: cannot write to standard output: no space left on device"},
         {}, "", "/dev/full"},
        // A folder where a file is wanted, a name plate-tool cannot write.
        {"DiffPagesIntoAFolder", [](Scene& s) { s.folder("dir"); }, {"diff", "P.KDR", "Q.KDR", "--page", "all", "-o", "dir/"},
         2, {"plate-tool: cannot write 'dir/': is a folder"}, {{"dir/-p1.png", After::Absent}}},
        {"DiffPagesIntoDot", nullptr, {"diff", "P.KDR", "Q.KDR", "--page", "all", "-o", "."}, 2,
         {"plate-tool: cannot write '.': is a folder"}, {{".-p1.png", After::Absent}}},
        {"ThumbnailIntoAFolder", [](Scene& s) { s.folder("dir"); }, {"thumbnail", "P.KDR", "dir"}, 1,
         {"plate-tool: cannot write 'dir': is a folder"}, {}},
        {"RenderIntoAMissingFolder", nullptr, {"render", "P.KDR", "Q.KDR", "-o", "out/"}, 2,
         {"plate-tool: cannot write 'out/': no such folder"}, {}},
        {"SeveralPlatesIntoOnePng", nullptr, {"render", "P.KDR", "Q.KDR", "-o", "both.png"}, 2,
         {"plate-tool: render: several plate files go into a folder or a PDF, not into 'both.png'"},
         {{"both.png", After::Absent}}},
        {"RenderAsJpeg", nullptr, {"render", "P.KDR", "-o", "out.jpg"}, 2,
         {"plate-tool: cannot write 'out.jpg': the name does not end in .png, .pdf or .svg"}, {{"out.jpg", After::Absent}}},
        {"RenderAsTiff", nullptr, {"render", "P.KDR", "-o", "out.tiff"}, 2,
         {"plate-tool: cannot write 'out.tiff': the name does not end in .png, .pdf or .svg"},
         {{"out.tiff", After::Absent}}},
        {"ThumbnailAsJpeg", nullptr, {"thumbnail", "P.KDR", "t.jpg"}, 1,
         {"plate-tool: cannot write 't.jpg': the name does not end in .png"}, {{"t.jpg", After::Absent}}},
        {"DiffPictureAsGif", nullptr, {"diff", "P.KDR", "Q.KDR", "-o", "d.gif"}, 2,
         {"plate-tool: cannot write 'd.gif': the name does not end in .png"}, {{"d.gif", After::Absent}}},
        {"SnapAsGif", nullptr, {"play", "editor", "--keys-text", "Space snap menu.png F1 snap plate.gif F10"}, 2,
         {"plate-tool: play: cannot write 'plate.gif': the name does not end in .png"},
         {{"menu.png", After::Absent}, {"plate.gif", After::Absent}}},
        // A symbolic link is replaced by the new file, as rename replaces it, for every kind.
        {"LinkReplacedPng", [](Scene& s) { s.put("target.png", kOld), s.link("target.png", "out.png"); },
         {"render", "P.KDR", "-o", "out.png"}, 0, {}, {{"out.png", After::Whole}, {"target.png", After::Old}}},
        {"LinkReplacedPdf", [](Scene& s) { s.put("target.pdf", kOld), s.link("target.pdf", "out.pdf"); },
         {"render", "P.KDR", "-o", "out.pdf"}, 0, {}, {{"out.pdf", After::Whole}, {"target.pdf", After::Old}}},
        {"LinkReplacedSvg", [](Scene& s) { s.put("target.svg", kOld), s.link("target.svg", "out.svg"); },
         {"render", "P.KDR", "-o", "out.svg"}, 0, {}, {{"out.svg", After::Whole}, {"target.svg", After::Old}}},
        {"DanglingLinkReplaced", [](Scene& s) { s.link("nowhere/t.png", "t.png"); }, {"thumbnail", "P.KDR", "t.png"}, 0,
         {}, {{"t.png", After::Whole, 218, 256}}},
        // -- ends the options: a plate may be named like one.
        {"RenderAfterDashDash", [](Scene& s) { s.copy(sample("BRWAPT.KDR"), "-P.KDR"); },
         {"render", "-o", "out.png", "--", "-P.KDR"}, 0, {}, {{"out.png", After::Whole}}},
        {"ThumbnailAfterDashDash", [](Scene& s) { s.copy(sample("BRWAPT.KDR"), "-P.KDR"); },
         {"thumbnail", "--", "-P.KDR", "-t.png"}, 0, {}, {{"-t.png", After::Whole, 218, 256}}},
        {"DiffAfterDashDash", [](Scene& s) { s.copy(sample("BRWAPT.KDR"), "-P.KDR"); },
         {"diff", "-o", "d.png", "--", "-P.KDR", "P.KDR"}, 0, {}, {{"d.png", After::Whole, 640, 765}}},
        {"DumpAfterDashDash", [](Scene& s) { s.copy(sample("BRWAPT.KDR"), "--json"); }, {"dump", "--", "--json"}, 0, {},
         {}},
        {"PlayAfterDashDash", [](Scene& s) { s.copy(sample("BRWAPT.KDR"), "-P.KDR"); },
         {"play", "viewer", "--keys-text", "Esc", "--final-shot", "f.png", "--", "-P.KDR"}, 3, {},
         {{"f.png", After::Whole}}},
        // Damaged plates are drawn as the viewer shows them, and said so; a file that is no
        // plate is not drawn.
        {"DamagedPng", nullptr, {"render", "BAD.KDR", "-o", "bad.png"}, 1,
         {"plate-tool: 'BAD.KDR': damaged at stream position 294 (cut line record): drawn as far as it goes"},
         {{"bad.png", After::Whole}}},
        {"DamagedInABatch", [](Scene& s) { s.folder("out"); }, {"render", "P.KDR", "BAD.KDR", "Q.KDR", "-o", "out"}, 1,
         {"plate-tool: 'BAD.KDR': damaged at stream position 294 (cut line record): drawn as far as it goes"},
         {{"out/P.png", After::Whole}, {"out/BAD.png", After::Whole}, {"out/Q.png", After::Whole}}},
        {"DamagedAndNotAPlateInABatch", [](Scene& s) { s.folder("out"); },
         {"render", "BAD.KDR", "NOTE.KDR", "-o", "out"}, 2,
         {"plate-tool: 'BAD.KDR': damaged at stream position 294 (cut line record): drawn as far as it goes",
          "plate-tool: 'NOTE.KDR': not a plate file: it does not begin with \"KDR\""},
         {{"out/BAD.png", After::Whole}, {"out/NOTE.png", After::Absent}}},
        {"DamagedPdf", nullptr, {"render", "P.KDR", "BAD.KDR", "-o", "bad.pdf"}, 1,
         {"plate-tool: 'BAD.KDR': damaged at stream position 294 (cut line record): drawn as far as it goes"},
         {{"bad.pdf", After::Whole}}},
        {"DamagedSvg", nullptr, {"render", "BAD.KDR", "-o", "bad.svg", "--as", "editor"}, 1,
         {"plate-tool: 'BAD.KDR': damaged at stream position 294 (cut line record): drawn as far as it goes"},
         {{"bad.svg", After::Whole}}},
        {"NotAPlate", nullptr, {"render", "NOTE.KDR", "-o", "note.png"}, 2,
         {"plate-tool: 'NOTE.KDR': not a plate file: it does not begin with \"KDR\""}, {{"note.png", After::Absent}}},
        {"DamagedDiffPicture", nullptr, {"diff", "P.KDR", "BAD.KDR", "-o", "d.png"}, 2,
         {"plate-tool: 'BAD.KDR' is damaged at stream position 294 (cut line record): compared and drawn as "
          "far as it goes"},
         {{"d.png", After::Whole, 640, 765}}},
    };

    // Batches: into a folder with room for a few of the pictures, and stopped by a signal
    // while pictures are being written (some of them over old files).
    OutputCase full{"FullDiskBatch", [](Scene& s) {
                        s.smallFolder("full");
                        for (int k = 1; k <= 40; ++k) s.copy(sample("BRWAPT.KDR"), "P" + std::to_string(k) + ".KDR");
                    },
                    {"render"}, 2, {}, {}, "plate-tool: cannot write 'full/P[0-9]+\\.png': %FULL%"};
    for (int k = 1; k <= 40; ++k) {
        full.arguments.push_back("P" + std::to_string(k) + ".KDR");
        full.outputs.push_back({"full/P" + std::to_string(k) + ".png", After::AbsentOrWhole});
    }
    full.arguments.insert(full.arguments.end(), {"-o", "full", "-j", "4"});
    all.push_back(full);
    for (const int signal : {SIGTERM, SIGINT}) {
        OutputCase stopped{signal == SIGTERM ? "SigtermInTheMiddleOfABatch" : "SigintInTheMiddleOfABatch",
                           [](Scene& s) {
                               s.folder("out");
                               for (int k = 1; k <= 60; ++k) {
                                   s.copy(sample("BRWSID.KDR"), "P" + std::to_string(k) + ".KDR");
                                   if (k % 3 == 0) s.put("out/P" + std::to_string(k) + ".png", kOld);
                               }
                           },
                           {"render"}, -signal, {}, {}};
        for (int k = 1; k <= 60; ++k) {
            stopped.arguments.push_back("P" + std::to_string(k) + ".KDR");
            stopped.outputs.push_back(
                {"out/P" + std::to_string(k) + ".png", k % 3 == 0 ? After::OldOrWhole : After::AbsentOrWhole, 1280, 1502});
        }
        stopped.arguments.insert(stopped.arguments.end(), {"-o", "out", "-j", "4", "--scale", "2"});
        all.push_back(stopped);
    }
    // The same batch given as a folder of plates.
    OutputCase folder{"SigtermInTheMiddleOfAFolderBatch",
                      [](Scene& s) {
                          s.folder("out"), s.folder("plates");
                          for (int k = 1; k <= 60; ++k) {
                              s.copy(sample("BRWSID.KDR"), "plates/P" + std::to_string(k) + ".KDR");
                              if (k % 3 == 0) s.put("out/P" + std::to_string(k) + ".png", kOld);
                          }
                      },
                      {"render", "plates", "-o", "out", "-j", "4", "--scale", "2"}, -SIGTERM, {}, {}};
    for (int k = 1; k <= 60; ++k)
        folder.outputs.push_back(
            {"out/P" + std::to_string(k) + ".png", k % 3 == 0 ? After::OldOrWhole : After::AbsentOrWhole, 1280, 1502});
    all.push_back(folder);
    return all;
}

INSTANTIATE_TEST_SUITE_P(WholeOrNothing, OutputRule, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

} // namespace
} // namespace quorvan
