// The viewer program from start to end on the scripted back end: its file select, what it
// shows of a plate, its page and scroll keys, and what it carries from plate to plate.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/given_plate.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/key_script.h"
#include "support/plate_bytes.h"
#include "support/test_state.h"
#include "viewer/viewer_loop.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::expectSymbolCell;
using test::expectTextCells;
using test::PixelAt;
using test::inkOf;
using test::kPageTexts;
using test::pagedPlate;
using test::PlateBytes;
using test::TemporaryDirectory;

// The scripted back end, keeping a picture of video memory each time the program waits for a
// key; `beforeKey` runs with the number of the key about to be handed over.
class RecordingMachine : public HeadlessMachine {
public:
    // This constructor is used by run(), with a directory on disk and a parsed key script.
    RecordingMachine(const std::string& dir, std::vector<ScriptEvent> script) : HeadlessMachine(dir, std::move(script)) {}
    // Takes a file system prepared beforehand, for a test that must admit a host file before the
    // machine owns the files.
    RecordingMachine(std::unique_ptr<DosFiles> files, std::vector<ScriptEvent> script)
        : HeadlessMachine(std::move(files), std::move(script)) {}

    // The picture is saved before the key is asked for, so waits[i] is what the screen held while
    // key i was awaited. The base class throws ScriptEnded once the script is used up. By then the
    // last picture is already stored, so a script of n keys that does not end the program leaves n
    // + 1 waits.
    KeyPress readKey() override {
        // A full copy, since the program goes on drawing in the same video memory. Holding it by
        // pointer keeps its address fixed while the vector grows, which the PixelAt functions rely
        // on.
        waits.push_back(std::make_unique<VideoMemory>(video));
        shownPlates.push_back(shownPlate());
        // The size was raised just above, so size - 1 is the number of the awaited key, from 0.
        // The hook runs after the picture is taken and before the key is handed over, so a test
        // can change the directory between the listing of a file and its opening.
        if (beforeKey) beforeKey(static_cast<int>(waits.size()) - 1);
        return HeadlessMachine::readKey();
    }

    // Grows in step with shownPlates: one entry in both for each call of readKey, under the same
    // index.
    std::vector<std::unique_ptr<VideoMemory>> waits;
    std::vector<std::string> shownPlates; // the plate the machine was told of, at each wait
    std::function<void(int)> beforeKey;
};

// What is left of one viewer run: the machine with its saved pictures and the program state. The
// machine is declared first so that the state, which is built on it, is destroyed before it.
// Moving a ViewerRun moves only the pointers, so pictures already handed out as PixelAt stay
// valid.
struct ViewerRun {
    std::unique_ptr<RecordingMachine> machine;
    std::unique_ptr<State> state;
    bool endedByItself = false; // false: it was waiting for a key when the script ran out

    size_t waitCount() const { return machine->waits.size(); }
    // Each wait but an unanswered last one took one key. "Enter" on a good plate gives two waits,
    // the file select and the plate, and so one key read.
    int keysRead() const { return static_cast<int>(waitCount()) - (endedByItself ? 0 : 1); }
    // An index past the last wait throws out_of_range from vector::at instead of reading beyond
    // the vector, and so does last() when there was no wait, because its index wraps to a huge
    // value.
    const VideoMemory& wait(size_t i) const { return *machine->waits.at(i); }
    // The picture while the program waits for key i (counting from 0).
    PixelAt at(size_t i) const {
        // The returned function keeps only this pointer, so the ViewerRun must outlive any PixelAt
        // taken from it.
        const VideoMemory* v = machine->waits.at(i).get();
        return [v](int x, int y) { return loadPixel(*v, static_cast<uint32_t>(x), static_cast<uint32_t>(y)); };
    }
    // The picture of the last wait: the program's picture when the script ran out.
    PixelAt last() const { return at(waitCount() - 1); }
};

// GoogleTest builds a new fixture object for each test, so a test starts with an empty directory.
// Within one test the directory is shared by its runs until freshDirectory() replaces it.
class Viewer : public ::testing::Test {
protected:
    void put(const std::string& name, const std::string& bytes) { test::writeFile(dir->file(name), bytes); }
    // Cases of one test that need a directory of their own.
    void freshDirectory() { dir = std::make_unique<TemporaryDirectory>(); }

    // Runs the viewer on the current directory until it returns or the script runs out. A test
    // tells the two apart by endedByItself. The result holds the picture of every wait, so the
    // checks are made afterwards instead of during the run.
    ViewerRun run(const std::string& keys, uint8_t startMode = kTextMode, std::function<void(int)> beforeKey = {},
                  const uint8_t* helpText = viewerHelpText) {
        const ScriptParse parsed = parseKeyScript(keys);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a ViewerRun.
        EXPECT_EQ(parsed.error, "");
        ViewerRun r;
        r.machine = std::make_unique<RecordingMachine>(dir->path().string(), parsed.events);
        r.machine->beforeKey = std::move(beforeKey);
        // The start mode has to be in force before viewerEntry runs, since the tests expect that
        // mode to be set again at the end.
        if (r.machine->videoMode() != startMode) r.machine->setVideoMode(startMode);
        r.state = std::make_unique<State>(*r.machine, Program::Viewer);
        // Running out of keys is the usual end of a test run and is no failure. Any other
        // exception passes through and fails the test.
        try {
            viewerEntry(*r.state, nullptr, nullptr, helpText);
            r.endedByItself = true;
        } catch (const ScriptEnded&) {
        }
        return r;
    }

    std::unique_ptr<TemporaryDirectory> dir = std::make_unique<TemporaryDirectory>();
};

// A small plate of each kind: one line of colour 2 across the middle.
std::string simplePlate(uint16_t kind) { return PlateBytes(kind).line(100, 300, 200, 300, 2).withEnd(); }

