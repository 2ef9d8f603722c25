// plate-tool diff run as a user runs it: exit status, messages, the picture of the change and
// the sample plates.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utility>

#include "support/plate_bytes.h"
#include "support/plate_tool_run.h"
#include "support/png_read.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::PalettePicture;
using test::PlateBytes;
using test::quoted;
using test::readFile;
using test::TemporaryDirectory;
using test::writeFile;

// What one run of the tool left behind. Both streams are held as whole strings, so a result stays
// valid after a later run overwrites the files they came from.
struct DiffRun {
    int status;
    std::string out, errors;
};

// Runs the tool through the shell with the scratch folder as its working directory, so relative
// names in the arguments resolve there. The arguments are pasted in as they are: one string can
// carry several of them, and a caller has to quote any name the shell would split or expand.
DiffRun diff(const TemporaryDirectory& dir, const std::string& arguments) {
    const std::string command = "cd " + quoted(dir.path().string()) + " && " + quoted(QUORVAN_PLATE_TOOL) +
                                " diff " + arguments + " >out.txt 2>errors.txt";
    // std::system gives a wait status, not an exit status, so it has to be decoded before it can
    // be compared with 0, 1 or 2. A shell that did not exit normally becomes -1, which matches no
    // expected status.
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file("out.txt")), readFile(dir.file("errors.txt"))};
}

// Picks report lines by their first character: '-' for removed, '+' for added, '~' for changed
// text. Empty lines are skipped before line[0] is looked at.
std::vector<std::string> linesStartingWith(const std::string& text, char first) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == first) found.push_back(line);
    return found;
}

// ---------------------------------------------------------------------------------------------
// Exit status as diff and cmp give it, and one clear line for trouble.

struct StatusCase {
    const char* what;
    // Goes into the shell command unquoted, so spaces separate the tool's arguments.
    const char* arguments;
    int status;
    const char* message; // the first line on standard error, or empty
};

