/*
 * Asks for the name a plate will be saved under and leaves it in saveName; writing the file is up
 * to the caller after a true result. Typed characters gather in nameWork, get the extension and
 * are then looked up on the disk. An empty plate, ESC and a name already in use each give false.
 */
#include "editor/save_dialog.h"

#include <cstring>

#include "screens/dialog_box.h"
#include "graphics/plate_font.h"
#include "graphics/screen.h"

namespace quorvan {

namespace {

constexpr auto kSaveTitle = makeTextBlock(225, 100, 10, "    OUTPUT FILE NAME INPUT   ");
constexpr auto kSaveHelp = makeTextBlock(170, 140, 10,
    " Type in an 8 character file name then press the\r"
    " return key. A KDR extender will be added to the\r"
    " file name. If a duplicate file name exists the \r"
    " message (DUP NAME) will appear in the box then \r"
    " press any key to proceed. Press ESC to abort.  ");

constexpr uint16_t kTypingX = 276, kTypingY = 212;
constexpr uint8_t kTypingColour = 14;
constexpr uint16_t kMaxNameLength = 8;

// ENTER, A to Z, a to z, 1 to 9, 0, ESC: 64 codes. Backspace is not among them.
bool acceptedInName(uint8_t c) {
    return c == character::Enter || c == character::Esc || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

bool runSaveDialog(State& s) {
    auto& d = s.fileDialogs;
    clearScreen(s);
    drawDialogBox(s);
    drawTextBlock(s, kSaveTitle.data());
    drawTextBlock(s, kSaveHelp.data());
    if (s.plate.appendIndex == 0) {
        showDialogMessage(s, kNoDataMessage);
        waitAnyKey(s);
        return false;
    }
    // The typing borrows drawColour, so both ways out of the loop must put the kept value back.
    const uint8_t keptColour = s.shared.drawColour;
    s.shared.drawColour = kTypingColour;
    uint16_t x = kTypingX;
    d.nameLength = 0;
    d.nameWork.fill(' ');
    // The eighth character ends the loop at once, without ENTER.
    while (d.nameLength < kMaxNameLength) {
        const uint8_t c = s.machine.readKey().character;
        // Extended keys arrive with character 0, which is refused here as well.
        if (!acceptedInName(c)) continue;
        if (c == character::Esc) {
            s.shared.drawColour = keptColour;
            return false;
        }
        if (c == character::Enter) {
            if (d.nameLength == 0) continue; // no name yet: keep waiting for one
            break;
        }
        d.nameWork[d.nameLength++] = static_cast<char>(c);
        drawGlyph(s, c, x, kTypingY, kTypingColour);
        x = static_cast<uint16_t>(x + kGlyphAdvance);
    }
    s.shared.drawColour = keptColour;
    // The five bytes include the ending zero: for "AB" the extension fills bytes 2 to 5 and the
    // zero byte 6, cutting off the blanks behind it. The longest name takes 8 + 5 = 13 bytes.
    std::memcpy(d.nameWork.data() + d.nameLength, ".KDR", 5);
    std::memcpy(s.plate.saveName.data(), d.nameWork.data(), kNameSize);
    // saveName is already overwritten at this point, so after a duplicate it holds the refused
    // name and only the result tells the caller not to save.
    if (s.machine.dos.findFirst(s.plate.saveName.data())) {
        showDialogMessage(s, kDuplicateMessage);
        waitAnyKey(s);
        return false;
    }
    return true;
}

} // namespace quorvan
