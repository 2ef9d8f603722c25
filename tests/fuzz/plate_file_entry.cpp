// A plate file as both programs meet it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/plate_buffer.h"
#include "document/replay.h"
#include "screens/display.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "graphics/screen.h"
#include "graphics/symbols.h"
#include "platform/headless/headless_machine.h"
#include "support/memory_files.h"

namespace quorvan::fuzz {

namespace {

constexpr const char* kPlateName = "PLATE.KDR";
constexpr size_t kFileMax = kPlateBufferSize; // 12,006

// 25 user symbols, each a different picture, all of whose rows differ from the built-in ones.
Bytes userSymbolFile() {
    Bytes b = {'K', 'D', 'R', kMaxUserSymbols};
    for (int i = 0; i < kMaxUserSymbols; ++i)
        for (int k = 0; k < kSymbolBytes; ++k) b.push_back(static_cast<uint8_t>(0x5A ^ (i * 37 + k * 11)));
    return b;
}

// One program on a machine over a folder kept in memory. The machine is kept from input to
// input; each input gets a fresh state, and the mode set before its replay clears the picture.
struct ProgramOnFolder {
    ProgramOnFolder(std::shared_ptr<MemoryFolder> f, Program p)
        : program(p), folder(std::move(f)), machine(std::make_unique<MemoryFiles>(folder)) {}
    Program program;
    std::shared_ptr<MemoryFolder> folder;
    HeadlessMachine machine;
    std::unique_ptr<State> state;
    // The state as the program starts it; the mode set waits for a plate to draw (see replayLoaded).
    State& start() {
        state = std::make_unique<State>(machine, program);
        machine.clearDisplayStartLog(); // else it grows with every scroll of every input
        return *state;
    }
    const auto& pixels() const { return machine.video.pixels; }
};

// Whether the two programs' pictures are the same.
bool samePictures(const ProgramOnFolder& a, const ProgramOnFolder& b) { return a.pixels() == b.pixels(); }

std::shared_ptr<MemoryFolder> folderWithUserSymbols() {
    auto folder = std::make_shared<MemoryFolder>();
    folder->putFile("user.shp", userSymbolFile());
    return folder;
}

// The display keys: every page forward and one back, the scroll keys, an ignored key, ESC.
std::vector<KeyPress> displayKeys() {
    std::vector<KeyPress> keys;
    for (int i = 0; i < 5; ++i) keys.push_back(keyPressFor(NamedKey::PgUp));
    keys.push_back(keyPressFor(NamedKey::PgDn));
    keys.push_back(keyPressFor(NamedKey::PgDn));
    for (int i = 0; i < 12; ++i) keys.push_back(keyPressFor(NamedKey::Down));
    keys.push_back(keyPressFor(NamedKey::Up));
    keys.push_back(keyPressFor(NamedKey::Home));
    keys.push_back(keyPressFor(NamedKey::End));
    keys.push_back(keyPressFor(NamedKey::F1));
    keys.push_back(*keyPressForCharacter('x'));
    keys.push_back(keyPressFor(NamedKey::Esc));
    return keys;
}

void setLoadName(State& s) {
    s.plate.loadName.fill(0);
    std::memcpy(s.plate.loadName.data(), kPlateName, std::strlen(kPlateName));
}

// What a load must answer, from the sizes and the magic.
LoadResult expectedLoad(const uint8_t* data, size_t size, LoadRule rule) {
    if (rule == LoadRule::WholePlate) {
        if (size < kHeaderSize + 1 || size > kFileMax) return LoadResult::WrongSize;
        return hasMagic(data, size) ? LoadResult::Loaded : LoadResult::NoMagic;
    }
    if (size < kHeaderSize || !hasMagic(data, size)) return LoadResult::NoMagic;
    return LoadResult::Loaded;
}

const char* resultName(LoadResult r) {
    switch (r) {
    case LoadResult::Loaded: return "Loaded";
    case LoadResult::OpenFailed: return "OpenFailed";
    case LoadResult::ReadFailed: return "ReadFailed";
    case LoadResult::CloseFailed: return "CloseFailed";
    case LoadResult::WrongSize: return "WrongSize";
    case LoadResult::NoMagic: return "NoMagic";
    }
    return "?";
}

// Loads the plate into `s` as `rule` says and checks the answer and the bytes taken.
bool loadAndCheck(State& s, const uint8_t* data, size_t size, LoadRule rule, const char* who, std::string& failures) {
    const LoadResult expected = expectedLoad(data, size, rule);
    setLoadName(s);
    const LoadResult got = loadPlate(s, rule);
    if (got != expected) {
        fail(failures, std::string(who) + ": load answered " + resultName(got) + ", the file calls for " +
                           resultName(expected));
        return false;
    }
    if (got != LoadResult::Loaded) return false;
    const size_t taken = std::min(size, kFileMax);
    if (std::memcmp(s.plate.bytes.data(), data, taken) != 0) fail(failures, std::string(who) + ": buffer differs from the file");
    if (taken > kHeaderSize && s.plate.loadedLength != taken - kHeaderSize - 1)
        fail(failures, std::string(who) + ": loaded length is not the file size - 6");
    if (s.plate.undoCount != 0) fail(failures, std::string(who) + ": a load left undo entries");
    return true;
}

// The replay must end where the format says the walk ends.
void checkReplayStop(const State& s, const StreamWalk& walk, const char* who, std::string& failures) {
    if (s.plate.readIndex != walk.stop)
        fail(failures, std::string(who) + ": replay stopped at " + std::to_string(s.plate.readIndex) +
                           ", the records end at " + std::to_string(walk.stop));
}

// Both programs set graphics mode before the file select and the load, and clear rows 0 to 749
// after the load. Without a file select nothing draws in between, so that clear would find the
// rows the mode set has just blanked: the mode set alone gives the same picture, once a plate is
// loaded, and no picture is made for a plate the program does not draw.
void replayLoaded(ProgramOnFolder& p) {
    p.machine.setVideoMode(kGraphicsMode);
    setPlatePalette(*p.state);
    replayPlate(*p.state);
}

// The display loop over every page; ESC gives page 1 back.
void runDisplayKeys(State& s, HeadlessMachine& m, std::string& failures, const char* who) {
    for (const KeyPress& k : displayKeys()) m.pushKey(k);
    runDisplay(s);
    if (s.shared.currentPage != 1) fail(failures, std::string(who) + ": ESC did not give page 1 back");
    if (m.keyWaiting()) fail(failures, std::string(who) + ": the display left keys unread");
}

// The page walk of every page directly, keeping the text origin and colour.
void walkEveryPage(State& s, std::string& failures, const char* who) {
    for (uint16_t page = 1; page <= 5; ++page) {
        s.shared.currentPage = page;
        clearPageArea(s);
        s.shared.textX = 321;
        s.shared.textY = 654;
        s.shared.drawColour = 9;
        redrawPageText(s);
        if (s.shared.textX != 321 || s.shared.textY != 654 || s.shared.drawColour != 9)
            fail(failures, std::string(who) + ": the page walk changed the text origin or colour");
    }
    s.shared.currentPage = 1;
}

bool usesAny(const StreamWalk& w, uint16_t first, uint16_t last) {
    return std::any_of(w.symbolIndices.begin(), w.symbolIndices.end(),
                       [&](uint16_t i) { return i >= first && i <= last; });
}

// The plate, placed in each folder the entry's programs read, and the format's walk of it.
struct Input {
    Input(const uint8_t* d, size_t n)
        : data(d), size(n), walk(std::min(n, kFileMax) > kHeaderSize ? walkStream(d + kHeaderSize, std::min(n, kFileMax) - kHeaderSize)
                                                                      : StreamWalk{}) {}
    const uint8_t* data;
    size_t size;
    StreamWalk walk;
    void placeIn(MemoryFolder& folder) const { folder.putFile(kPlateName, Bytes(data, data + size)); }
};

// The editor's DISPLAY: load and replay (the display keys are the caller's). True when loaded.
bool editorDisplay(ProgramOnFolder& p, const Input& in, std::string& failures) {
    State& s = p.start();
    loadUserSymbols(s);
    s.shared.displayOnly = 1;
    if (!loadAndCheck(s, in.data, in.size, LoadRule::WholePlate, "editor display", failures)) return false;
    replayLoaded(p);
    checkReplayStop(s, in.walk, "editor display", failures);
    return true;
}

// The viewer: its user.shp (or none, as the folder holds), load and replay. True when loaded.
bool viewerDisplay(ProgramOnFolder& p, const Input& in, bool withUserSymbols, const char* who, std::string& failures) {
    State& s = p.start();
    s.shared.displayOnly = 1;
    loadUserSymbols(s);
    if (withUserSymbols && s.symbols.symbolCount != kBuiltInSymbols + kMaxUserSymbols) fail(failures, "viewer: user.shp not taken");
    if (!withUserSymbols && s.symbols.symbolCount != kBuiltInSymbols) fail(failures, "viewer: user symbols without a user.shp");
    if (!loadAndCheck(s, in.data, in.size, LoadRule::FirstBytes, who, failures)) return false;
    replayLoaded(p);
    checkReplayStop(s, in.walk, who, failures);
    return true;
}

} // namespace

// The plate entries check, together, the editor's DISPLAY (beside a user.shp) and LOAD and the
// viewer with and without a user.shp: those that compare two programs' pictures replay the
// plate twice, those that walk the pages with the display keys or LOAD's page walk once.

std::string runPlateFile(const uint8_t* data, size_t size) {
    static const auto symbolsFolder = folderWithUserSymbols();
    static ProgramOnFolder display{symbolsFolder, Program::Editor}, viewer{symbolsFolder, Program::Viewer};
    std::string failures;
    const Input in(data, size);

    // Only symbols 3 and 4 differ between the programs' tables. Each program's load and replay
    // is checked on its own by the keys entries: here both run only where their pictures are
    // compared.
    if (usesAny(in.walk, 3, 4)) return failures;
    in.placeIn(*symbolsFolder);
    if (editorDisplay(display, in, failures) && viewerDisplay(viewer, in, true, "viewer", failures) &&
        !samePictures(viewer, display))
        fail(failures, "viewer and editor display draw the plate differently");
    return failures;
}

std::string runPlateFileKeys(const uint8_t* data, size_t size) {
    static const auto symbolsFolder = folderWithUserSymbols();
    static ProgramOnFolder display{symbolsFolder, Program::Editor};
    std::string failures;
    const Input in(data, size);
    in.placeIn(*symbolsFolder);
    if (!editorDisplay(display, in, failures)) return failures;

    // The display keys over every page, then the editor's DISPLAY empties the plate.
    State& s = *display.state;
    runDisplayKeys(s, display.machine, failures, "editor display");
    emptyPlate(s);
    if (s.plate.appendIndex != 0 || s.plate.stream()[0] != kEndByte || s.plate.undoCount != 0)
        fail(failures, "editor display: the plate was not emptied");
    return failures;
}

std::string runPlateFileViewer(const uint8_t* data, size_t size) {
    static const auto symbolsFolder = folderWithUserSymbols();
    static const auto plainFolder = std::make_shared<MemoryFolder>();
    static ProgramOnFolder viewer{symbolsFolder, Program::Viewer}, plain{plainFolder, Program::Viewer};
    std::string failures;
    const Input in(data, size);
    in.placeIn(*symbolsFolder);
    in.placeIn(*plainFolder);

    // Without a user.shp; then, where no user symbol is placed, beside one too, drawing the same
    // picture (the viewer beside a user.shp is checked on its own by the viewer's keys entry).
    const bool plainLoaded = viewerDisplay(plain, in, false, "plain viewer", failures);
    if (plainLoaded && !usesAny(in.walk, kBuiltInSymbols, kSymbolSlots - 1) &&
        viewerDisplay(viewer, in, true, "viewer", failures) && !samePictures(plain, viewer))
        fail(failures, "a user.shp changed a plate that places no user symbol");
    return failures;
}

std::string runPlateFileViewerKeys(const uint8_t* data, size_t size) {
    static const auto symbolsFolder = folderWithUserSymbols();
    static ProgramOnFolder viewer{symbolsFolder, Program::Viewer};
    std::string failures;
    const Input in(data, size);
    in.placeIn(*symbolsFolder);
    if (viewerDisplay(viewer, in, true, "viewer", failures)) runDisplayKeys(*viewer.state, viewer.machine, failures, "viewer");
    return failures;
}

std::string runPlateFileLoad(const uint8_t* data, size_t size) {
    static const auto plainFolder = std::make_shared<MemoryFolder>();
    static ProgramOnFolder load{plainFolder, Program::Editor};
    std::string failures;
    const Input in(data, size);
    in.placeIn(*plainFolder);

    // The editor's LOAD with the plate alone: replay with the editing screen's decorations, then
    // the plate as the editing session starts on it.
    State& s = load.start();
    loadUserSymbols(s);
    s.symbols.currentSymbol = 5;
    if (loadAndCheck(s, data, size, LoadRule::WholePlate, "editor load", failures)) {
        replayLoaded(load);
        checkReplayStop(s, in.walk, "editor load", failures);
        s.plate.appendIndex = s.plate.loadedLength;
        if (s.plate.appendIndex > kMaxStreamLength) fail(failures, "editor load: appendIndex past 12000");
        walkEveryPage(s, failures, "editor load");
    }
    return failures;
}

} // namespace quorvan::fuzz
