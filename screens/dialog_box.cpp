/*
 * Draws the box of the file dialogs and puts messages into its name field, which is cleared
 * through the machine's text output while the messages are drawn as text blocks.
 */
#include "screens/dialog_box.h"

#include "graphics/lines.h"
#include "graphics/plate_font.h"

namespace quorvan {

namespace {

constexpr auto kDuplicate = makeTextBlock(275, 212, 10, " -DUP NAME- ");
constexpr auto kNoData = makeTextBlock(275, 212, 10, " -NO DATA-  ");
constexpr auto kNoFiles = makeTextBlock(275, 212, 10, "NO KDR FILES");
// Our own: a save or load that failed says so.
constexpr auto kDiskError = makeTextBlock(275, 212, 10, " -DISK ERR- ");
constexpr auto kReadError = makeTextBlock(275, 212, 10, " -READ ERR- ");

constexpr uint8_t kNameFieldRow = 13;
constexpr uint8_t kNameFieldColumn = 33;

} // namespace

const uint8_t* const kDuplicateMessage = kDuplicate.data();
const uint8_t* const kNoDataMessage = kNoData.data();
const uint8_t* const kNoFilesMessage = kNoFiles.data();
const uint8_t* const kDiskErrorMessage = kDiskError.data();
const uint8_t* const kReadErrorMessage = kReadError.data();

void drawDialogBox(State& s) {
    drawLineTable(s, kDialogFrame);
    drawLineTable(s, kDialogRedBox);
}

// In 8 x 16 cells the blanks cover x 264..359 and y 208..223, so the red lines around them stay
// whole.
void eraseNameField(State& s) {
    s.machine.setTextCursor(kNameFieldRow, kNameFieldColumn);
    s.machine.writeString("            $");
}

void waitAnyKey(State& s) { s.machine.readKey(); }

void showDialogMessage(State& s, const uint8_t* block) {
    // The erasing has to come first: blanks written after the block would wipe out the message.
    eraseNameField(s);
    drawTextBlock(s, block);
}

} // namespace quorvan