TEST(Diff, ExitStatusAndMessages) {
    TemporaryDirectory dir;
    writeFile(dir.file("A.KDR"), PlateBytes(1).fill(20, 21, 5).withEnd());
    writeFile(dir.file("A2.KDR"), PlateBytes(1).fill(20, 21, 5).withEnd());
    writeFile(dir.file("B.KDR"), PlateBytes(1).fill(20, 21, 5).fill(30, 31, 6).withEnd());
    // Longer than the 5-byte header, so it is the beginning that gets it refused and not the
    // length. SHORT.KDR is the reverse: the right three letters and nothing after them.
    writeFile(dir.file("NOTKDR.KDR"), "GIF89a and more");
    writeFile(dir.file("SHORT.KDR"), "KDR");
    // Starts with the same fill as A.KDR, so one record still compares equal before the unknown
    // type byte 9 stops the reading.
    writeFile(dir.file("BROKEN.KDR"), PlateBytes(1).fill(20, 21, 5).withoutEnd() + "\x09\xFF");
    // The 5-byte header and 12002 more bytes make 12007, one over the 12006 a plate file may hold.
    writeFile(dir.file("LONG.KDR"), PlateBytes(1).withoutEnd() + std::string(12002, '\xFF'));
    fs::create_directory(dir.path() / "FOLDER");
    // Nothing ever opens the writing end. A reader that waited for a writer would hang here, and
    // diff() sets no time limit.
    ASSERT_EQ(mkfifo(dir.file("PIPE").c_str(), 0600), 0);
    const StatusCase cases[] = {
        {"the same file", "A.KDR A.KDR", 0, ""},
        {"two files with the same records", "A.KDR A2.KDR", 0, ""},
        {"a fill added", "A.KDR B.KDR", 1, ""},
        {"not a plate", "A.KDR NOTKDR.KDR", 2, "plate-tool: 'NOTKDR.KDR': not a plate file: it does not begin with \"KDR\""},
        {"shorter than a header", "SHORT.KDR A.KDR", 2,
         "plate-tool: 'SHORT.KDR': not a plate file: shorter than its 5-byte header"},
        {"longer than a plate", "A.KDR LONG.KDR", 2, "plate-tool: 'LONG.KDR': not a plate file: longer than the 12006 bytes a plate file holds"},
        {"a damaged stream", "A.KDR BROKEN.KDR", 2,
         "plate-tool: 'BROKEN.KDR' is damaged at stream position 6 (unknown type byte 9): compared as far as it goes"},
        {"a folder", "FOLDER A.KDR", 2, "plate-tool: cannot read the plate file 'FOLDER': is a folder"},
        {"a FIFO nobody writes to, never waited on", "PIPE A.KDR", 2,
         "plate-tool: 'PIPE': not a plate file: shorter than its 5-byte header"},
        {"a device that never ends", "A.KDR /dev/zero", 2,
         "plate-tool: cannot read the plate file '/dev/zero': is a device"},
        {"a missing file", "A.KDR GONE.KDR", 2, "plate-tool: cannot read the plate file 'GONE.KDR': no such file"},
        {"one file", "A.KDR", 2, "plate-tool: diff: give the old plate file and the new one"},
        {"three files", "A.KDR A.KDR A.KDR", 2, "plate-tool: diff: give the old plate file and the new one"},
        {"a bad page", "A.KDR B.KDR -o D.png --page 6", 2, "plate-tool: diff: --page takes 1 to 5 or all, not '6'"},
        {"a page without a value", "A.KDR B.KDR -o D.png --page", 2,
         "plate-tool: diff: --page takes 1 to 5 or all, but none was given"},
        {"a page without a picture", "A.KDR B.KDR --page 2", 2,
         "plate-tool: diff: --page needs a picture to write (-o DIFF.png)"},
        {"-o without a name", "A.KDR B.KDR -o", 2, "plate-tool: diff: -o takes the name of the picture to write, but none was given"},
        {"an unknown option", "A.KDR B.KDR --colour", 2, "plate-tool: diff: unknown option '--colour'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DiffRun run = diff(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        // Only the first line is compared. Without a newline find gives npos and substr keeps the
        // whole text, so a silent run compares equal to "".
        EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')), c.message);
    }
    // The damaged file is still compared as far as it goes.
    EXPECT_EQ(diff(dir, "A.KDR BROKEN.KDR").out, "= 1 record the same\n0 removed, 0 added, 0 text changed, 1 the same\n");
}

// ---------------------------------------------------------------------------------------------
// The picture.

std::set<std::pair<int, int>> pixelsOfColour(const PalettePicture& p, uint8_t colour, int rows = 751) {
    std::set<std::pair<int, int>> found;
    // By default the scan ends at row 750. The legend lies below that in the 765-row picture, so
    // whatever colours it uses are not counted.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) == colour) found.insert({x, y});
    return found;
}

TEST(Diff, PictureShowsTheAddedLineGreenAndSwappedRed) {
    TemporaryDirectory dir;
    // An airport plate with a text, a symbol and a circle; the revision adds a line across
    // row 300 from x 100 to 300, where nothing else is drawn.
    PlateBytes base(1);
    base.text(40, 100, 0, 14, "RWY 09").symbol(400, 200, 3, 2).ellipse(300, 450, 40, 40, 638, 544, 1, 20, 11);
    // Taken before the line is added below. The builder keeps its records, so NEW.KDR is this
    // plate plus exactly one record.
    const std::string old = base.withEnd();
    writeFile(dir.file("OLD.KDR"), old);
    writeFile(dir.file("NEW.KDR"), base.line(100, 300, 300, 300, 4).withEnd());
    std::set<std::pair<int, int>> line;
    // Both ends are drawn, so the expected set holds 201 pixels.
    for (int x = 100; x <= 300; ++x) line.insert({x, 300});

    const DiffRun run = diff(dir, "OLD.KDR NEW.KDR -o DIFF.png");
    EXPECT_EQ(run.status, 1) << run.errors;
    PalettePicture p;
    ASSERT_TRUE(test::readPalettePng(dir.file("DIFF.png"), p));
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 765) << "rows 0..750 and the legend";
    // Comparing whole sets catches a missing pixel of the line as well as a stray green one
    // elsewhere.
    EXPECT_EQ(pixelsOfColour(p, 10), line);
    EXPECT_TRUE(pixelsOfColour(p, 12).empty());
    EXPECT_TRUE(pixelsOfColour(p, 14).empty());
    // Light green and light red of the palette: (21, 63, 21) and (63, 21, 21) in 6 bits.
    EXPECT_EQ(p.palette[10], (std::array<uint8_t, 3>{85, 255, 85}));
    // Scaled from 6 bits to 8, 63 becomes 255 and 21 becomes 21 * 255 / 63 = 85.
    EXPECT_EQ(p.palette[12], (std::array<uint8_t, 3>{255, 85, 85}));
    // Everything else is black or dimmed, and the frame, text, symbol and circle are there.
    int dimmed = 0;
    for (int y = 0; y < 751; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t c = p.at(x, y);
            if (c != 0 && c != 8 && c != 10) ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(c);
            dimmed += c == 8;
        }
    // The loop above would also accept a picture with all the unchanged drawing left out, since
    // black is allowed. This count rules that out.
    EXPECT_GT(dimmed, 2000);
    EXPECT_EQ(p.at(400, 204), 8) << "the symbol's bottom row";

    // With the files swapped the line exists only in the old plate, so the same pixels must turn
    // from colour 10 to colour 12.
    const DiffRun swapped = diff(dir, "NEW.KDR OLD.KDR -o SWAPPED.png");
    EXPECT_EQ(swapped.status, 1) << swapped.errors;
    PalettePicture q;
    ASSERT_TRUE(test::readPalettePng(dir.file("SWAPPED.png"), q));
    EXPECT_EQ(pixelsOfColour(q, 12), line);
    EXPECT_TRUE(pixelsOfColour(q, 10).empty());

    // Only the records changed, not the picture: --page all writes nothing and says so.
    writeFile(dir.file("TWICE.KDR"), PlateBytes(1).withoutEnd() + old.substr(5, old.size() - 6) +
                                         old.substr(5, old.size() - 6) + "\xFF");
    // substr(5, size - 6) drops the 5-byte header and the end byte, leaving just the records.
    // TWICE.KDR holds them two times over: the second pass draws over the first without changing a
    // pixel, yet the added records still make the status 1.
    const DiffRun twice = diff(dir, "OLD.KDR TWICE.KDR -o TWICE.png --page all");
    EXPECT_EQ(twice.status, 1) << twice.errors;
    EXPECT_EQ(twice.errors, "plate-tool: the pictures of the two plates are the same: no picture written\n");
    EXPECT_FALSE(fs::exists(dir.path() / "TWICE-p1.png"));

    // A plate against itself: nothing but black and dimmed.
    const DiffRun same = diff(dir, "OLD.KDR OLD.KDR -o SAME.png");
    EXPECT_EQ(same.status, 0) << same.errors;
    PalettePicture s;
    ASSERT_TRUE(test::readPalettePng(dir.file("SAME.png"), s));
    for (uint8_t c : {10, 12, 14}) EXPECT_TRUE(pixelsOfColour(s, c).empty()) << int(c);
}

