#include "editor/main_loop.h"

#include <memory>

#include "editor/main_menu.h"
#include "editor/unsaved_plate.h"
#include "graphics/screen.h"

namespace quorvan {

void resetEditingSession(State& s) {
    s.editor.leaveRequest = 0;
    s.editor.editMode = EditMode::Graphics;
    s.editor.commandKey = 0;
    s.editor.currentRegion = 0;
}

namespace {
void startUp(State& s) {
    s.machine.dos.setTransferArea(s.editor.findRecord.data());
    s.shared.savedVideoMode = s.machine.videoMode();
    setGraphicsMode(s);
}
} // namespace

void mainEntry(State& s) {
    startUp(s);
    for (;;) {
        resetEditingSession(s);
        setGraphicsMode(s);
        showMainMenu(s);
        if (s.editor.menuChoice == kQuitChoice) {
            s.machine.setVideoMode(s.shared.savedVideoMode);
            return;
        }
        // The other rows come back to the menu until their work is built.
    }
}

int runPlateEditor(Machine& machine) {
    auto state = std::make_unique<State>(machine);
    try {
        mainEntry(*state);
    } catch (const QuitRequested&) {
        keepUnsavedPlate(*state);
        machine.setVideoMode(state->shared.savedVideoMode);
    }
    return 0;
}

} // namespace quorvan
