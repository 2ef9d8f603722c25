#include "editor/unsaved_plate.h"

#include <cstdio>
#include <cstring>

#include "document/plate_buffer.h"

namespace quorvan {

namespace {

// On standard error, and in the window where there is one.
void tellUser(State& s, const char* line) {
    std::fprintf(stderr, "%s\n", line);
    s.machine.notice(line);
}

} // namespace

bool holdsUnsavedDrawing(const State& s) {
    // An empty plate holds nothing to keep, even when all its drawing was undone, and a plate
    // undone back to the file it was loaded from is that file.
    return plateUnsaved(s) && s.plate.appendIndex != 0;
}

bool keepUnsavedPlate(State& s) {
    if (!holdsUnsavedDrawing(s)) return true;
    char line[160];
    for (char n = '1'; n <= '9'; ++n) {
        char name[kNameSize] = "UNSAVED?.KDR";
        name[7] = n;
        std::memcpy(s.plate.saveName.data(), name, kNameSize);
        const SaveResult result = savePlate(s);
        if (result == SaveResult::Saved) {
            std::snprintf(line, sizeof line, "plate-editor: the unsaved plate was kept as %s", name);
            tellUser(s, line);
            return true;
        }
        // A name that could not be made (taken, even meanwhile) gives way to the next one; a
        // failed write would fail for every name.
        if (result != SaveResult::CreateFailed && result != SaveResult::CloseFailed) {
            std::snprintf(line, sizeof line, "plate-editor: the unsaved plate could not be saved: writing %s failed",
                          name);
            tellUser(s, line);
            return false;
        }
    }
    tellUser(s, "plate-editor: the unsaved plate could not be saved: UNSAVED1.KDR to UNSAVED9.KDR all exist or "
                "cannot be created");
    return false;
}

} // namespace quorvan
