#include "editor/main_loop.h"

#include <array>
#include <cctype>
#include <cstring>
#include <memory>

#include "document/plate_buffer.h"
#include "document/plate_frames.h"
#include "document/replay.h"
#include "editor/editing_session.h"
#include "editor/main_menu.h"
#include "editor/save_dialog.h"
#include "editor/status_row.h"
#include "editor/unsaved_plate.h"
#include "graphics/screen.h"
#include "graphics/symbols.h"
#include "screens/dialog_box.h"
#include "screens/display.h"
#include "screens/file_select.h"
#include "title/title_sequence.h"

namespace quorvan {

void resetEditingSession(State& s) {
    s.editor.leaveRequest = 0;
    s.editor.editMode = EditMode::Graphics;
    s.editor.commandKey = 0;
    s.editor.currentRegion = 0;
}

void showNewPlate(State& s, uint16_t choice) {
    clearScreen(s);
    // The RESERVED rows leave the screen blank, with no frame.
    if (choice <= static_cast<uint16_t>(PlateKind::Approach)) {
        s.plate.setPlateKind(choice);
        drawPlateFrame(s);
        drawStatusItems(s);
    }
}

void startUp(State& s) {
    s.machine.dos.setTransferArea(s.fileDialogs.findRecord.data());
    showTitlePicture(s); // records the video mode in force and leaves the graphics mode set
    loadUserSymbols(s);
}

namespace {

void saveChoice(State& s) {
    if (!runSaveDialog(s)) return;
    if (savePlate(s) != SaveResult::Saved) {
        // Nothing was saved, and nothing is left behind: the user is told so.
        showDialogMessage(s, kDiskErrorMessage);
        waitAnyKey(s);
        return;
    }
    // The plate in memory is that file now, under the name it was made with.
    std::array<char, kNameSize> made{};
    for (size_t i = 0; i + 1 < made.size() && s.plate.saveName[i] != 0; ++i)
        made[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s.plate.saveName[i])));
    s.machine.plateShown(made.data());
}

// The load shared by LOAD and DISPLAY, of the file named by loadName and known to the user as
// `shownName`. A file that cannot be read, or is too short or too long, is reported; one
// without the magic returns silently. Either way the plate in memory is left as it was. A file
// that does replace the plate first has the drawing it would wipe out kept in a file of its own.
bool loadNamedPlate(State& s, const char* shownName) {
    const LoadResult result = readPlateFile(s);
    if (result == LoadResult::Loaded) {
        keepUnsavedPlate(s);
        takeReadPlate(s);
        // The plate holds the file's records and no others, shown or edited.
        s.plate.appendIndex = s.plate.loadedLength;
        s.machine.plateShown(shownName);
        return true;
    }
    if (result != LoadResult::NoMagic) {
        showDialogMessage(s, kReadErrorMessage);
        waitAnyKey(s);
    }
    return false;
}

// The file select, then the load. Both choices that come here do so from the main menu.
bool chooseAndLoad(State& s) {
    clearScreen(s);
    if (!runFileSelect(s)) return false;
    copyLoadName(s);
    return loadNamedPlate(s, s.plate.loadName.data());
}

// The loaded plate on a cleared screen in the plate palette, from its first text page as a
// program just started shows it, whatever page an earlier plate was left on (replay starts
// from a fresh program's cells otherwise). The user's symbol selection survives the replay, as
// it survives an undo.
void replayLoadedPlate(State& s) {
    const uint16_t selected = s.symbols.currentSymbol;
    s.shared.currentPage = 1;
    clearScreen(s);
    setPlatePalette(s);
    replayPlate(s, drawStatusItems);
    s.symbols.currentSymbol = selected;
}

// The plate just loaded, shown and open for editing until the user leaves the session.
void editLoadedPlate(State& s) {
    replayLoadedPlate(s);
    resetEditingSession(s);
    // New records go after the loaded ones (the load put appendIndex there). A damaged file's
    // last byte need not be the end byte; the plate being edited has its end byte at
    // appendIndex, as every plate being edited has (the first append writes there anyway).
    s.plate.stream()[s.plate.appendIndex] = kEndByte;
    // F6 removes the last record, drawn now or loaded.
    putRecordsOnUndoStack(s);
    s.shared.drawColour = s.editor.defaultColour;
    runEditingSession(s);
}

void loadChoice(State& s) {
    if (chooseAndLoad(s)) editLoadedPlate(s);
}

// The plate the program was started on, loaded as LOAD loads a chosen file.
void loadFirstPlate(State& s, const char* name, const char* shownName) {
    resetEditingSession(s);
    s.editor.menuChoice = kLoadChoice;
    setGraphicsMode(s);
    clearScreen(s);
    s.plate.loadName.fill(0);
    std::strncpy(s.plate.loadName.data(), name, s.plate.loadName.size() - 1);
    if (loadNamedPlate(s, shownName != nullptr ? shownName : name)) editLoadedPlate(s);
}

void displayChoice(State& s) {
    s.shared.displayOnly = 1;
    if (!chooseAndLoad(s)) {
        s.shared.displayOnly = 0;
        return;
    }
    replayLoadedPlate(s);
    runDisplay(s);
    s.shared.drawColour = s.editor.defaultColour;
    emptyPlate(s);
    s.machine.plateShown(nullptr);
    s.shared.displayOnly = 0;
}

// START and RESERVED rows begin an empty plate, so records of an earlier plate are never
// saved unseen with the new one; drawing of that plate that was never saved is kept first.
void newPlateChoice(State& s) {
    keepUnsavedPlate(s);
    emptyPlate(s);
    s.machine.plateShown(nullptr);
    showNewPlate(s, s.editor.menuChoice);
    setPlatePalette(s);
    runEditingSession(s);
}

} // namespace

void mainEntry(State& s, const char* firstPlate, const char* firstPlateName) {
    startUp(s);
    if (firstPlate != nullptr) loadFirstPlate(s, firstPlate, firstPlateName);
    runMainMenu(s);
}

void runMainMenu(State& s) {
    for (;;) {
        resetEditingSession(s);
        showMainMenu(s);
        switch (s.editor.menuChoice) {
        case kQuitChoice:
            s.machine.setVideoMode(s.shared.savedVideoMode);
            return;
        case kSaveChoice: saveChoice(s); break;
        case kLoadChoice: loadChoice(s); break;
        case kDisplayChoice: displayChoice(s); break;
        default: newPlateChoice(s); break;
        }
    }
}

int runPlateEditor(Machine& machine, const char* firstPlate, const char* firstPlateName) {
    auto state = std::make_unique<State>(machine);
    return runPlateEditor(*state, firstPlate, firstPlateName);
}

int runPlateEditor(State& s, const char* firstPlate, const char* firstPlateName) {
    try {
        mainEntry(s, firstPlate, firstPlateName);
    } catch (const QuitRequested&) {
        closeOpenTextRecord(s);
        keepUnsavedPlate(s);
        s.machine.setVideoMode(s.shared.savedVideoMode);
    }
    return 0;
}

} // namespace quorvan