// The red box's inside shows exactly `text` at (275, 212) in `colour`.
void expectRedBox(const PixelAt& at, const std::string& text, uint8_t colour) {
    // Wrong pixels are counted and reported once, so a missing box gives one message and not
    // thousands.
    int wrong = 0;
    for (int y = 200; y <= 230; ++y)
        for (int x = 256; x <= 367; ++x) {
            // Character cells are 6 pixels wide with 7 rows of glyph: x = 281 gives cell 1, column
            // 0. Left of 275 the division rounds towards zero, so x = 272 would give cell 0 with
            // column -3. The test x >= 275 below must therefore come before the glyph is looked
            // up.
            const int cell = (x - 275) / 6, column = (x - 275) % 6, row = y - 212;
            const bool inText = x >= 275 && cell < static_cast<int>(text.size()) && row >= 0 && row < 7;
            const uint8_t want =
                inText && test::glyphInk(static_cast<uint8_t>(text[cell]), row, column) ? colour : 0;
            // Pixels outside the text have to be 0, so the rest of a longer name shown earlier in
            // the box counts as wrong too.
            if (at(x, y) != want) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "pixels of the red box that do not show '" << text << "' in colour " << int(colour);
}

// The dialog box of the file select stands on the screen.
bool showsFileSelect(const PixelAt& at) {
    // Samples five points instead of comparing the whole dialog. The two in colour 12 lie one
    // pixel outside opposite corners of the area expectRedBox checks, x 256 to 367 and y 200 to
    // 230, so the two checks together cover the box and its contents.
    return at(160, 80) == 7 && at(475, 265) == 7 && at(160, 125) == 7 && at(255, 199) == 12 && at(368, 231) == 12;
}

// Compares raw DAC values, which run from 0 to 63 on VGA and not to 255.
bool dacIs(const VideoMemory& v, int reg, uint8_t r, uint8_t g, uint8_t b) {
    return v.dac[reg].red == r && v.dac[reg].green == g && v.dac[reg].blue == b;
}

// ---------------------------------------------------------------------------------------------
// Ending: ESC at the file select, no plate files, a file without the magic.

TEST_F(Viewer, EscAtTheFirstFileSelectEndsInTheStartMode) {
    put("A.KDR", simplePlate(0));
    const struct {
        const char* rule;
        uint8_t mode;
    } cases[] = {
        {"started in 80-column colour text mode 3", 0x03},
        {"started in 80-column monochrome text mode 7", 0x07},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const ViewerRun r = run("Esc", c.mode);
        EXPECT_TRUE(r.endedByItself);
        EXPECT_EQ(r.keysRead(), 1);
        EXPECT_EQ(r.machine->videoMode(), c.mode) << "the start mode is set again at the end";
        // Stops the case here if the count is off, since the lines below index the saved waits.
        ASSERT_EQ(r.waitCount(), 1u);
        // Read from the saved picture, because the machine itself is back in the start mode by
        // now.
        EXPECT_EQ(r.wait(0).mode, kGraphicsMode) << "the file select runs in the 640 x 480 mode";
        EXPECT_TRUE(showsFileSelect(r.at(0)));
        expectRedBox(r.at(0), "A.KDR", 14);
        // The file select runs in the mode's default palette: colour 1 is (0, 0, 42).
        EXPECT_TRUE(dacIs(r.wait(0), 1, 0, 0, 42));
    }
}

TEST_F(Viewer, NoPlateFilesShowsTheMessageAndAnyKeyEnds) {
    // A valid plate under another extension: the list goes by the file name and not by the
    // contents.
    put("PLATE.TXT", simplePlate(0));
    fs::create_directory(dir->path() / "DIR.KDR"); // not a normal file: not listed
    const struct {
        const char* rule;
        const char* key;
    } cases[] = {
        {"ESC ends", "Esc"}, {"ENTER ends", "Enter"}, {"space ends", "Space"},
        {"a letter ends", "q"}, {"an arrow ends", "Up"}, {"a function key ends", "F1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // The extra Esc is there to be left over. If the viewer went on after the first key it
        // would take this one as well, and keysRead() would be 2.
        const ViewerRun r = run(std::string(c.key) + " Esc");
        EXPECT_TRUE(r.endedByItself);
        EXPECT_EQ(r.keysRead(), 1) << "the key after the message is the last one read";
        EXPECT_EQ(r.machine->videoMode(), kTextMode);
        ASSERT_GE(r.waitCount(), 1u);
        EXPECT_TRUE(showsFileSelect(r.at(0)));
        expectRedBox(r.at(0), "NO KDR FILES", 10);
    }
}

// A file that opens but does not begin with the magic ends the viewer. One that cannot be opened
// takes it back to the file select, as AFileThatCannotBeOpenedReturnsToTheFileSelect checks.
TEST_F(Viewer, EnterOnAFileWithoutTheMagicEndsAtOnce) {
    const struct {
        const char* rule;
        // The lengths are passed explicitly in the rows below because the bytes contain zeros, at
        // which a plain string literal would be cut off.
        std::string bytes;
    } files[] = {
        {"other magic", std::string("XYZ\0\0\xFF", 6)},
        {"magic in lower case", std::string("kdr\0\0\xFF", 6)},
        {"4 bytes: shorter than the header", std::string("KDR\0", 4)},
        {"an empty file", std::string()},
        {"a picture file", std::string("\x89PNG\r\n\x1A\n", 8)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.rule);
        {
            SCOPED_TRACE("as the first choice");
            freshDirectory();
            put("BAD.KDR", f.bytes);
            // Two spare Esc keys, enough to leave a plate and then the file select, so a viewer
            // that wrongly went on would also end by itself. Only the count of keys read shows the
            // difference.
            const ViewerRun r = run("Enter Esc Esc");
            EXPECT_TRUE(r.endedByItself);
            EXPECT_EQ(r.keysRead(), 1) << "nothing is read after the ENTER";
            EXPECT_EQ(r.machine->videoMode(), kTextMode);
        }
        {
            SCOPED_TRACE("after a plate was shown");
            freshDirectory();
            put("A.KDR", simplePlate(1));
            put("B.KDR", f.bytes);
            // Enter shows A, Esc returns to the file select, Space moves to BAD's place, B, and
            // the second Enter opens it. That is four keys, with two Esc left over.
            const ViewerRun r = run("Enter Esc Space Enter Esc Esc");
            EXPECT_TRUE(r.endedByItself);
            EXPECT_EQ(r.keysRead(), 4);
            EXPECT_EQ(r.machine->videoMode(), kTextMode);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The file select.

TEST_F(Viewer, AnyKeyButEscAndEnterShowsTheNextNameAndTheFourthTheFirstAgain) {
    put("ALPHA.KDR", simplePlate(0));
    put("BRAVO.KDR", simplePlate(1));
    put("CHARLIE.KDR", simplePlate(2));
    const struct {
        const char* rule;
        const char* key;
    } keys[] = {
        {"the space bar", "Space"}, {"a letter", "x"}, {"a digit", "7"},
        {"an arrow key", "Right"},  {"a function key", "F3"}, {"PgDn", "PgDn"},
    };
    // names[i] is what the box holds after i keys: with three files the third key wraps to the
    // first name and the fourth goes on to the second.
    const char* names[] = {"ALPHA.KDR", "BRAVO.KDR", "CHARLIE.KDR", "ALPHA.KDR", "BRAVO.KDR"};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.rule);
        std::string script;
        for (int i = 0; i < 4; ++i) script += std::string(k.key) + " ";
        const ViewerRun r = run(script);
        // None of these keys leaves the file select, so the run ends only because the script does.
        EXPECT_FALSE(r.endedByItself);
        ASSERT_EQ(r.waitCount(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE("after " + std::to_string(i) + " keys");
            EXPECT_TRUE(showsFileSelect(r.at(i)));
            expectRedBox(r.at(i), names[i], 14);
        }
    }
}

// The help lines of the file select: five lines of 48 characters from (170, 140), nine rows
// apart, in colour 10.
void expectHelpLines(const PixelAt& at, const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("help line " + std::to_string(i + 1));
        // Guards the expected texts themselves: their blanks at both ends are part of the 48
        // characters. A failed ASSERT here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(lines[i].size(), 48u);
        expectTextCells(at, 170, 140 + 9 * static_cast<int>(i), lines[i], 10);
    }
}

TEST_F(Viewer, TheFileSelectsHelpSaysWhereEscGoes) {
    put("ALPHA.KDR", simplePlate(0));
    const std::vector<std::string> first = {
        "   Press the SPACEBAR to view the names of all  ",
        " available image files in the red box. Press the",
        " ENTER key to display the image file whose name ",
    };
    const struct {
        const char* rule;
        const uint8_t* helpText;
        const char *fourth, *fifth;
    } cases[] = {
        {"the viewer: back to DOS", viewerHelpText, " is in the box. To exit the display module and  ",
         " return to DOS or to clear an error press ESC.  "},
        {"a published chart set's viewer: back to its pages", chartSetHelpText,
         " is in the box. To go back to the pages of the  ", " chart set or to clear an error press ESC.      "},
    };
    // Both runs are kept so that their pictures can be compared after the loop.
    std::vector<ViewerRun> runs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        runs.push_back(run("Esc", kTextMode, {}, c.helpText));
        // This reference holds only until the next push_back, which may move the vector's
        // elements.
        const ViewerRun& r = runs.back();
        EXPECT_TRUE(r.endedByItself) << "Esc at the file select ends either";
        ASSERT_EQ(r.waitCount(), 1u);
        std::vector<std::string> lines = first;
        lines.push_back(c.fourth);
        lines.push_back(c.fifth);
        expectHelpLines(r.at(0), lines);
    }
    // Everything else of the two is the same.
    int differ = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (y < 140 + 27 || y >= 140 + 45) differ += runs[0].at(0)(x, y) != runs[1].at(0)(x, y);
    EXPECT_EQ(differ, 0);
}

// ---------------------------------------------------------------------------------------------
// What a plate shows.

struct FrameLine {
    // Both ends belong to the line, and x1 <= x2 and y1 <= y2 must hold. With swapped ends the
    // loops of expectFrameLine would visit no pixel and the check would pass unseen.
    int x1, y1, x2, y2;
};

void expectFrameLine(const PixelAt& at, const FrameLine& l, uint8_t colour) {
    int wrong = 0;
    for (int y = l.y1; y <= l.y2; ++y)
        for (int x = l.x1; x <= l.x2; ++x) wrong += at(x, y) != colour;
    EXPECT_EQ(wrong, 0) << "pixels of the line (" << l.x1 << ", " << l.y1 << ") to (" << l.x2 << ", " << l.y2
                        << ") not in colour " << int(colour);
}

// Coordinates are rows of video memory and not of the screen, so the frame can be checked down to
// row 750 although only 480 rows show at a time.
TEST_F(Viewer, APlateShowsTheFrameLinesOfItsKindOnlyAndItsRecords) {
    const std::vector<FrameLine> sidStar = {
        {0, 19, 639, 19}, {0, 545, 639, 545}, {0, 19, 0, 750}, {639, 19, 639, 750}, {0, 750, 639, 750}};
    const std::vector<FrameLine> airport = {{0, 19, 639, 19}, {0, 19, 0, 750}, {639, 19, 639, 750}, {0, 750, 639, 750}};
    const std::vector<FrameLine> approach = {{0, 19, 639, 19},   {0, 466, 639, 466},  {0, 19, 0, 750},
                                             {639, 19, 639, 750}, {0, 750, 639, 750}, {430, 466, 430, 750},
                                             {0, 608, 430, 608}};
    // A point of each frame line that no other frame line crosses.
    const struct {
        // Lets a test check absence as well as presence. For the airport plate the point (320,
        // 545) must be 0, because only the SID/STAR frame has a line there.
        FrameLine line;
        int x, y;
    } points[] = {
        {{0, 19, 639, 19}, 320, 19},   {{0, 545, 639, 545}, 320, 545}, {{0, 19, 0, 750}, 0, 400},
        {{639, 19, 639, 750}, 639, 400}, {{0, 750, 639, 750}, 320, 750}, {{0, 466, 639, 466}, 200, 466},
        {{430, 466, 430, 750}, 430, 700}, {{0, 608, 430, 608}, 200, 608},
    };
    const struct {
        const char* rule;
        std::string bytes;
        std::vector<FrameLine> frame;
    } cases[] = {
        {"kind 0: the SID/STAR frame", simplePlate(0), sidStar},
        {"kind 1: the airport frame", simplePlate(1), airport},
        {"kind 2: the approach frame", simplePlate(2), approach},
        {"kind 3: no frame, the records all the same", simplePlate(3), {}},
        {"kind 0x0100: no frame", simplePlate(0x100), {}},
        {"5 bytes, no end byte: the SID/STAR frame alone", std::string("KDR\0\0", 5), sidStar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        freshDirectory();
        put("P.KDR", c.bytes);
        const ViewerRun r = run("Enter");
        EXPECT_FALSE(r.endedByItself) << "the display waits for a key";
        ASSERT_EQ(r.waitCount(), 2u);
        const PixelAt at = r.at(1);
        for (const auto& l : c.frame) expectFrameLine(at, l, 1);
        for (const auto& p : points) {
            bool inFrame = false;
            // A line belongs to the case's frame if all four coordinates agree with one in its
            // list.
            for (const auto& l : c.frame)
                inFrame |= l.x1 == p.line.x1 && l.y1 == p.line.y1 && l.x2 == p.line.x2 && l.y2 == p.line.y2;
            EXPECT_EQ(at(p.x, p.y), inFrame ? 1 : 0) << "frame point (" << p.x << ", " << p.y << ")";
        }
        // No plate tag and no status items: the header strip stays empty.
        EXPECT_EQ(test::inkedPixels(at, 0, 0, 639, 18), 0);
        // The 5-byte file is the header alone and has no record to look for. The other cases carry
        // the line of simplePlate.
        if (c.bytes.size() > 6) {
            expectFrameLine(at, {100, 300, 200, 300}, 2);
            // The line runs from x = 100 to 200 with both ends drawn, which makes 101 pixels. The
            // area leaves out columns 0 and 639 and rows 19 and 466, so no frame line is counted.
            EXPECT_EQ(test::inkedPixels(at, 1, 20, 638, 465), 101) << "the line and nothing else above row 466";
        } else {
            EXPECT_EQ(test::inkedPixels(at, 1, 20, 638, 465), 0);
        }
        // The plate palette is in force: colour 1 is (0, 0, 38), colour 14 is (48, 48, 8).
        EXPECT_TRUE(dacIs(r.wait(1), 1, 0, 0, 38));
        // In this mode's default mapping colours 8 to 15 use DAC registers 0x38 to 0x3F, so colour
        // 14 is register 0x3E, while colour 1 is register 1.
        EXPECT_TRUE(dacIs(r.wait(1), 0x3E, 48, 48, 8));
        EXPECT_EQ(r.wait(1).displayStart, 0) << "the plate shows from row 0";
    }
}

TEST_F(Viewer, SymbolsThreeAndFourHaveTheViewersPictures) {
    put("S.KDR", PlateBytes(1).symbol(200, 200, 3, 4).symbol(260, 200, 4, 4).symbol(320, 200, 2, 6).withEnd());
    const ViewerRun r = run("Enter");
    ASSERT_EQ(r.waitCount(), 2u);
    expectSymbolCell(r.at(1), 200, 200, test::kViewerSymbol3, 4);
    expectSymbolCell(r.at(1), 260, 200, test::kViewerSymbol4, 4);
    // Symbol 2, the same in both programs: 0000 7FFE 381C 1E78 0E70 0660 03C0 0180 0000.
    expectSymbolCell(r.at(1), 320, 200, {0x0000, 0x7FFE, 0x381C, 0x1E78, 0x0E70, 0x0660, 0x03C0, 0x0180, 0x0000}, 6);
}

TEST_F(Viewer, UserSymbolsShowOnlyWhereUserShpIsPresent) {
    const test::SymbolRows userPicture = {0xFFFF, 0x8001, 0x8181, 0x8241, 0x8421, 0x8241, 0x8181, 0x8001, 0xFFFF};
    // The file is the magic, a byte 1 and nine rows of 16 bits with the high byte first: 4 + 18 =
    // 22 bytes.
    std::string userShp = "KDR";
    userShp += '\x01';
    for (uint16_t row : userPicture) {
        userShp += static_cast<char>(row >> 8);
        userShp += static_cast<char>(row & 0xFF);
    }
    // The indexes sit on the edges of the user range 24 to 48: its first, second and last, then 49
    // and 1000 beyond it. Built-in symbol 7 comes last to show that replay goes on after records
    // that draw nothing.
    const std::string plate =
        PlateBytes(1).symbol(100, 100, 24, 2).symbol(200, 100, 25, 2).symbol(300, 100, 48, 2)
            .symbol(400, 100, 49, 2).symbol(500, 100, 1000, 2).symbol(100, 200, 7, 3).withEnd();
    const test::SymbolRows blank{};
    const test::SymbolRows diamond = {0x0000, 0x0000, 0x0180, 0x03C0, 0x07E0, 0x07E0, 0x03C0, 0x0180, 0x0000};
    const struct {
        const char* rule;
        bool withUserShp;
    } cases[] = {{"user.shp with one symbol in the directory", true}, {"no user.shp", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // Without a new directory the user.shp of the first case would still be there in the
        // second.
        freshDirectory();
        put("U.KDR", plate);
        if (c.withUserShp) put("user.shp", userShp);
        const ViewerRun r = run("Enter");
        ASSERT_EQ(r.waitCount(), 2u);
        const PixelAt at = r.at(1);
        {
            SCOPED_TRACE("index 24: the first user symbol");
            expectSymbolCell(at, 100, 100, c.withUserShp ? userPicture : blank, 2);
        }
        {
            SCOPED_TRACE("index 25: a user index not loaded draws nothing");
            expectSymbolCell(at, 200, 100, blank, 2);
        }
        {
            SCOPED_TRACE("index 48: the last user slot, not loaded");
            expectSymbolCell(at, 300, 100, blank, 2);
        }
        {
            SCOPED_TRACE("index 49 and beyond draw nothing");
            expectSymbolCell(at, 400, 100, blank, 2);
            expectSymbolCell(at, 500, 100, blank, 2);
        }
        {
            SCOPED_TRACE("a built-in symbol after them still draws");
            expectSymbolCell(at, 100, 200, diamond, 3);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Text pages of a SID/STAR plate.


// The page area shows the page-tagged text of `page` and nothing else; page 0's text stands.
void expectPageShown(const PixelAt& at, uint16_t page) {
    // Sums the ink that the page's own texts should leave. Page 0's texts are not added, so they
    // have to lie outside rows 546 to 749.
    int pageInk = 0;
    for (const auto& t : kPageTexts) {
        if (t.page != 0 && t.page != page) continue;
        expectTextCells(at, t.page == 0 ? 10 : 4, t.y, t.text, t.colour);
        if (t.page != 0) pageInk += inkOf(t.text);
    }
    // Comparing the total catches what the cell checks cannot: text of another page left standing
    // anywhere in the area adds ink and breaks the equality.
    EXPECT_EQ(test::inkedPixels(at, 1, 546, 638, 749), pageInk) << "the page area holds page " << page << "'s text only";
    // The side borders of the page area, colour 1.
    expectFrameLine(at, {0, 546, 0, 750}, 1);
    expectFrameLine(at, {639, 546, 639, 750}, 1);
}

// PgUp counts up and PgDn down through pages 1 to 5, wrapping at both ends: from 1, PgDn gives 5
// and a second PgDn gives 4. Pages without text are counted too.
TEST_F(Viewer, SidStarPagesTurnWithPgUpAndPgDn) {
    put("SID.KDR", pagedPlate(0));
    const struct {
        const char* rule;
        const char* keys;
        uint16_t page;
    } cases[] = {
        {"after ENTER pages 0 and 1 show", "Enter", 1},
        {"PgUp once: page 2, which has no text", "Enter PgUp", 2},
        {"PgUp twice shows page 3", "Enter PgUp PgUp", 3},
        {"PgDn from page 1 shows page 5", "Enter PgDn", 5},
        {"PgUp from page 5 shows page 1", "Enter PgDn PgUp", 1},
        {"PgUp five times comes back to page 1", "Enter PgUp PgUp PgUp PgUp PgUp", 1},
        {"PgDn twice from page 1 shows page 4", "Enter PgDn PgDn", 4},
        {"scroll keys keep the page", "Enter PgUp PgUp Down End Home Up", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const ViewerRun r = run(c.keys);
        EXPECT_FALSE(r.endedByItself);
        expectPageShown(r.last(), c.page);
        EXPECT_EQ(r.state->shared.currentPage, c.page);
    }
}

TEST_F(Viewer, PgUpAndPgDnDoNothingOnAirportAndApproachPlates) {
    const struct {
        const char* rule;
        uint16_t kind;
    } cases[] = {{"airport plate", 1}, {"approach plate", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        freshDirectory();
        // Drawing in the rows of a SID/STAR page area, and page-tagged text that page 1 hides.
        put("P.KDR", PlateBytes(c.kind).line(20, 600, 400, 600, 2).text(4, 547, 2, 3, "PAGE TWO")
                         .text(4, 700, 0, 4, "ALWAYS").withEnd());
        const ViewerRun r = run("Enter PgUp PgDn PgDn PgUp PgUp");
        ASSERT_EQ(r.waitCount(), 7u);
        expectTextCells(r.at(1), 4, 700, "ALWAYS", 4);
        EXPECT_EQ(r.at(1)(100, 600), 2);
        // The area stops at column 429 to stay clear of the approach frame's upright line at x =
        // 430, and at row 560 to stay above the drawn line at row 600.
        EXPECT_EQ(test::inkedPixels(r.at(1), 1, 540, 429, 560), 0) << "page 2's text is not shown";
        for (size_t i = 2; i < 7; ++i) {
            SCOPED_TRACE("after page key " + std::to_string(i - 1));
            // Compares the whole of the pixel memory, so a change outside the visible rows would
            // show as well.
            EXPECT_TRUE(r.wait(i).pixels == r.wait(1).pixels) << "the picture did not change";
        }
        EXPECT_EQ(r.state->shared.currentPage, 1);
    }
}

TEST_F(Viewer, ADisplayLeftOnPageFourStartsTheNextPlateOnPageOne) {
    put("A.KDR", PlateBytes(0).text(4, 547, 1, 3, "A ONE").text(4, 547, 4, 3, "A FOUR").withEnd());
    // B's page 4 text has a row of its own, nine below B ONE, so that its absence can be checked
    // apart from the text that does show.
    put("B.KDR", PlateBytes(0).text(4, 547, 1, 5, "B ONE").text(4, 556, 4, 5, "B FOUR").withEnd());
    // 0 select A, 1 A page 1, 2..4 pages 2..4, 5 select (A), 6 select (B), 7 B shown.
    const ViewerRun r = run("Enter PgUp PgUp PgUp Esc Space Enter");
    ASSERT_EQ(r.waitCount(), 8u);
    // Makes sure that A really was left on page 4. Without that the check of B's page would prove
    // nothing.
    expectTextCells(r.at(4), 4, 547, "A FOUR", 3);
    EXPECT_TRUE(showsFileSelect(r.at(5)));
    expectRedBox(r.at(5), "A.KDR", 14);
    expectRedBox(r.at(6), "B.KDR", 14);
    expectTextCells(r.at(7), 4, 547, "B ONE", 5);
    EXPECT_EQ(test::inkedPixels(r.at(7), 1, 556, 638, 562), 0) << "page 4's text is not shown";
    EXPECT_EQ(r.state->shared.currentPage, 1);
}

// ---------------------------------------------------------------------------------------------
// Between plates: the file select's screen, the view state, the region bounds.

TEST_F(Viewer, TheFileSelectComesBackOnAClearedScreenInTheDefaultPalette) {
    put("A.KDR", simplePlate(0));
    const ViewerRun r = run("Enter Esc");
    ASSERT_EQ(r.waitCount(), 3u);
    EXPECT_TRUE(showsFileSelect(r.at(2)));
    // Both this point, on the plate's line, and (0, 400), on the left border, lie outside the
    // dialog box, so only a cleared screen makes them 0.
    EXPECT_EQ(r.at(2)(150, 300), 0) << "the plate's line is gone";
    EXPECT_EQ(r.at(2)(0, 400), 0) << "the frame is gone";
    EXPECT_TRUE(dacIs(r.wait(2), 1, 0, 0, 42));
    EXPECT_EQ(r.wait(2).displayStart, 0);
}

TEST_F(Viewer, TheViewStateRunsOnFromPlateToPlate) {
    put("A.KDR", simplePlate(1));
    put("B.KDR", simplePlate(1));
    // Two steps down on A: display start 80 + 2 x 25 x 80 = 4080. B shows from row 0 all the
    // same, and its first step down goes on from 4080 to 6080.
    const ViewerRun r = run("Enter Down Down Esc Space Enter Down");
    ASSERT_EQ(r.waitCount(), 8u);
    EXPECT_EQ(r.wait(3).displayStart, 4080);
    EXPECT_EQ(r.wait(6).displayStart, 0) << "B is shown from row 0";
    EXPECT_EQ(r.wait(7).displayStart, 6080);
}

TEST_F(Viewer, AFillIsBoundedByTheRegionOfAnEllipseOfItsOwnPlateOnly) {
    // The ellipse itself is tiny and far from the points checked. What matters is its clip region,
    // columns 1 to 638 and rows 20 to 400.
    const std::string ellipsePlate = PlateBytes(1).ellipse(50, 50, 5, 5, 638, 400, 1, 20, 3).withEnd();
    const std::string fillPlate = PlateBytes(1).fill(300, 300, 2).withEnd();
    const std::string ellipseAndFillPlate =
        PlateBytes(1).ellipse(50, 50, 5, 5, 638, 400, 1, 20, 3).fill(300, 300, 2).withEnd();
    const struct {
        const char* rule;
        // These references may bind to the temporaries of simplePlate below: brace initialisation
        // of an aggregate keeps them alive as long as the array.
        const std::string& first;
        const std::string& second;
        int lastFilledRow;
    } cases[] = {
        {"without an ellipse the bounds are 20 to 544", simplePlate(1), fillPlate, 544},
        {"an ellipse clipped to rows 20 to 400 on the plate shown before does not bound it", ellipsePlate, fillPlate,
         544},
        {"one earlier on the same plate does", simplePlate(1), ellipseAndFillPlate, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        freshDirectory();
        put("A.KDR", c.first);
        put("B.KDR", c.second);
        const ViewerRun r = run("Enter Esc Space Enter");
        ASSERT_EQ(r.waitCount(), 5u);
        const PixelAt at = r.at(4);
        EXPECT_EQ(at(300, 20), 2);
        EXPECT_EQ(at(300, c.lastFilledRow), 2);
        // The plates are of kind 1, whose frame has no line at row 545, so the row below a fill
        // that ends at 544 is 0.
        EXPECT_EQ(at(300, c.lastFilledRow + 1), 0);
        // Columns 1 and 638 are the last ones inside the side borders, so the fill reached the
        // full width.
        EXPECT_EQ(at(1, 300), 2);
        EXPECT_EQ(at(638, 300), 2);
    }
}

TEST_F(Viewer, ADottedLineStartsOnItsFirstPixelWhateverWasDrawnBefore) {
    // The phase flips at every pixel of every line, dotted or not: the dot on the plate shown
    // before flips it once, and each plate starts from the phase of a fresh viewer all the same.
    const std::string dotted = PlateBytes(1).line(100, 300, 109, 300, 2, 1).withEnd();
    put("A.KDR", PlateBytes(0).line(50, 50, 50, 50, 2).withEnd());
    put("B.KDR", dotted);
    const ViewerRun r = run("Enter Esc Space Enter");
    ASSERT_EQ(r.waitCount(), 5u);
    const PixelAt at = r.at(4);
    // The first pixel, x = 100, is drawn and then every other one, which puts the dots on the even
    // columns. A phase left over from A would put them on the odd ones.
    for (int x = 100; x <= 109; ++x) EXPECT_EQ(at(x, 300), x % 2 == 0 ? 2 : 0) << "x " << x;
}

TEST_F(Viewer, APlateShowsThePictureItShowsInAFreshViewerWhateverWasShownBefore) {
    // The fixed seed gives the same numbers in each run, so a failing round can be repeated. The
    // rounds share one generator, so a round's plates depend on the draws before it.
    std::mt19937 random(24);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        freshDirectory();
        put("A.KDR", test::randomPlate(random));
        put("B.KDR", test::randomPlate(random));
        const ViewerRun first = run("Space Enter");           // B alone
        const ViewerRun after = run("Enter Esc Space Enter"); // A, then B
        // Stops here on a wrong count, since the waits indexed below are the ones in which B is
        // shown: the third of the short run and the fifth of the long one.
        ASSERT_EQ(first.waitCount(), 3u);
        ASSERT_EQ(after.waitCount(), 5u);
        const auto& want = first.wait(2).pixels;
        const auto& got = after.wait(4).pixels;
        size_t differ = 0;
        for (size_t i = 0; i < want.size(); ++i) differ += want[i] != got[i];
        EXPECT_EQ(differ, 0u) << "pixels of B shown after A that differ from B shown first";
    }
}

TEST_F(Viewer, TheMachineIsToldWhichPlateIsShownAndWhenNoneIs) {
    put("A.KDR", simplePlate(1));
    // The lower-case name has to be found like the other and reported as it is spelled on disk.
    put("b.kdr", simplePlate(2));
    const ViewerRun r = run("Enter Down Esc Space Enter Esc");
    // Six keys make seven waits. The name goes back to empty as soon as a plate is left, even
    // while another name stands in the red box.
    EXPECT_EQ(r.machine->shownPlates,
              (std::vector<std::string>{"", "A.KDR", "A.KDR", "", "", "b.kdr", ""}))
        << "at the file select, showing A.KDR, scrolled, the file select, b.kdr in the box, showing b.kdr, the file "
           "select";
}

TEST_F(Viewer, AGivenPlateIsShownUnderItsOwnName) {
    const std::string path = dir->file("approach ils rwy 27 \xC3\xA9.kdr");
    put("approach ils rwy 27 \xC3\xA9.kdr", simplePlate(2));
    // Built by hand and not through run(), because the file must be admitted under kGivenPlateName
    // before the machine takes ownership of the files. An empty string from admitHostFile means
    // success.
    auto files = std::make_unique<DiskFiles>(dir->path().string());
    ASSERT_EQ(files->admitHostFile(kGivenPlateName, path), "");
    // With an empty script the first wait already throws ScriptEnded, so exactly one wait is
    // recorded.
    RecordingMachine machine(std::move(files), {});
    machine.setVideoMode(kTextMode);
    State state(machine, Program::Viewer);
    // The viewer opens the file under kGivenPlateName but reports the third argument. That the
    // only wait carries this name, and not the empty one of the file select, shows that a given
    // plate is displayed at once.
    EXPECT_THROW(viewerEntry(state, kGivenPlateName, "approach ils rwy 27 \xC3\xA9.kdr"), ScriptEnded);
    EXPECT_EQ(machine.shownPlates, std::vector<std::string>{"approach ils rwy 27 \xC3\xA9.kdr"});
}

// ---------------------------------------------------------------------------------------------
// Files the viewer must survive.

TEST_F(Viewer, ALongFileIsReadAndReplayedUpTo12006Bytes) {
    // An invisible line: both ends outside the picture.
    auto filler = [](PlateBytes& p, int n) {
        for (int i = 0; i < n; ++i) p.line(1000, 1000, 1000, 1000, 2);
    };
    // 1091 records of 11 bytes fill the 12,001 stream bytes of a 12,006-byte plate exactly.
    PlateBytes exact(1);
    filler(exact, 1090);
    exact.line(100, 300, 200, 300, 2);
    // The layouts below rest on this arithmetic: 5 bytes of header and 1091 x 11 = 12,001 bytes of
    // records.
    ASSERT_EQ(exact.size(), 12006u);
    // A symbol at stream 11,990..11,997, a line that runs past byte 12,006, then more.
    PlateBytes cut(1);
    filler(cut, 1090);
    // The 1090 fillers take 11,990 bytes and the symbol 8, so the first line starts at stream byte
    // 11,998 and would need bytes up to 12,008. Only the symbol is complete within 12,001.
    cut.symbol(300, 300, 17, 3).line(100, 300, 200, 300, 2).line(100, 400, 200, 400, 2);
    // Records wholly past byte 12,006.
    PlateBytes past(1);
    filler(past, 1090);
    // The first line is record 1091 and just fits. The second starts at stream byte 12,001,
    // counted from 0, the first one that is not read.
    past.line(100, 300, 200, 300, 2).line(100, 400, 200, 400, 2).symbol(300, 300, 17, 3);
    ASSERT_GT(past.size(), 12006u);
    const test::SymbolRows solidSquare = {0x0000, 0x0000, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x0000};
    const test::SymbolRows blank{};
    const struct {
        const char* rule;
        std::string bytes;
        bool line300, line400, square;
    } cases[] = {
        {"12,006 bytes without an end byte: the last record is drawn", exact.withoutEnd(), true, false, false},
        {"a record cut at byte 12,006 is not drawn, nor what follows", cut.withEnd(), false, false, true},
        {"records past byte 12,006 are not drawn", past.withEnd() + std::string(500, '\0'), true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        freshDirectory();
        put("LONG.KDR", c.bytes);
        const ViewerRun r = run("Enter");
        ASSERT_EQ(r.waitCount(), 2u);
        const PixelAt at = r.at(1);
        EXPECT_EQ(at(150, 300), c.line300 ? 2 : 0);
        EXPECT_EQ(at(150, 400), c.line400 ? 2 : 0);
        expectSymbolCell(at, 300, 300, c.square ? solidSquare : blank, 3);
        // Replaying a full buffer must not count as adding records to the plate.
        EXPECT_EQ(r.state->plate.appendIndex, 0);
    }
}

TEST_F(Viewer, AShorterFileAfterALongerOneShowsOnlyItsOwnRecords) {
    // A: three lines. B: one line and no end byte; the bytes after it in the buffer are A's.
    put("A.KDR", PlateBytes(1).line(10, 100, 300, 100, 2).line(10, 200, 300, 200, 3).line(10, 300, 300, 300, 4)
                     .withEnd());
    // B's one record has the length of A's first, so A's second record would follow it directly in
    // the buffer. A replay that did not stop at B's own length would draw the lines at rows 200
    // and 300.
    put("B.KDR", PlateBytes(1).line(10, 400, 300, 400, 5).withoutEnd());
    const ViewerRun r = run("Enter Esc Space Enter");
    ASSERT_EQ(r.waitCount(), 5u);
    const PixelAt a = r.at(1), b = r.at(4);
    EXPECT_EQ(a(150, 200), 3);
    EXPECT_EQ(b(150, 400), 5);
    EXPECT_EQ(b(150, 100), 0);
    EXPECT_EQ(b(150, 200), 0) << "A's second record, left in the buffer, is not replayed";
    EXPECT_EQ(b(150, 300), 0);
    // From x = 10 to 300 with both ends drawn is 291 pixels. The area lies just inside the airport
    // frame, which is therefore not counted.
    EXPECT_EQ(test::inkedPixels(b, 1, 20, 638, 749), 291) << "B's line and nothing else";
}

TEST_F(Viewer, AFileThatCannotBeOpenedReturnsToTheFileSelect) {
    // The file is listed, then gone (or turned into a directory) when ENTER is read.
    const auto remove = [this](const std::string& name) { fs::remove(dir->path() / name); };
    const auto toDirectory = [this](const std::string& name) {
        fs::remove(dir->path() / name);
        fs::create_directory(dir->path() / name);
    };
    const struct {
        const char* rule;
        const char* keys;
        // The number of the ENTER that opens B.KDR, counted from 0: key 1 in "Space Enter", key 3
        // in "Enter Esc Space Enter".
        int enterKey;
        std::function<void(const std::string&)> spoil;
    } cases[] = {
        {"removed, as the first choice", "Space Enter", 1, remove},
        {"removed, after a plate was shown", "Enter Esc Space Enter", 3, remove},
        {"a directory by then, as the first choice", "Space Enter", 1, toDirectory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        freshDirectory();
        put("A.KDR", simplePlate(1));
        put("B.KDR", PlateBytes(1).line(10, 400, 300, 400, 5).withEnd());
        const int enterKey = c.enterKey;
        const auto spoil = c.spoil;
        // The captures by reference are good because run() calls the hook only before it returns.
        // The hook acts while ENTER is awaited, when B.KDR has already been listed and chosen.
        const ViewerRun r = run(c.keys, kTextMode, [&](int key) {
            if (key == enterKey) spoil("B.KDR");
        });
        EXPECT_FALSE(r.endedByItself) << "the viewer goes on";
        // Keys 0 to enterKey are read, which is enterKey + 1 waits, and one more wait follows at
        // the file select that comes back.
        ASSERT_EQ(r.waitCount(), static_cast<size_t>(enterKey) + 2);
        const PixelAt at = r.last();
        EXPECT_TRUE(showsFileSelect(at));
        // The file select starts over from the first name instead of staying on the one that
        // failed.
        expectRedBox(at, "A.KDR", 14);
        EXPECT_EQ(at(150, 300), 0) << "no plate was replayed";
        EXPECT_EQ(at(0, 400), 0) << "no frame was drawn";
        EXPECT_EQ(r.last().operator()(150, 400), 0);
        // The three cases leave the same code, whether the file is gone or has become a directory.
        EXPECT_EQ(r.state->shared.fileError, 5);
    }
}

TEST_F(Viewer, NeverAppendsNorWrites) {
    // One record of each sort that the builder is used for here, so that replaying any of them
    // would show up if it also appended.
    const std::string plate = PlateBytes(0)
                                  .line(10, 100, 300, 100, 2)
                                  .ellipse(320, 300, 40, 40, 638, 544, 1, 20, 3)
                                  .fill(320, 300, 4)
                                  .symbol(100, 200, 5, 6)
                                  .text(10, 50, 0, 7, "ROUTE")
                                  .text(4, 547, 1, 8, "PAGE")
                                  .withEnd();
    put("A.KDR", plate);
    put("B.KDR", simplePlate(2));
    // Shows A with page and scroll keys, then B, then A again by two Space keys that wrap round
    // the two names. The last two Esc leave the plate and then the viewer.
    const ViewerRun r = run("Enter PgUp Down PgDn End Esc Space Enter Up Esc Space Space Enter Esc Esc");
    EXPECT_TRUE(r.endedByItself);
    EXPECT_EQ(r.state->plate.appendIndex, 0);
    EXPECT_EQ(r.state->plate.undoCount, 0);
    // Compares the contents and not just the presence of the file, so a rewrite in place would be
    // noticed.
    EXPECT_EQ(test::readFile(dir->file("A.KDR")), plate);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir->path())) {
        (void)e;
        ++entries;
    }
    // The two files put there by the test are the only entries expected; a backup or temporary
    // file left behind would raise the count.
    EXPECT_EQ(entries, 2) << "no file was made";
}

} // namespace
} // namespace quorvan
