#include "editor/dialog_box.h"

#include "graphics/lines.h"
#include "graphics/plate_font.h"

namespace quorvan {

namespace {

// A double frame, the rule under the title, and the small red box for names and messages.
constexpr FrameLine kDialogBox[] = {
    {160, 80, 470, 80, 7, 0},    // inner top
    {470, 80, 470, 260, 7, 0},   // inner right
    {470, 260, 160, 260, 7, 0},  // inner bottom
    {160, 260, 160, 80, 7, 0},   // inner left
    {155, 75, 475, 75, 7, 0},    // outer top
    {475, 75, 475, 265, 7, 0},   // outer right
    {475, 265, 155, 265, 7, 0},  // outer bottom
    {155, 265, 155, 75, 7, 0},   // outer left
    {160, 125, 470, 125, 7, 0},  // title rule
    {255, 199, 368, 199, 12, 0}, // red box top
    {368, 199, 368, 231, 12, 0}, // red box right
    {368, 231, 255, 231, 12, 0}, // red box bottom
    {255, 231, 255, 199, 12, 0}, // red box left
};

// Each message takes twelve characters, shorter words padded with blanks: " -NO DATA-  " is 1 + 9
// + 2.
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

void drawDialogBox(State& s) { drawLineTable(s, kDialogBox); }

void eraseNameField(State& s) {
    s.machine.setTextCursor(kNameFieldRow, kNameFieldColumn);
    // The dollar sign ends the string, DOS fashion, and is not one of the twelve blanks.
    s.machine.writeString("            $");
}

void waitAnyKey(State& s) { s.machine.readKey(); }

void showDialogMessage(State& s, const uint8_t* block) {
    eraseNameField(s);
    drawTextBlock(s, block);
}

} // namespace quorvan
