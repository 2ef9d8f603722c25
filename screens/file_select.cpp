/*
 * Shows the plate files one name at a time in a box and lets the user take or refuse the one on
 * show. The choice is not returned as text: it stays in the DOS find record, from which
 * copyLoadName takes it afterwards. That call must therefore come before another search overwrites
 * the record.
 */
#include "screens/file_select.h"

#include <array>

#include "screens/dialog_box.h"
#include "graphics/plate_font.h"

namespace quorvan {

namespace {

constexpr auto kSelectTitle = makeTextBlock(225, 100, 10, "  DISPLAY MODULE FILE SELECT ");
constexpr auto kSelectHelp = makeTextBlock(170, 140, 10,
    "   Press the SPACEBAR to view the names of all  \r"
    " available image files in the red box. Press the\r"
    " ENTER key to display the image whose name is in\r"
    " the red box. To abort to the MAIN MENU or to   \r"
    " clear an error condition press the ESC key.    ");

constexpr uint16_t kNameFieldX = 275, kNameFieldY = 212;
constexpr uint8_t kNameFieldColour = 14;

// Every character up to and including the point, then the three after it.
template <size_t N>
size_t copyShortName(const uint8_t* name, std::array<char, N>& out) {
    // At most 8 + 1 + 3 = 12 characters are written and no closing zero, so N must be at least 12.
    // "ILS.KDR" gives 7.
    size_t n = 0;
    while (n < 8 && name[n] != 0 && name[n] != '.') out[n] = static_cast<char>(name[n]), ++n;
    if (name[n] == '.') {
        size_t from = n;
        out[n++] = '.';
        for (size_t i = 1; i <= 3 && name[from + i] != 0; ++i) out[n++] = static_cast<char>(name[from + i]);
    }
    return n;
}

const uint8_t* foundName(const State& s) { return s.fileDialogs.findRecord.data() + kFindRecordNameOffset; }

void showEntry(State& s) {
    auto& field = s.fileDialogs.nameField;
    // All 12 cells are drawn below, so the spaces blank out what a longer previous name left
    // behind.
    field.fill(' ');
    copyShortName(foundName(s), field);
    eraseNameField(s);
    std::array<uint8_t, 5 + 12 + 1> block{};
    // Coordinates go in low byte first: 275 is 0x0113 and is stored as 0x13, 0x01.
    block[0] = static_cast<uint8_t>(kNameFieldX);
    block[1] = static_cast<uint8_t>(kNameFieldX >> 8);
    block[2] = static_cast<uint8_t>(kNameFieldY);
    block[3] = static_cast<uint8_t>(kNameFieldY >> 8);
    block[4] = kNameFieldColour;
    for (size_t i = 0; i < field.size(); ++i) block[5 + i] = static_cast<uint8_t>(field[i]);
    block[17] = kTextEnd;
    drawTextBlock(s, block.data());
}

// The entries one at a time until ENTER or ESC.
bool chooseEntry(State& s) {
    for (;;) {
        // The search starts afresh on each round, so the message can also appear later, once the
        // last matching file is gone.
        if (!s.machine.dos.findFirst("*.kdr")) {
            showDialogMessage(s, kNoFilesMessage);
            waitAnyKey(s);
            return false;
        }
        showEntry(s);
        for (;;) {
            const KeyPress key = s.machine.readKey();
            if (key.character == character::Esc) return false;
            // ENTER returns before findNext is called, which leaves the find record on the name
            // shown.
            if (key.character == character::Enter) return true;
            if (!s.machine.dos.findNext()) break; // after the last name, the first again
            showEntry(s);
        }
    }
}

} // namespace

const uint8_t* const kEditorSelectHelp = kSelectHelp.data();

void drawFileSelect(State& s, const uint8_t* helpBlock) {
    drawDialogBox(s);
    drawTextBlock(s, kSelectTitle.data());
    drawTextBlock(s, helpBlock);
}

bool runFileSelect(State& s, const uint8_t* helpBlock) {
    drawFileSelect(s, helpBlock);
    return chooseEntry(s);
}

void copyLoadName(State& s) {
    auto& name = s.plate.loadName;
    // The longest name fills 12 of the 13 cells, so the zeros put in here always leave one behind
    // it as terminator.
    name.fill(0);
    copyShortName(foundName(s), name);
}

} // namespace quorvan
