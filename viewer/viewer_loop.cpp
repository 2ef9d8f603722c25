#include "viewer/viewer_loop.h"

#include <memory>

#include "graphics/screen.h"

namespace quorvan {

void viewerEntry(State& s) {
    s.shared.savedVideoMode = s.machine.videoMode();
    s.shared.replaying = 1;
    s.shared.displayOnly = 1;
    setGraphicsMode(s);
    // Until plates can be chosen and shown, the viewer waits for ESC, which ends it as ESC
    // at the file select does.
    while (s.machine.readKey().character != 0x1B) {
    }
    s.machine.setVideoMode(s.shared.savedVideoMode);
}

int runPlateViewer(Machine& machine) {
    auto state = std::make_unique<State>(machine);
    try {
        viewerEntry(*state);
    } catch (const QuitRequested&) {
        machine.setVideoMode(state->shared.savedVideoMode);
    }
    return 0;
}

} // namespace quorvan