TEST(Diff, PageAllWritesOnePicturePerPageThatDiffers) {
    TemporaryDirectory dir;
    writeFile(dir.file("OLD.KDR"), test::pagedPlate(0));
    // Page 3's text gets other characters.
    PlateBytes revised(0);
    // Rebuilds the old plate text by text, with x 10 on page 0 and x 4 on the others. Position and
    // colour must match what pagedPlate gives, or more than the one change expected below would be
    // reported.
    for (const auto& t : test::kPageTexts)
        revised.text(t.page == 0 ? 10 : 4, t.y, t.page, t.colour, t.page == 3 ? "PAGE 3" : t.text);
    writeFile(dir.file("NEW.KDR"), revised.withEnd());

    const DiffRun run = diff(dir, "OLD.KDR NEW.KDR -o out/DIFF.png --page all");
    // No folder "out" yet: no picture can be written, and the diff stops before it begins.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "plate-tool: cannot write 'out/DIFF.png': no such folder\n");
    // Not even the report is printed: the output name is checked before the comparison starts.
    EXPECT_EQ(run.out, "");

    const DiffRun paged = diff(dir, "OLD.KDR NEW.KDR -o DIFF.png --page all");
    EXPECT_EQ(paged.status, 1) << paged.errors;
    EXPECT_EQ(linesStartingWith(paged.out, '~'),
              std::vector<std::string>{"~     40  text x 4 y 556 page 3 colour 4 \"PAGE THREE\" -> \"PAGE 3\""});
    // The page number goes in before the ending, as in DIFF-p3.png. Pages without a difference get
    // no file, and neither does the plain name given to -o.
    for (int page = 1; page <= 5; ++page)
        EXPECT_EQ(fs::exists(dir.path() / ("DIFF-p" + std::to_string(page) + ".png")), page == 3) << page;
    EXPECT_FALSE(fs::exists(dir.path() / "DIFF.png"));
    PalettePicture p;
    ASSERT_TRUE(test::readPalettePng(dir.file("DIFF-p3.png"), p));
    // "PAGE " is the same; "THREE" is gone where "3" does not cover it.
    const auto red = pixelsOfColour(p, 12);
    // Without this the loop below would pass on a picture with no red at all.
    EXPECT_FALSE(red.empty());
    for (const auto& [x, y] : red) {
        // The text starts at x 4 and its characters are 6 pixels wide, so the five of "PAGE " end
        // before x 34, where the first differing letter begins. The rows allowed are 556 to 562.
        EXPECT_GE(x, 4 + 5 * 6);
        EXPECT_GE(y, 556);
        EXPECT_LT(y, 563);
    }
    EXPECT_TRUE(pixelsOfColour(p, 14).empty());
}

