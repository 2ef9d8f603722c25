// The page's module: runs plate-viewer or plate-editor (the page's first argument) on the web
// machine, and takes the page's keys.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "document/given_plate.h"
#include "editor/main_loop.h"
#include "platform/dos_files.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_machine.h"
#include "viewer/viewer_loop.h"

namespace {

// The running program's machine, for the page's calls; none before it starts or after it ends.
quorvan::WebMachine* runningMachine = nullptr;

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

} // extern "C"

// The page's arguments: the program, and the file of a plate to start on (fetched by the page).
int main(int argc, char** argv) {
    const bool editor = argc > 1 && std::strcmp(argv[1], "editor") == 0;
    const char* program = editor ? "plate-editor" : "plate-viewer";
    auto machine = std::make_unique<quorvan::WebMachine>();
    if (!machine->dos.directoryOpen()) {
        std::fprintf(stderr, "%s: cannot open the folder of plates\n", program);
        quorvan_ended(2);
        return 2;
    }
    const char* firstPlate = nullptr;
    if (argc > 2) {
        const std::string reason = quorvan::admitGivenPlate(machine->folder(), argv[2]);
        if (!reason.empty()) {
            std::fprintf(stderr, "%s: '%s': %s\n", program, argv[2], reason.c_str());
            quorvan_ended(2);
            return 2;
        }
        firstPlate = quorvan::kGivenPlateName;
    }
    runningMachine = machine.get();
    const int status = editor ? quorvan::runPlateEditor(*machine, firstPlate) : quorvan::runPlateViewer(*machine, firstPlate);
    runningMachine = nullptr;
    quorvan_ended(status);
    return status;
}
