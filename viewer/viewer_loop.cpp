/*
 * Runs the viewer as one loop: choose a plate, load it, replay it onto the screen and display it
 * until the user leaves it, then choose again. The state record carries the plate's name and the
 * saved video mode between the steps. Both ways out, the normal one and a quit request thrown from
 * within, put that video mode back.
 */
#include "viewer/viewer_loop.h"

#include <cstring>
#include <memory>

#include "document/plate_buffer.h"
#include "document/replay.h"
#include "graphics/plate_font.h"
#include "graphics/screen.h"
#include "graphics/symbols.h"
#include "screens/display.h"
#include "screens/file_select.h"

namespace quorvan {

namespace {

constexpr auto kViewerHelp = makeTextBlock(170, 140, 10,
    "   Press the SPACEBAR to view the names of all  \r"
    " available image files in the red box. Press the\r"
    " ENTER key to display the image file whose name \r"
    " is in the box. To exit the display module and  \r"
    " return to DOS or to clear an error press ESC.  ");
// In a published chart set's viewer, ESC at the file select leaves for the set's pages.
constexpr auto kChartSetHelp = makeTextBlock(170, 140, 10,
    "   Press the SPACEBAR to view the names of all  \r"
    " available image files in the red box. Press the\r"
    " ENTER key to display the image file whose name \r"
    " is in the box. To go back to the pages of the  \r"
    " chart set or to clear an error press ESC.      ");

} // namespace

const uint8_t* const viewerHelpText = kViewerHelp.data();
const uint8_t* const chartSetHelpText = kChartSetHelp.data();

void viewerEntry(State& s, const char* firstPlate, const char* firstPlateName, const uint8_t* helpText) {
    // The viewer never decorates a plate: every shared routine runs as it does while the
    // editor displays one.
    s.shared.displayOnly = 1;
    // Must come before setGraphicsMode, or the mode restored at the end would be the viewer's own.
    s.shared.savedVideoMode = s.machine.videoMode();
    loadUserSymbols(s);
    for (;;) {
        setGraphicsMode(s);
        s.machine.dos.setTransferArea(s.fileDialogs.findRecord.data());
        // Points into the buffer itself, so it also shows the name that copyLoadName puts there
        // later.
        const char* shownName = s.plate.loadName.data();
        if (firstPlate != nullptr) {
            s.plate.loadName.fill(0);
            // The zero fill and the size less one keep the name terminated; a longer name is cut.
            std::strncpy(s.plate.loadName.data(), firstPlate, s.plate.loadName.size() - 1);
            if (firstPlateName != nullptr) shownName = firstPlateName;
            // Cleared before loading, so the next pass goes to the file select even if this plate
            // proves unreadable.
            firstPlate = nullptr;
        } else {
            if (!runFileSelect(s, helpText)) break;
            copyLoadName(s);
        }
        const LoadResult result = loadPlate(s, LoadRule::FirstBytes);
        // NoMagic ends the whole viewer, unlike the other failures, which only lead back to the
        // file select.
        if (result == LoadResult::NoMagic) break;
        if (result != LoadResult::Loaded) continue; // unreadable: back to the file select
        s.machine.plateShown(shownName);
        clearScreen(s);
        setPlatePalette(s);
        replayPlate(s);
        runDisplay(s);
        s.machine.plateShown(nullptr);
    }
    s.machine.setVideoMode(s.shared.savedVideoMode);
}

int runPlateViewer(Machine& machine, const char* firstPlate, const char* firstPlateName) {
    auto state = std::make_unique<State>(machine, Program::Viewer);
    // Passes no help text, so the default viewerHelpText applies.
    return runPlateViewer(*state, firstPlate, firstPlateName);
}

int runPlateViewer(State& s, const char* firstPlate, const char* firstPlateName, const uint8_t* helpText) {
    try {
        viewerEntry(s, firstPlate, firstPlateName, helpText);
    } catch (const QuitRequested&) {
        // The exception skips the last line of viewerEntry, so the mode is restored here; the
        // status is still 0.
        s.machine.setVideoMode(s.shared.savedVideoMode);
    }
    return 0;
}

} // namespace quorvan
