// The page's module: runs plate-viewer or plate-editor (the page's first argument; then
// --chart-set when the folder is a published set's, which only the viewer reads; last the plate
// to open first, as on the command line) on the web machine, and answers the page's calls.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "document/given_plate.h"
#include "editor/main_loop.h"
#include "editor/unsaved_plate.h"
#include "platform/dos_files.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_machine.h"
#include "viewer/viewer_loop.h"

namespace {

// The running program's machine and state, for the page's calls; none before it starts or
// after it ends.
quorvan::WebMachine* runningMachine = nullptr;
quorvan::State* runningState = nullptr;

EM_JS(void, quorvan_ended, (int status), { Module.quorvanEnded(status); });

} // namespace

extern "C" {

// A keydown of the page: 0 when the key is not the program's (the browser keeps it), 1 when it
// went into the key queue, 2 for the full-screen key.
EMSCRIPTEN_KEEPALIVE int quorvan_key(const char* key, const char* code, int modifiers) {
    const quorvan::BrowserKey k = quorvan::browserKeyDown(key, code, static_cast<unsigned>(modifiers));
    switch (k.use) {
    case quorvan::BrowserKeyUse::Key:
        if (runningMachine) runningMachine->pushKey(k.press);
        return 1;
    case quorvan::BrowserKeyUse::FullScreen: return 2;
    case quorvan::BrowserKeyUse::NotOurs: break;
    }
    return 0;
}

// The page is going away: the program ends as on a quit request, once the page wakes it.
EMSCRIPTEN_KEEPALIVE int quorvan_request_quit() {
    if (!runningMachine) return 0;
    runningMachine->requestQuit();
    return 1;
}

// The page's check of a name it is given for the folder.
EMSCRIPTEN_KEEPALIVE int quorvan_is_short_name(const char* name) {
    return quorvan::DosFiles::isShortName(name) ? 1 : 0;
}

// For the page's text page buttons: the text page of the SID/STAR plate in the program's
// buffer (0 for a plate of another kind), and how many there are.
EMSCRIPTEN_KEEPALIVE int quorvan_text_page() {
    if (!runningState || runningState->plate.plateKind() != 0) return 0;
    return runningState->shared.currentPage;
}
EMSCRIPTEN_KEEPALIVE int quorvan_text_page_count() { return runningState ? runningState->shared.pageCount : 0; }

// 1 while the editor holds drawing that leaving the page would have to keep: the page asks
// before it goes.
EMSCRIPTEN_KEEPALIVE int quorvan_holds_unsaved_drawing() {
    return runningState && runningState->program == quorvan::Program::Editor &&
                   quorvan::holdsUnsavedDrawing(*runningState)
               ? 1
               : 0;
}

} // extern "C"

int main(int argc, char** argv) {
    int next = 2;
    const bool chartSet = argc > next && std::strcmp(argv[next], "--chart-set") == 0;
    if (chartSet) ++next;
    // A chart set is read-only: its folder is the viewer's alone.
    const bool editor = !chartSet && argc > 1 && std::strcmp(argv[1], "editor") == 0;
    const char* firstPlate = argc > next ? argv[next] : nullptr;
    const char* program = editor ? "plate-editor" : "plate-viewer";
    auto machine = std::make_unique<quorvan::WebMachine>(chartSet);
    if (!machine->dos.directoryOpen()) {
        std::fprintf(stderr, "%s: cannot open the folder of plates\n", program);
        quorvan_ended(2);
        return 2;
    }
    // A plate the page fetched from its site is a path, not a name of the folder: it is opened
    // as plate-viewer PLATE opens one.
    if (firstPlate != nullptr && firstPlate[0] == '/') {
        const std::string reason = quorvan::admitGivenPlate(machine->folder(), firstPlate);
        if (!reason.empty()) {
            std::fprintf(stderr, "%s: '%s': %s\n", program, firstPlate, reason.c_str());
            quorvan_ended(2);
            return 2;
        }
        firstPlate = quorvan::kGivenPlateName;
    }
    auto state = std::make_unique<quorvan::State>(*machine, editor ? quorvan::Program::Editor : quorvan::Program::Viewer);
    runningMachine = machine.get();
    runningState = state.get();
    const int status = editor     ? quorvan::runPlateEditor(*state, firstPlate)
                       : chartSet ? quorvan::runPlateViewer(*state, firstPlate, nullptr, quorvan::chartSetHelpText)
                                  : quorvan::runPlateViewer(*state, firstPlate);
    runningMachine = nullptr;
    runningState = nullptr;
    quorvan_ended(status);
    return status;
}
