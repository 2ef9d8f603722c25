#pragma once
// The editor run from start-up on the scripted back end in a temporary directory, with its
// state kept for looking at afterwards; and the plate bytes, texts and pictures the editor
// tests compare with.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_machine.h"
#include "state/state.h"
#include "support/test_state.h"

namespace quorvan::test {

// Keys that take the program from its start to the main menu.
inline const std::string kToMenu = "Space";

class EditorRun {
public:
    // The program's directory is the temporary directory, or a directory made inside it.
    explicit EditorRun(const std::string& subdirectory = "");

    // Runs the editor from start-up with the keys. True when it ended by itself (F10); false
    // when the script ran out while it waited for a key (the state is then as it was there).
    bool run(const std::string& keys);

    State& s() { return *state; }
    uint8_t pixel(int x, int y) const { return loadPixel(machine.video, x, y); }
    // The stream's first appendIndex bytes: the records, without the end byte.
    std::string records() const;
    std::string path(const std::string& name) const { return (programDirectory / name).string(); }
    void write(const std::string& name, const std::string& bytes) const { writeFile(path(name), bytes); }
    std::string read(const std::string& name) const { return readFile(path(name)); }
    bool exists(const std::string& name) const;
    // Names of the entries of the program's directory, sorted.
    std::vector<std::string> entries() const;

    TemporaryDirectory dir;
    std::filesystem::path programDirectory;
    HeadlessMachine machine;
    std::unique_ptr<State> state;
};

// A machine whose user asks the program to end when the script has no more keys.
class QuittingMachine : public HeadlessMachine {
public:
    using HeadlessMachine::HeadlessMachine;
    KeyPress readKey() override;
};

// Plate file bytes as the file format lays them out: little-endian words.
std::string word(uint16_t v);
std::string plateFile(uint16_t kind, const std::string& records);
std::string lineRecord(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour);
std::string ellipseRecord(uint16_t cx, uint16_t cy, uint16_t radius, uint16_t right, uint16_t bottom,
                          uint16_t left, uint16_t top, uint8_t colour);
std::string symbolRecord(uint16_t x, uint16_t y, uint16_t index, uint8_t colour);
std::string fillRecord(uint16_t x, uint16_t y, uint8_t colour);
std::string textRecord(uint16_t x, uint16_t y, uint16_t page, uint8_t colour, const std::string& chars);
// How many records the bytes hold, walked by their sizes.
int recordCount(const std::string& records);

// The plate-font glyphs of `text` drawn from (x, y) in `colour` on colour 0: every pixel of
// each 5 x 7 cell is checked, inked or clear.
::testing::AssertionResult showsGlyphs(const VideoMemory& video, int x, int y, uint8_t colour,
                                       const std::string& text);
// The 8 x 16 text cells from (row, column) on hold `text` as the platform's text output writes
// it (each written character replaces its whole cell).
::testing::AssertionResult showsTextCells(const VideoMemory& video, int row, int column, const std::string& text);
// Every pixel of the rectangle has this colour.
::testing::AssertionResult allPixels(const VideoMemory& video, int x0, int y0, int x1, int y1, uint8_t colour);

// The red box of the dialogs shows this message (at 275, 212 in colour 10, the box's inside
// blank around it).
::testing::AssertionResult redBoxShows(const VideoMemory& video, const std::string& message, uint8_t colour = 10);
bool mainMenuShown(const VideoMemory& video);
bool dialogBoxShown(const VideoMemory& video);

// Every pixel of the picture equal, but for those inside the rectangle.
::testing::AssertionResult samePictureOutside(const VideoMemory& a, const VideoMemory& b, int x0, int y0, int x1,
                                              int y1);

} // namespace quorvan::test