// ---------------------------------------------------------------------------------------------
// The sample plates.

TEST(Diff, SamplesAgainstThemselvesAndARevisedFrequency) {
    TemporaryDirectory dir;
    int revised = 0;
    for (const char* name : {"BRWSID.KDR", "BRWAPT.KDR", "BRWILS27.KDR"}) {
        SCOPED_TRACE(name);
        // The tool runs after a cd into the scratch folder, so this path must also resolve from
        // there.
        const std::string sample = (fs::path(QUORVAN_SAMPLES_DIR) / name).string();
        const DiffRun same = diff(dir, quoted(sample) + " " + quoted(sample));
        EXPECT_EQ(same.status, 0) << same.errors;
        for (char c : {'-', '+', '~'}) EXPECT_TRUE(linesStartingWith(same.out, c).empty()) << same.out;

        // The first frequency on the plate (three digits, a point, two digits) one step up.
        std::string bytes = readFile(sample);
        std::smatch m;
        // Searches the raw bytes of the plate for 100.00 to 139.95 with a last digit of 0 or 5.
        // The match refers into bytes, so its text is copied out before bytes is edited.
        ASSERT_TRUE(std::regex_search(bytes, m, std::regex("1[0-3][0-9]\\.[0-9][05]")));
        const std::string from = m.str();
        std::string to = from;
        // Index 5 is the last of the six characters: 111.90 becomes 111.95. The length stays the
        // same, so no byte after the frequency moves.
        to[5] = to[5] == '0' ? '5' : '0';
        bytes.replace(static_cast<size_t>(m.position()), from.size(), to);
        writeFile(dir.file("REVISED.KDR"), bytes);

        const DiffRun run = diff(dir, quoted(sample) + " REVISED.KDR");
        EXPECT_EQ(run.status, 1) << run.errors;
        const auto changes = linesStartingWith(run.out, '~');
        // Has to stop the test on failure, since changes[0] is read next.
        ASSERT_EQ(changes.size(), 1u) << run.out;
        // Finds the closing quote of the old text, the arrow and the opening quote of the new one,
        // which splits the line into its two sides.
        const size_t arrow = changes[0].find("\" -> \"");
        ASSERT_NE(arrow, std::string::npos) << changes[0];
        // The old frequency must stand left of the arrow. If it is missing, find gives npos, the
        // largest size_t, and the check fails too.
        EXPECT_LT(changes[0].find(from), arrow) << changes[0];
        EXPECT_NE(changes[0].find(to, arrow), std::string::npos) << changes[0];
        // An edited text has to be reported as one change, not as a removal paired with an
        // addition.
        EXPECT_TRUE(linesStartingWith(run.out, '-').empty()) << run.out;
        EXPECT_TRUE(linesStartingWith(run.out, '+').empty()) << run.out;
        ++revised;
    }
    EXPECT_EQ(revised, 3);
}

} // namespace
} // namespace quorvan
