// The editor's files: the save-name dialog, the file select, LOAD and DISPLAY with the files
// they refuse, a save that fails, and what a quit request, a new plate, a LOAD and a DISPLAY
// keep of drawing that was never saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "platform/headless/key_script.h"
#include "sessions/editor_run.h"
#include "support/plate_bytes.h"
#include "support/plate_tool_run.h"
#include "support/png_read.h"

namespace quorvan {
namespace {

using test::EditorRun;
using test::lineRecord;
using test::plateFile;

// A SID/STAR plate with one dot drawn at the crosshair, back in the main menu.
const std::string kDrawn = "F1 s e Esc";
// The keys s and e are pressed without moving the crosshair from (100, 100), so the line starts
// and ends on one pixel, in colour 1, the drawing colour of a SID/STAR plate.
const std::string kDot = lineRecord(100, 100, 100, 100, 1);

using Names = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// The save-name dialog

TEST(EditorSaveDialog, EightCharactersSaveWithoutEnterAndTheNinthKeyGoesToTheMenu) {
    // The eighth character has to end the dialog by itself. If the dialog still waited there, it
    // would swallow F10, the script would run out and run() would give false.
    EditorRun r;
    EXPECT_TRUE(r.run(kDrawn + " F6 \"ABCDEFGH\" F10")) << "F10 reached the main menu";
    EXPECT_EQ(r.entries(), Names{"ABCDEFGH.KDR"});
    EXPECT_EQ(r.read("ABCDEFGH.KDR"), plateFile(0, kDot));

    // The same keys without F10 stop the program at the point to look at: the script ends while
    // the editor still waits for a key, so run() gives false and the screen can be read.
    EditorRun waiting;
    EXPECT_FALSE(waiting.run(kDrawn + " F6 \"ABCDEFGH\""));
    EXPECT_TRUE(test::mainMenuShown(waiting.machine.video)) << "the menu waits, not the dialog";
    EXPECT_TRUE(waiting.exists("ABCDEFGH.KDR"));
}

TEST(EditorSaveDialog, TheTypedNameGetsTheExtensionAndIsCreatedInUpperCase) {
    struct Case {
        const char* rule;
        const char* typed;
        const char* file;
    };
    // Each name is what remains of the typed keys. In the first row with Backspace the name is ABC
    // and not AC, as the key removes nothing; in the row after it, of all keys before ENTER just
    // x, 0 and y count. An ENTER on an empty name leaves the dialog open, so A can still follow.
    const Case cases[] = {
        {"a, b, 1 and ENTER", "a b 1 Enter", "AB1.KDR"},
        {"backspace does nothing", "A B Backspace C Enter", "ABC.KDR"},
        {"keys outside the 64 codes do nothing", "x \"-._!\" Left F1 Space Tab 0 y Enter", "X0Y.KDR"},
        {"ENTER before any character does nothing", "Enter Enter A Enter", "A.KDR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun r;
        EXPECT_TRUE(r.run(kDrawn + " F6 " + c.typed + " F10"));
        EXPECT_EQ(r.entries(), Names{c.file});
        EXPECT_EQ(r.read(c.file), plateFile(0, kDot));
    }
}

// The run stops inside the dialog, before ENTER, so that the box and the half-typed name are still
// on the screen.
TEST(EditorSaveDialog, TheNameShowsInTheRedBoxAsItIsTyped) {
    EditorRun r;
    EXPECT_FALSE(r.run(kDrawn + " F6 a b 1"));
    // The box shows the letters as typed, in lower case; the upper case of AB1.KDR comes with the
    // creation of the file.
    EXPECT_TRUE(test::showsGlyphs(r.machine.video, 276, 212, 14, "ab1"));
    EXPECT_TRUE(test::showsGlyphs(r.machine.video, 225, 100, 10, "    OUTPUT FILE NAME INPUT   "));
    EXPECT_TRUE(test::showsGlyphs(r.machine.video, 170, 140, 10, " Type in an 8 character file name then press the"));
    EXPECT_TRUE(test::dialogBoxShown(r.machine.video));
}

// An empty name must not become a file called .KDR, so both presses leave the dialog where it is
// and the folder empty.
TEST(EditorSaveDialog, EnterAloneKeepsTheDialogWaiting) {
    EditorRun r;
    EXPECT_FALSE(r.run(kDrawn + " F6 Enter Enter"));
    EXPECT_TRUE(test::dialogBoxShown(r.machine.video));
    EXPECT_FALSE(test::mainMenuShown(r.machine.video));
    EXPECT_TRUE(r.entries().empty());
}

TEST(EditorSaveDialog, EscAbortsWithoutSaving) {
    EditorRun r;
    // Two characters are already typed when ESC comes. They must not be saved as AB.KDR, and F10
    // must find the main menu again.
    EXPECT_TRUE(r.run(kDrawn + " F6 A B Esc F10"));
    EXPECT_TRUE(r.entries().empty());
}

TEST(EditorSaveDialog, TwoSavesInOneRun) {
    EditorRun r;
    // PLATEONE has eight characters and needs no ENTER, so the next F6 is already the menu's; AB
    // is shorter and does need it. Saving leaves the plate in memory, which is why the second file
    // holds the same dot.
    EXPECT_TRUE(r.run(kDrawn + " F6 \"PLATEONE\" F6 A B Enter F10"));
    EXPECT_EQ(r.entries(), (Names{"AB.KDR", "PLATEONE.KDR"}));
    EXPECT_EQ(r.read("PLATEONE.KDR"), plateFile(0, kDot));
    EXPECT_EQ(r.read("AB.KDR"), plateFile(0, kDot));
}

// The typed name becomes AB1.KDR, but the check has to ignore case: on a file system that tells
// cases apart, looking for AB1.KDR alone would miss ab1.kdr and put a second plate beside it.
TEST(EditorSaveDialog, AnExistingNameInAnyCaseIsRefused) {
    for (const char* existing : {"AB1.KDR", "ab1.kdr", "Ab1.kDr"}) {
        SCOPED_TRACE(existing);
        EditorRun r;
        // The content is no plate at all, so the refusal rests on the name and not on what the
        // file holds.
        r.write(existing, "keep me");
        EXPECT_FALSE(r.run(kDrawn + " F6 a b 1 Enter"));
        EXPECT_TRUE(test::redBoxShows(r.machine.video, " -DUP NAME- "));

        EditorRun on;
        on.write(existing, "keep me");
        // ESC ends the message and F10 then quits from the menu. The typed name is dropped with
        // the message; the dialog does not come back for another one.
        EXPECT_TRUE(on.run(kDrawn + " F6 a b 1 Enter Esc F10")) << "any key, then the main menu";
        EXPECT_EQ(on.entries(), Names{existing});
        EXPECT_EQ(on.read(existing), "keep me");
    }
}

TEST(EditorSaveDialog, AnEmptyPlateIsRefused) {
    struct Case {
        const char* rule;
        // Keys pressed before the F6 that asks for the save; they must end in the main menu, where
        // F6 means save.
        std::string before;
        Names files; // afterwards
    };
    // F6 has two meanings here. In the last row the F6 after s and e is pressed in the editing
    // session and undoes the dot; the F6 added by the loop comes after ESC and is the menu's save.
    const Case cases[] = {
        {"before anything is drawn", "", {"P.KDR"}},
        // The dot drawn before the DISPLAY was kept when the displayed file replaced it.
        {"after a DISPLAY left with ESC", kDrawn + " F4 Enter Esc", {"P.KDR", "UNSAVED1.KDR"}},
        {"after everything was undone", "F1 s e F6 Esc", {"P.KDR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun shown;
        // P.KDR is there for the row that displays a file. In the other rows it shows that a plate
        // file in the folder does not count as data in memory.
        shown.write("P.KDR", plateFile(0, lineRecord(10, 30, 50, 30, 4)));
        EXPECT_FALSE(shown.run(c.before + " F6"));
        EXPECT_TRUE(test::redBoxShows(shown.machine.video, " -NO DATA-  "));

        EditorRun on;
        on.write("P.KDR", plateFile(0, lineRecord(10, 30, 50, 30, 4)));
        // Had A opened or reached the name dialog, that dialog would have swallowed F10 and run()
        // would give false.
        EXPECT_TRUE(on.run(c.before + " F6 A F10")) << "the key A only ends the message";
        EXPECT_EQ(on.entries(), c.files);
    }
}

TEST(EditorSaveDialog, ASaveThatCannotCreateItsFileSaysSoAndLeavesNothing) {
    {
        SCOPED_TRACE("a directory holds the name");
        EditorRun shown;
        // A directory called AB.KDR is not answered with the message for a duplicate name: the
        // save is tried, fails, and is reported as a disk error.
        std::filesystem::create_directory(shown.programDirectory / "AB.KDR");
        EXPECT_FALSE(shown.run(kDrawn + " F6 A B Enter"));
        EXPECT_TRUE(test::redBoxShows(shown.machine.video, " -DISK ERR- "));

        EditorRun on;
        std::filesystem::create_directory(on.programDirectory / "AB.KDR");
        // The first ENTER submits AB, the second ends the message, and F6 C D ENTER saves again.
        // The second save proves that the failure neither emptied the plate nor left the editor
        // stuck.
        EXPECT_TRUE(on.run(kDrawn + " F6 A B Enter Enter F6 C D Enter F10")) << "a key, then the main menu";
        EXPECT_EQ(on.entries(), (Names{"AB.KDR", "CD.KDR"})) << "no temporary file left behind";
        EXPECT_TRUE(std::filesystem::is_directory(on.programDirectory / "AB.KDR"));
        EXPECT_EQ(on.read("CD.KDR"), plateFile(0, kDot)) << "the plate stayed in memory";
    }
    {
        SCOPED_TRACE("the directory was removed while the program ran");
        EditorRun shown("gone");
        // remove() takes away a directory only when it is empty, so this has to come before
        // anything is written there.
        std::filesystem::remove(shown.programDirectory);
        EXPECT_FALSE(shown.run(kDrawn + " F6 A B Enter"));
        EXPECT_TRUE(test::redBoxShows(shown.machine.video, " -DISK ERR- "));

        EditorRun on("gone");
        std::filesystem::remove(on.programDirectory);
        EXPECT_TRUE(on.run(kDrawn + " F6 A B Enter x F10"));
        // With the folder gone no saved file can be read back, so the records are checked in
        // memory.
        EXPECT_EQ(on.records(), kDot);
    }
}

// ---------------------------------------------------------------------------------------------
// The file select

TEST(EditorFileSelect, WithoutPlateFilesItSaysSoAndAnyKeyGoesBackToTheMenu) {
    // F4, DISPLAY, and F5, LOAD, open the same file select. Its heading names the display module
    // in both cases.
    for (const char* row : {"F4", "F5"}) {
        SCOPED_TRACE(row);
        EditorRun shown;
        // A file with another extension must not be listed, so the folder counts as having no
        // plates even though it is not empty.
        shown.write("notes.txt", "not a plate");
        EXPECT_FALSE(shown.run(row));
        EXPECT_TRUE(test::redBoxShows(shown.machine.video, "NO KDR FILES"));
        EXPECT_TRUE(test::showsGlyphs(shown.machine.video, 225, 100, 10, "  DISPLAY MODULE FILE SELECT "));
        EXPECT_TRUE(test::showsGlyphs(shown.machine.video, 170, 158, 10,
                                      " ENTER key to display the image whose name is in"));
        // ENTER is among the keys because it would load a file if there were one; with an empty
        // list it must end the message like the others, leaving no records behind.
        for (const char* key : {"Esc", "Enter", "x", "Down"}) {
            SCOPED_TRACE(key);
            EditorRun r;
            EXPECT_FALSE(r.run(std::string(row) + " " + key));
            EXPECT_TRUE(test::mainMenuShown(r.machine.video));
            EXPECT_EQ(r.s().plate.appendIndex, 0);
        }
    }
}

struct SelectCase {
    const char* rule;
    const char* steps;
    // Short names are padded with blanks to the full field of 8 + 1 + 3 characters, so A.KDR is
    // followed by seven. The blanks are part of the check: they show that nothing of a longer text
    // remains.
    const char* shown; // the name field, 12 characters
    // The three files have different kinds, 0 for A.KDR, 1 for b.kdr and 2 for C.KDR, so the kind
    // tells which file was really loaded.
    uint16_t kind;     // of the plate that ENTER then loads
};

// Upper case sorts before lower case in byte order, which puts b.kdr last. The row with four
// stepping keys goes once round and one further: from A.KDR to C.KDR, b.kdr, A.KDR and again
// C.KDR.
TEST(EditorFileSelect, TheFilesComeInNameOrderAndStartOverAfterTheLast) {
    // In the byte order of the names: A.KDR, C.KDR, b.kdr.
    const SelectCase cases[] = {
        {"the first name", "", "A.KDR       ", 0},
        {"space: the next", "Space", "C.KDR       ", 2},
        {"space twice", "Space Space", "b.kdr       ", 1},
        {"after the last, the first again", "Space Space Space", "A.KDR       ", 0},
        {"letters, digits and extended keys step too", "x 7 Down F3", "C.KDR       ", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun shown;
        // The files are written out of name order, so that a list in order of creation would fail.
        shown.write("b.kdr", plateFile(1, lineRecord(10, 30, 20, 30, 3)));
        shown.write("C.KDR", plateFile(2, lineRecord(10, 30, 20, 30, 4)));
        shown.write("A.KDR", plateFile(0, lineRecord(10, 30, 20, 30, 5)));
        shown.write("D.TXT", "not listed");
        EXPECT_FALSE(shown.run(std::string("F5 ") + c.steps));
        EXPECT_TRUE(test::redBoxShows(shown.machine.video, c.shown, 14));

        // The first run is still waiting in the file select, so a second one with the same files
        // presses ENTER. Together they prove that the name shown is the name loaded.
        EditorRun loaded;
        loaded.write("b.kdr", plateFile(1, lineRecord(10, 30, 20, 30, 3)));
        loaded.write("C.KDR", plateFile(2, lineRecord(10, 30, 20, 30, 4)));
        loaded.write("A.KDR", plateFile(0, lineRecord(10, 30, 20, 30, 5)));
        EXPECT_FALSE(loaded.run(std::string("F5 ") + c.steps + " Enter"));
        EXPECT_EQ(loaded.s().plate.plateKind(), c.kind);
        EXPECT_EQ(loaded.s().editor.editMode, EditMode::Graphics) << "in the editing session";
    }
}

// The file has kind 2 and a line, the drawn plate kind 0 and a dot, so a load by mistake would
// show in both checks. ESC is tried after stepping in the LOAD select and at once in the DISPLAY
// select.
TEST(EditorFileSelect, EscGoesBackToTheMenuWithThePlateUntouched) {
    EditorRun r;
    r.write("A.KDR", plateFile(2, lineRecord(10, 30, 20, 30, 5)));
    EXPECT_TRUE(r.run(kDrawn + " F5 Space Esc F4 Esc F10"));
    EXPECT_EQ(r.records(), kDot);
    EXPECT_EQ(r.s().plate.plateKind(), 0);
}

// ---------------------------------------------------------------------------------------------
// LOAD and DISPLAY

const std::string kOldLine = lineRecord(10, 30, 50, 30, 4);

// The loaded line has colour 4 while the session draws in colour 1. Replaying records must not
// leave their colour behind as the drawing colour.
TEST(EditorLoad, TheLoadedPlateIsShownAndEditedInTheDefaultColour) {
    EditorRun r;
    r.write("OLD.KDR", plateFile(2, kOldLine));
    EXPECT_FALSE(r.run("F5 Enter"));
    EXPECT_TRUE(test::allPixels(r.machine.video, 10, 30, 50, 30, 4)) << "the loaded line";
    EXPECT_EQ(r.pixel(200, 466), 1) << "the approach frame";
    EXPECT_EQ(r.pixel(430, 700), 1);
    EXPECT_TRUE(test::showsTextCells(r.machine.video, 0, 30, "  <APR>"));
    EXPECT_TRUE(test::showsTextCells(r.machine.video, 0, 50, "<GR>"));
    EXPECT_EQ(r.s().shared.drawColour, 1);
    // The index counts the bytes of the records without the file's header and end byte, and one
    // line record takes 11.
    EXPECT_EQ(r.s().plate.appendIndex, 11);
    EXPECT_EQ(r.s().plate.undoCount, 1) << "the loaded record has its undo entry";
    // An undo entry is the place in the stream where its record begins; the first record begins at
    // 0.
    EXPECT_EQ(r.s().plate.undoStack[0], 0);
    EXPECT_EQ(r.s().shared.cursorX, 100);
    // The crosshair stands at its starting place in colour 15, over whatever the replay drew.
    EXPECT_EQ(r.pixel(100, 100), 15);
}

// A line, a fill and a text are of different lengths, so undo has to know where each record starts
// and cannot cut a fixed number of bytes.
TEST(EditorLoad, UndoRemovesTheLoadedRecordsLastFirst) {
    const std::string records[] = {kOldLine, test::fillRecord(300, 300, 5), test::textRecord(20, 600, 0, 3, "ATIS")};
    const std::string all = records[0] + records[1] + records[2];
    EditorRun r;
    r.write("OLD.KDR", plateFile(2, all));
    // The first two F6 are pressed in the session and undo the text and the fill. After ESC the
    // third is the menu's save, which writes the line alone to U.KDR.
    EXPECT_TRUE(r.run("F5 Enter F6 F6 Esc F6 U Enter F10"));
    EXPECT_EQ(r.read("U.KDR"), plateFile(2, records[0])) << "the text and the fill are gone";
    EXPECT_EQ(r.read("OLD.KDR"), plateFile(2, all));

    EditorRun emptied;
    emptied.write("OLD.KDR", plateFile(2, all));
    // Four presses for three records: the last one meets an empty undo stack and must leave index
    // and count at 0.
    EXPECT_FALSE(emptied.run("F5 Enter F6 F6 F6 F6"));
    EXPECT_EQ(emptied.s().plate.appendIndex, 0) << "F6 beyond the first record does nothing";
    EXPECT_EQ(emptied.s().plate.undoCount, 0);
}

TEST(EditorLoad, UndoReachesTheLast1000LoadedRecords) {
    // Fills seeded outside the picture: 1200 records that draw nothing.
    std::string fills;
    // A fill record takes 6 bytes, so 1200 of them make 7,200, well within the 12,000 a plate file
    // may hold. The changing second coordinate makes each record different, so the comparison also
    // shows which ones remain.
    for (int i = 0; i < 1200; ++i) fills += test::fillRecord(700, static_cast<uint16_t>(i), 1);
    EditorRun r;
    r.write("MANY.KDR", plateFile(1, fills));
    // The undo stack holds 1000 entries and they belong to the last records. The first 200 have
    // none, so 200 * 6 = 1,200 bytes stay however often F6 is pressed.
    EXPECT_FALSE(r.run("F5 Enter F6*1001"));
    EXPECT_EQ(r.records(), fills.substr(0, 200 * 6)) << "1000 records undone, the 1001st F6 does nothing";
}

TEST(EditorLoad, ADamagedPlatesRecordsAreNotUndone) {
    // Undo cuts the stream at a record's start: here it would cut the bytes after the end byte
    // away with the record.
    const std::string afterEnd = plateFile(1, kOldLine) + "\x03junk";
    EditorRun r;
    r.write("OLD.KDR", afterEnd);
    EXPECT_FALSE(r.run("F5 Enter F6"));
    EXPECT_EQ(r.s().plate.undoCount, 0);
    // The stream takes in everything between the header and the last byte of the file: 22 - 6 = 16
    // bytes, which are the line, the end byte and the first four of the bytes after it. F6 must
    // leave them all in place, as there is no undo entry.
    EXPECT_EQ(r.records(), afterEnd.substr(5, afterEnd.size() - 6));
}

TEST(EditorLoad, TheSymbolSelectedBeforeIsKeptWhateverTheRecordsReplayedUse) {
    // The plate's last symbol record is symbol 7; the user had selected symbol 2 before.
    const std::string plate = plateFile(1, test::symbolRecord(300, 300, 7, 2));
    EditorRun loaded;
    loaded.write("OLD.KDR", plate);
    // In the session F4 steps to the next symbol, so two presses select symbol 2. After ESC the
    // same key in the main menu would be DISPLAY, as the second run uses it.
    EXPECT_FALSE(loaded.run("F1 F4 F4 Esc F5 Enter"));
    EXPECT_EQ(loaded.s().symbols.currentSymbol, 2) << "after a LOAD";

    EditorRun shown;
    shown.write("OLD.KDR", plate);
    EXPECT_FALSE(shown.run("F1 F4 F4 Esc F4 Enter Esc"));
    EXPECT_EQ(shown.s().symbols.currentSymbol, 2) << "after a DISPLAY";
}

// Two editors are compared: one loads the plate with an extra last record and undoes it, the other
// loads the plate without that record. Both then have to hold the same bytes and show the same
// picture.
TEST(EditorLoad, AfterAnUndoThePlateLooksAsALoadOfItWithoutTheRecordShowsIt) {
    // Undo draws the plate again from the cells of a fresh program, wherever the session was,
    // and clears the rows below the plate that a loaded record may have drawn in.
    std::mt19937 random(2024);
    for (int round = 0; round < 12; ++round) {
        const std::string plate = test::randomPlate(random);
        // The random record is built as a plate of its own. Leaving out its end and its first 5
        // bytes, the header, gives the bare record to put into the other plate.
        test::PlateBytes randomRecord(0);
        test::addRandomRecord(randomRecord, random);
        const struct {
            const char* rule;
            std::string record;
            const char* keys; // after the LOAD
        } cases[] = {
            {"a random record, undone in the plate's first region", randomRecord.withoutEnd().substr(5), ""},
            {"the same, undone in its second region", randomRecord.withoutEnd().substr(5), "F5"},
            {"a line below the plate's last row", test::lineRecord(0, 752, 639, 752, 4), "F5"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE("round " + std::to_string(round) + ": " + c.rule);
            EditorRun undone, loaded;
            // The record goes in just before the end byte: the plate without its last byte, then
            // the record, then that byte. Appended after the end byte it would not be replayed as
            // part of the plate, and no undo entry would exist.
            undone.write("P.KDR", plate.substr(0, plate.size() - 1) + c.record + plate.back());
            loaded.write("P.KDR", plate);
            // Both editors press the same keys after the LOAD, so they stand in the same region
            // and differ in nothing but the undone record.
            EXPECT_FALSE(undone.run("F5 Enter " + std::string(c.keys) + " F6"));
            EXPECT_FALSE(loaded.run("F5 Enter " + std::string(c.keys)));
            EXPECT_EQ(undone.records(), loaded.records());
            // The box to leave out has corners of -1, off the screen, so the whole picture is
            // compared, with the crosshair and the status items.
            EXPECT_TRUE(test::samePictureOutside(undone.machine.video, loaded.machine.video, -1, -1, -1, -1));
        }
    }
}

TEST(EditorUndo, KeepsTheTextPageInView) {
    // Undo draws the plate as the session shows it: on the page in view, not from page 1.
    EditorRun before, undone;
    // F5 goes to the text page area, F2 begins the typing and two PgUp lead from page 1 to page 3.
    // The second F2 ends the line of text; without it the s and e that follow would be typed
    // instead of drawing.
    const std::string keys = "F1 F5 F2 PgUp PgUp \"ABC\" F2";
    EXPECT_FALSE(before.run(keys));
    // The last F6 undoes the dot and leaves the text, so the picture must be the one from before
    // the dot.
    EXPECT_FALSE(undone.run(keys + " s e F6"));
    EXPECT_EQ(undone.s().shared.currentPage, 3);
    EXPECT_TRUE(test::showsGlyphs(undone.machine.video, 4, 547, 1, "ABC")) << "the page-3 text";
    EXPECT_TRUE(test::samePictureOutside(undone.machine.video, before.machine.video, -1, -1, -1, -1));
}

TEST(EditorReplay, DisplayAndLoadShowAPlateAsAFreshEditorDoesWhateverSessionCameBefore) {
    // The sessions leave other region bounds and dot phases behind.
    const struct {
        const char* rule;
        // Each script ends with ESC in the main menu, where F4 or F5 is added. In the session F5
        // changes the region, so without the ESC it would not open the file select.
        const char* keys;
    } sessions[] = {
        {"in the text page area of a SID/STAR plate", "F1 F5 Esc"},
        {"in the lower panels of an approach plate, a dot drawn and undone", "F3 F5 F5 s e F6 Esc"},
        {"in the header strip of an airport plate", "F2 F5 Esc"},
        {"on page 3 of the text page area of a SID/STAR plate", "F1 F5 F2 PgUp PgUp Esc"},
    };
    std::mt19937 random(77);
    for (int round = 0; round < 8; ++round) {
        const std::string plate = test::randomPlate(random);
        for (const char* choice : {"F4", "F5"}) {
            for (const auto& session : sessions) {
                SCOPED_TRACE("round " + std::to_string(round) + ", " + choice + " " + session.rule);
                // A new pair for each combination, since what is being tested is what one session
                // leaves in a program for the next.
                EditorRun fresh, after;
                fresh.write("P.KDR", plate);
                after.write("P.KDR", plate);
                EXPECT_FALSE(fresh.run(std::string(choice) + " Enter"));
                EXPECT_FALSE(after.run(std::string(session.keys) + " " + choice + " Enter"));
                EXPECT_TRUE(test::samePictureOutside(after.machine.video, fresh.machine.video, -1, -1, -1, -1));
            }
        }
    }
}

TEST(EditorLoad, DrawingAfterALoadIsSavedAfterTheLoadedRecordsWithTheLoadedKind) {
    EditorRun r;
    r.write("OLD.KDR", plateFile(2, kOldLine));
    // Ten steps to the right, one pixel each, draw a line from 100 to 110. Its record follows the
    // loaded one, and the save takes the kind 2 of the loaded file.
    EXPECT_TRUE(r.run("F5 Enter s Right*10 e Esc F6 N E W Enter F10"));
    EXPECT_EQ(r.read("NEW.KDR"), plateFile(2, kOldLine + lineRecord(100, 100, 110, 100, 1)));
    EXPECT_EQ(r.read("OLD.KDR"), plateFile(2, kOldLine));
}

TEST(EditorLoad, TheSmallestAndTheLargestPlateFilesLoad) {
    {
        SCOPED_TRACE("6 bytes: an empty plate");
        EditorRun r;
        // No records at all: 5 bytes of header and the end byte, the smallest size that is
        // accepted.
        r.write("E.KDR", plateFile(1, ""));
        // A dot is drawn first, so the zero index afterwards shows that the LOAD removed the old
        // records and did not merely find an empty plate.
        EXPECT_FALSE(r.run(kDrawn + " F5 Enter"));
        EXPECT_EQ(r.s().plate.appendIndex, 0);
        EXPECT_EQ(r.s().plate.plateKind(), 1);
        EXPECT_EQ(r.s().plate.undoCount, 0);
        EXPECT_EQ(r.pixel(320, 19), 1) << "the airport frame";
    }
    {
        SCOPED_TRACE("12,006 bytes");
        EditorRun r;
        // The text record takes 10 bytes besides its letters: 10 + 11,990 = 12,000 for the
        // records, and 6 more for header and end byte give the largest size that is accepted.
        r.write("F.KDR", plateFile(0, test::textRecord(4, 21, 5, 1, std::string(11990, 'A'))));
        EXPECT_FALSE(r.run("F5 Enter"));
        EXPECT_EQ(r.s().plate.appendIndex, 12000);
    }
}

TEST(EditorDisplay, ThePlateIsShownWithoutTheEditorsItemsAndEmptiedAfterEsc) {
    EditorRun shown;
    shown.write("OLD.KDR", plateFile(0, kOldLine));
    // The dot makes sure that there is a plate to replace. It must not show up in the display or
    // in the stream afterwards.
    EXPECT_FALSE(shown.run(kDrawn + " F4 Enter"));
    EXPECT_TRUE(test::allPixels(shown.machine.video, 10, 30, 50, 30, 4));
    EXPECT_EQ(shown.pixel(320, 545), 1) << "the frame";
    // In an editing session the tag and the status items stand in these top rows, so blank rows
    // show that the display draws the plate without them.
    EXPECT_TRUE(test::allPixels(shown.machine.video, 0, 0, 639, 15, 0)) << "no tag, no status items";
    EXPECT_EQ(shown.s().plate.undoCount, 0) << "nothing to undo in a display";

    EditorRun left;
    left.write("OLD.KDR", plateFile(0, kOldLine));
    EXPECT_FALSE(left.run(kDrawn + " F4 Enter Esc"));
    EXPECT_TRUE(test::mainMenuShown(left.machine.video));
    // Emptied means both: the index is back at 0 and the end byte stands first in the stream, so a
    // replay stops at once. The display flag has to go back to 0 too, as the next session is an
    // editing one.
    EXPECT_EQ(left.s().plate.appendIndex, 0);
    EXPECT_EQ(left.s().plate.stream()[0], kEndByte);
    EXPECT_EQ(left.s().shared.displayOnly, 0);
}

TEST(EditorTitle, TheMachineIsToldWhichPlateIsLoadedShownOrSaved) {
    const struct {
        const char* rule;
        const char* keys;
        // An empty string stands for no plate. In the refused save, old is taken as OLD.KDR in
        // spite of the case, and the title must stay with the loaded file; a successful save
        // changes it to the new name, in upper case.
        const char* shown;
    } cases[] = {
        {"the main menu", "", ""},
        {"a LOAD", "F5 Enter", "OLD.KDR"},
        {"back in the main menu, the plate is still there", "F5 Enter Esc", "OLD.KDR"},
        {"saved under another name", "F5 Enter Esc F6 n e w Enter", "NEW.KDR"},
        {"a save refused", "F5 Enter Esc F6 o l d Enter", "OLD.KDR"},
        {"a new plate", "F5 Enter Esc F1", ""},
        {"a DISPLAY", "F4 Enter", "OLD.KDR"},
        {"a DISPLAY ended: the plate is emptied", "F4 Enter Esc", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun r;
        r.write("OLD.KDR", plateFile(2, kOldLine));
        EXPECT_FALSE(r.run(c.keys));
        EXPECT_EQ(r.machine.shownPlate(), c.shown);
    }
}

struct RefusedFile {
    const char* rule;
    // Contents with zero bytes need the constructor that takes a length. From a plain literal the
    // string would stop at the first zero, and the five bytes of the first row would become three.
    std::string bytes;
};

// The size is judged before the magic: ABCDE has no magic either and still gets the message.
// Accepted sizes run from 6 to 12,006 bytes, and 11,991 letters make 12,007, one too many.
TEST(EditorLoad, AFileOfTheWrongSizeIsReportedAndThePlateStaysAsItWas) {
    const RefusedFile cases[] = {
        {"5 bytes with the magic", std::string("KDR\0\0", 5)},
        {"5 bytes without the magic", "ABCDE"},
        {"12,007 bytes", plateFile(0, test::textRecord(4, 21, 5, 1, std::string(11991, 'A')))},
        {"an empty file", ""},
    };
    for (const auto& c : cases) {
        for (const char* row : {"F5", "F4"}) {
            SCOPED_TRACE(std::string(c.rule) + ", " + row);
            EditorRun shown;
            shown.write("BAD.KDR", c.bytes);
            EXPECT_FALSE(shown.run(kDrawn + " " + row + " Enter"));
            EXPECT_TRUE(test::redBoxShows(shown.machine.video, " -READ ERR- "));
            EXPECT_EQ(shown.records(), kDot);
            EXPECT_EQ(shown.s().plate.plateKind(), 0);

            EditorRun on;
            on.write("BAD.KDR", c.bytes);
            // The x ends the message, then F6 K ENTER saves what is in memory. The file must hold
            // the dot, so the refused file has replaced nothing.
            EXPECT_TRUE(on.run(kDrawn + " " + row + " Enter x F6 K Enter F10")) << "a key, then the main menu";
            EXPECT_EQ(on.read("K.KDR"), plateFile(0, kDot));
            // The F4 rows would leave the flag set if it were raised for the DISPLAY and not taken
            // back when the file is refused.
            EXPECT_EQ(on.s().shared.displayOnly, 0);
        }
    }
}

// These files have an accepted size and fail at the first three bytes. The magic is compared
// exactly, unlike file names, so kdr in lower case is refused.
TEST(EditorLoad, AFileWithoutTheMagicGoesBackToTheMenuSilently) {
    const RefusedFile cases[] = {
        {"6 bytes", std::string("XYZ\0\0\xFF", 6)},
        {"a longer file", std::string(100, 'Q')},
        {"the magic in lower case", plateFile(0, kOldLine).replace(0, 3, "kdr")},
    };
    for (const auto& c : cases) {
        for (const char* row : {"F5", "F4"}) {
            SCOPED_TRACE(std::string(c.rule) + ", " + row);
            EditorRun r;
            r.write("BAD.KDR", c.bytes);
            // F6 comes straight after ENTER. If a message were waiting, F6 would merely end it, K
            // would never be typed into the dialog and K.KDR would not exist.
            EXPECT_TRUE(r.run(kDrawn + " " + row + " Enter F6 K Enter F10")) << "no key waited for";
            EXPECT_EQ(r.read("K.KDR"), plateFile(0, kDot)) << "the plate untouched";
            EXPECT_EQ(r.s().shared.displayOnly, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A quit request

struct QuitCase {
    const char* rule;
    std::vector<std::pair<std::string, std::string>> files; // there before the run
    std::string keys;                                          // then the user asks to quit
    // The rows must list these in name order: they are compared as they stand with a sorted list
    // of the folder.
    std::vector<std::pair<std::string, std::string>> after;    // every file afterwards
};

// The machine asks to quit once its keys are used up, so each script leaves the editor in the
// state in which the request finds it, be it the session, the menu or a dialog.
TEST(EditorQuitRequest, UnsavedDrawingIsKeptUnderAFreeName) {
    using namespace test;
    const std::string old = plateFile(0, kOldLine);
    // The fill comes last, so a single F6 takes it off and leaves exactly the records of the other
    // file.
    const std::string two = plateFile(0, kOldLine + fillRecord(300, 300, 5));
    // What counts is whether the records differ from those last loaded or saved, not whether keys
    // were pressed: a dot drawn and undone brings the plate back to its file and nothing is
    // written. A plate without records is not kept either, even when undoing emptied a loaded one.
    const QuitCase cases[] = {
        {"drawing in the session", {}, "F1 s e", {{"UNSAVED1.KDR", plateFile(0, kDot)}}},
        {"drawing, back in the menu", {}, "F1 s e Esc", {{"UNSAVED1.KDR", plateFile(0, kDot)}}},
        {"in the save dialog", {}, "F1 s e Esc F6 A B", {{"UNSAVED1.KDR", plateFile(0, kDot)}}},
        {"an open line of text is closed first", {}, "F1 F2 \"AB\"",
         {{"UNSAVED1.KDR", plateFile(0, textRecord(4, 21, 0, 1, "AB"))}}},
        {"nothing drawn", {}, "F1 Right", {}},
        {"everything drawn was undone", {}, "F1 s e F6", {}},
        {"saved since", {}, "F1 s e Esc F6 S Enter", {{"S.KDR", plateFile(0, kDot)}}},
        {"loaded and not changed", {{"L.KDR", old}}, "F5 Enter Right", {{"L.KDR", old}}},
        {"loaded and drawn on", {{"L.KDR", old}}, "F5 Enter s e",
         {{"L.KDR", old}, {"UNSAVED1.KDR", plateFile(0, kOldLine + kDot)}}},
        {"a loaded record undone", {{"L.KDR", two}}, "F5 Enter F6",
         {{"L.KDR", two}, {"UNSAVED1.KDR", plateFile(0, kOldLine)}}},
        {"loaded, drawn on and undone back to the file", {{"L.KDR", old}}, "F5 Enter s e F6", {{"L.KDR", old}}},
        {"every loaded record undone", {{"L.KDR", old}}, "F5 Enter F6", {{"L.KDR", old}}},
        {"a plate emptied by a DISPLAY", {{"L.KDR", old}}, "F1 s e Esc F4 Enter Esc",
         {{"L.KDR", old}, {"UNSAVED1.KDR", plateFile(0, kDot)}}},
        {"a plate emptied by a START row", {}, "F1 s e Esc F2", {{"UNSAVED1.KDR", plateFile(0, kDot)}}},
        {"a new plate drawn on after the old one was kept", {}, "F1 s e Esc F2 s e",
         {{"UNSAVED1.KDR", plateFile(0, kDot)}, {"UNSAVED2.KDR", plateFile(1, kDot)}}},
        {"UNSAVED1.KDR is there: UNSAVED2.KDR", {{"UNSAVED1.KDR", "older"}}, "F1 s e",
         {{"UNSAVED1.KDR", "older"}, {"UNSAVED2.KDR", plateFile(0, kDot)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TemporaryDirectory dir;
        for (const auto& [name, bytes] : c.files) writeFile(dir.file(name), bytes);
        QuittingMachine machine(dir.path().string());
        const ScriptParse parsed = parseKeyScript(kToMenu + " " + c.keys);
        // A mistake in a script stops the test here; otherwise a shortened list of keys would run
        // and the folder would be compared for the wrong case.
        ASSERT_TRUE(parsed.error.empty()) << parsed.error;
        machine.pushEvents(parsed.events);
        // A quit request is a normal end, with status 0, and the video mode is put back as it is
        // after F10.
        EXPECT_EQ(runPlateEditor(machine), 0);
        EXPECT_EQ(machine.video.mode, kTextMode) << "the video mode of the start";
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            found.emplace_back(e.path().filename(), readFile(e.path().string()));
        // A directory iterator gives the files in no particular order.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.after);
    }
}

// ---------------------------------------------------------------------------------------------
// A plate about to be replaced: a START or RESERVED row, a LOAD, a DISPLAY (through plate-tool)

using Files = std::vector<std::pair<std::string, std::string>>;

struct ReplacedCase {
    const char* rule;
    Files before;       // the folder before the run
    std::string keys;   // after the title; each script ends with F10 in the main menu
    // These may stand in any order, as both sides are sorted before they are compared.
    Files after;        // the whole folder afterwards
    // The whole output is compared, so an empty string asks for complete silence and not just for
    // the absence of one message.
    std::string errors; // all of standard error
    // Empty when the script takes no snapshot; the picture is then not looked for.
    std::string box;    // what the red box shows at "snap box.png", if the keys take one
};

std::string keptAs(int n) {
    // The line break belongs to the text, so two kept plates are expected simply as keptAs(1) +
    // keptAs(2), in the order in which they were replaced.
    return "plate-editor: the unsaved plate was kept as UNSAVED" + std::to_string(n) + ".KDR\n";
}

// Takes a copy, so the table of cases can stay constant.
Files sorted(Files files) {
    std::sort(files.begin(), files.end());
    return files;
}

Files folderFiles(const std::filesystem::path& dir) {
    Files found;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        found.emplace_back(e.path().filename(), test::readFile(e.path().string()));
    return sorted(found);
}

// The shown window of a snapshot, as video memory from row 0 (the dialogs show the top rows).
VideoMemory shownWindow(const std::string& png) {
    VideoMemory video;
    test::PalettePicture picture;
    // A missing or unreadable picture gives video memory without the snapshot, and the check of
    // the red box then reports the failure.
    if (!test::readPalettePng(png, picture)) return video;
    // Palette indices are copied, not colours, because the checks on video memory compare indices.
    // A row of the picture goes to the start of a row of the screen, kScreenWidth apart.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) video.pixels[static_cast<size_t>(y) * kScreenWidth + x] = picture.at(x, y);
    return video;
}

TEST(EditorPlateReplaced, DrawingNeverSavedIsKeptFirstAsTheFirstFreeUnsavedName) {
    using namespace test;
    // Kind 1 here and kind 0 for the plate drawn after F1, so the files afterwards tell the loaded
    // plate from the drawn one.
    const std::string old = plateFile(1, kOldLine); // an airport plate
    const std::string two = plateFile(1, kOldLine + fillRecord(300, 300, 5));
    const std::string noMagic("XYZ\0\0\xFF", 6);
    const std::string tooShort("KDR\0\0", 5);
    const std::string tooLong = plateFile(0, textRecord(4, 21, 5, 1, std::string(11991, 'A')));
    const std::string dot = plateFile(0, kDot);
    Files allNine;
    // Every name from UNSAVED1.KDR to UNSAVED9.KDR is taken, each by a plate that must come out of
    // the run unchanged.
    for (int n = 1; n <= 9; ++n) allNine.emplace_back("UNSAVED" + std::to_string(n) + ".KDR", old);
    const std::string noFreeName = "plate-editor: the unsaved plate could not be saved: UNSAVED1.KDR to "
                                   "UNSAVED9.KDR all exist or cannot be created\n";
    const std::string noData = " -NO DATA-  ";
    // The old plate is written after the new file has been read and accepted: a file without the
    // magic or of a wrong size leaves no UNSAVED file, and F6 still saves the dot. With names 1
    // and 3 taken the gap at 2 is used. In the scripts, snap takes the picture while a message
    // waits and Space then ends it. F10 differs from a quit request: it leaves without keeping the
    // drawing.
    const ReplacedCase cases[] = {
        // The plate being drawn is kept before it goes; what follows is as it always was.
        {"DISPLAY of a file, ESC: F6 then finds no data", {{"L.KDR", old}},
         "F1 s e Esc F4 Enter Esc F6 snap box.png Space F10", {{"L.KDR", old}, {"UNSAVED1.KDR", dot}}, keptAs(1),
         noData},
        {"F1", {}, "F1 s e Esc F1 Esc F6 snap box.png Space F10", {{"UNSAVED1.KDR", dot}}, keptAs(1), noData},
        {"F2", {}, "F1 s e Esc F2 Esc F6 snap box.png Space F10", {{"UNSAVED1.KDR", dot}}, keptAs(1), noData},
        {"F3", {}, "F1 s e Esc F3 Esc F6 snap box.png Space F10", {{"UNSAVED1.KDR", dot}}, keptAs(1), noData},
        {"F7", {}, "F1 s e Esc F7 Esc F6 snap box.png Space F10", {{"UNSAVED1.KDR", dot}}, keptAs(1), noData},
        {"F8", {}, "F1 s e Esc F8 Esc F10", {{"UNSAVED1.KDR", dot}}, keptAs(1), ""},
        {"F9", {}, "F1 s e Esc F9 Esc F10", {{"UNSAVED1.KDR", dot}}, keptAs(1), ""},
        {"LOAD of a file: F6 then saves the loaded plate", {{"L.KDR", old}}, "F1 s e Esc F5 Enter Esc F6 K Enter F10",
         {{"K.KDR", old}, {"L.KDR", old}, {"UNSAVED1.KDR", dot}}, keptAs(1), ""},
        {"a loaded plate drawn on, then F1", {{"L.KDR", old}}, "F5 Enter s e Esc F1 Esc F10",
         {{"L.KDR", old}, {"UNSAVED1.KDR", plateFile(1, kOldLine + kDot)}}, keptAs(1), ""},
        {"a loaded plate drawn on, then another LOAD", {{"L.KDR", old}}, "F5 Enter s e Esc F5 Enter Esc F10",
         {{"L.KDR", old}, {"UNSAVED1.KDR", plateFile(1, kOldLine + kDot)}}, keptAs(1), ""},
        {"a loaded record undone, then F1", {{"L.KDR", two}}, "F5 Enter F6 Esc F1 Esc F10",
         {{"L.KDR", two}, {"UNSAVED1.KDR", old}}, keptAs(1), ""},
        {"typed text", {{"L.KDR", old}}, "F1 F2 \"AB\" Esc F4 Enter Esc F10",
         {{"L.KDR", old}, {"UNSAVED1.KDR", plateFile(0, textRecord(4, 21, 0, 1, "AB"))}}, keptAs(1), ""},
        {"drawing in a RESERVED row, then F1", {}, "F7 s e Esc F1 Esc F10",
         {{"UNSAVED1.KDR", plateFile(0, lineRecord(100, 100, 100, 100, 14))}}, keptAs(1), ""},
        {"two plates in one run", {}, "F1 s e Esc F2 s e Esc F3 Esc F10",
         {{"UNSAVED1.KDR", dot}, {"UNSAVED2.KDR", plateFile(1, kDot)}}, keptAs(1) + keptAs(2), ""},
        {"UNSAVED1.KDR exists", {{"UNSAVED1.KDR", "older"}}, "F1 s e Esc F2 Esc F10",
         {{"UNSAVED1.KDR", "older"}, {"UNSAVED2.KDR", dot}}, keptAs(2), ""},
        {"UNSAVED1.KDR and UNSAVED3.KDR exist", {{"UNSAVED1.KDR", "older"}, {"UNSAVED3.KDR", old}},
         "F1 s e Esc F2 Esc F10", {{"UNSAVED1.KDR", "older"}, {"UNSAVED2.KDR", dot}, {"UNSAVED3.KDR", old}},
         keptAs(2), ""},
        // No name is free: standard error says so, and the DISPLAY goes on as it always did.
        {"all nine names taken", allNine, "F1 s e Esc F4 Enter Esc F6 snap box.png Space F10", allNine, noFreeName,
         noData},
        // Nothing to keep, or nothing replaced: no file and no word.
        {"nothing drawn", {}, "F1 Esc F3 Esc F10", {}, "", ""},
        {"saved since", {}, "F1 s e Esc F6 S Enter F2 Esc F10", {{"S.KDR", dot}}, "", ""},
        {"everything drawn was undone", {}, "F1 s e F6 Esc F2 Esc F10", {}, "", ""},
        {"a loaded plate not changed", {{"L.KDR", old}}, "F5 Enter Esc F1 Esc F4 Enter Esc F10", {{"L.KDR", old}}, "",
         ""},
        {"a loaded plate drawn on and undone back to the file, then another LOAD", {{"L.KDR", old}},
         "F5 Enter s e F6 Esc F5 Enter Esc F10", {{"L.KDR", old}}, "", ""},
        {"LOAD of a file without the magic", {{"B.KDR", noMagic}}, "F1 s e Esc F5 Enter F6 K Enter F10",
         {{"B.KDR", noMagic}, {"K.KDR", dot}}, "", ""},
        {"DISPLAY of a file without the magic", {{"B.KDR", noMagic}}, "F1 s e Esc F4 Enter F6 K Enter F10",
         {{"B.KDR", noMagic}, {"K.KDR", dot}}, "", ""},
        {"LOAD of a file too short to read", {{"B.KDR", tooShort}},
         "F1 s e Esc F5 Enter snap box.png Space F6 K Enter F10", {{"B.KDR", tooShort}, {"K.KDR", dot}}, "",
         " -READ ERR- "},
        {"DISPLAY of a file too long to read", {{"B.KDR", tooLong}},
         "F1 s e Esc F4 Enter snap box.png Space F6 K Enter F10", {{"B.KDR", tooLong}, {"K.KDR", dot}}, "",
         " -READ ERR- "},
        {"the file select left with ESC", {{"L.KDR", old}}, "F1 s e Esc F5 Esc F4 Esc F6 K Enter F10",
         {{"K.KDR", dot}, {"L.KDR", old}}, "", ""},
        {"no plate files to choose from", {}, "F1 s e Esc F5 snap box.png Space F6 K Enter F10", {{"K.KDR", dot}}, "",
         "NO KDR FILES"},
        {"F10 quits as asked", {}, "F1 s e Esc F10", {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TemporaryDirectory dir;
        // The plates get a folder of their own, so the snapshot box.png beside it does not turn up
        // among the files compared.
        const std::filesystem::path plates = dir.path() / "plates";
        std::filesystem::create_directory(plates);
        for (const auto& [name, bytes] : c.before) writeFile((plates / name).string(), bytes);
        // The script contains blanks and quotation marks of its own, so it is quoted to reach the
        // tool as one argument.
        const ToolRun run = plateTool(dir, "play editor --dir plates --keys-text " + quoted(kToMenu + " " + c.keys));
        // The errors are added to the message because a script that did not run as planned
        // explains itself there.
        EXPECT_EQ(run.status, 0) << "the keys ran as planned, to F10 in the main menu; " << run.errors;
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(folderFiles(plates), sorted(c.after));
        if (!c.box.empty()) {
            EXPECT_TRUE(redBoxShows(shownWindow(dir.file("box.png")), c.box));
        }
    }
}

} // namespace
} // namespace quorvan
