// A plate file as both programs meet it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/plate_buffer.h"
#include "document/replay.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "graphics/screen.h"
#include "graphics/symbols.h"
#include "platform/headless/headless_machine.h"
#include "platform/memory_files.h"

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

// A machine over a folder kept in memory.
struct MemoryMachine {
    explicit MemoryMachine(std::shared_ptr<MemoryFolder> f) : folder(std::move(f)), machine(std::make_unique<MemoryFiles>(folder)) {}
    std::shared_ptr<MemoryFolder> folder;
    HeadlessMachine machine;
};

// The programs of one input, each on its machine, reset in place for every input: the editor's
// DISPLAY and the viewer beside a user.shp, the viewer and the editor's LOAD with the plate alone.
struct Programs {
    std::shared_ptr<MemoryFolder> symbolsFolder = std::make_shared<MemoryFolder>();
    std::shared_ptr<MemoryFolder> plainFolder = std::make_shared<MemoryFolder>();
    MemoryMachine display{symbolsFolder}, viewer{symbolsFolder}, plain{plainFolder};
    std::unique_ptr<State> freshEditor = std::make_unique<State>(display.machine, Program::Editor);
    std::unique_ptr<State> freshViewer = std::make_unique<State>(display.machine, Program::Viewer);
    std::unique_ptr<State> displayState = std::make_unique<State>(display.machine, Program::Editor);
    std::unique_ptr<State> viewerState = std::make_unique<State>(viewer.machine, Program::Viewer);
    std::unique_ptr<State> plainViewerState = std::make_unique<State>(plain.machine, Program::Viewer);
    std::unique_ptr<State> loadState = std::make_unique<State>(plain.machine, Program::Editor);

    Programs() { symbolsFolder->putFile("user.shp", userSymbolFile()); }
    // A state as the program starts it, on its machine in graphics mode.
    State& start(State& s) {
        copyCells(s, s.program == Program::Editor ? *freshEditor : *freshViewer);
        s.machine.setVideoMode(kGraphicsMode);
        return s;
    }
};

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

bool hasMagic(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 'K' && data[1] == 'D' && data[2] == 'R';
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

void replayLoaded(State& s) {
    clearScreen(s);
    setPlatePalette(s);
    replayPlate(s);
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

} // namespace

std::string runPlateFile(const uint8_t* data, size_t size) {
    static Programs programs;
    std::string failures;

    programs.symbolsFolder->putFile(kPlateName, Bytes(data, data + size));
    programs.plainFolder->putFile(kPlateName, Bytes(data, data + size));
    const size_t taken = std::min(size, kFileMax);
    const StreamWalk walk = taken > kHeaderSize ? walkStream(data + kHeaderSize, taken - kHeaderSize) : StreamWalk{};
    auto& displayPixels = programs.display.machine.video.pixels;
    auto& viewerPixels = programs.viewer.machine.video.pixels;

    // The editor's DISPLAY beside a user.shp: load and replay (the display keys come below).
    State& display = programs.start(*programs.displayState);
    loadUserSymbols(display);
    display.shared.displayOnly = 1;
    display.shared.replaying = 1;
    const bool displayLoaded = loadAndCheck(display, data, size, LoadRule::WholePlate, "editor display", failures);
    if (displayLoaded) {
        replayLoaded(display);
        display.shared.replaying = 0;
        checkReplayStop(display, walk, "editor display", failures);
    }

    // The viewer beside the same user.shp.
    State& viewer = programs.start(*programs.viewerState);
    viewer.shared.replaying = 1;
    viewer.shared.displayOnly = 1;
    loadUserSymbols(viewer);
    if (viewer.symbols.symbolCount != kBuiltInSymbols + kMaxUserSymbols) fail(failures, "viewer: user.shp not taken");
    const bool viewerLoaded = loadAndCheck(viewer, data, size, LoadRule::FirstBytes, "viewer", failures);
    if (viewerLoaded) {
        replayLoaded(viewer);
        checkReplayStop(viewer, walk, "viewer", failures);
        // Only symbols 3 and 4 differ between the programs' tables.
        if (displayLoaded && size <= kFileMax && size >= kHeaderSize + 1 && !usesAny(walk, 3, 4) &&
            viewerPixels != displayPixels)
            fail(failures, "viewer and editor display draw the plate differently");
    }

    // The viewer without user.shp: the same picture unless a user symbol is placed.
    {
        State& s = programs.start(*programs.plainViewerState);
        s.shared.replaying = 1;
        s.shared.displayOnly = 1;
        loadUserSymbols(s);
        if (s.symbols.symbolCount != kBuiltInSymbols) fail(failures, "viewer: user symbols without a user.shp");
        if (loadAndCheck(s, data, size, LoadRule::FirstBytes, "plain viewer", failures)) {
            replayLoaded(s);
            checkReplayStop(s, walk, "plain viewer", failures);
            if (viewerLoaded && !usesAny(walk, kBuiltInSymbols, kSymbolSlots - 1) &&
                programs.plain.machine.video.pixels != viewerPixels)
                fail(failures, "a user.shp changed a plate that places no user symbol");
        }
    }

    // The display keys over every page, in both programs; the editor's DISPLAY then empties
    // the plate.
    if (displayLoaded) {
        runDisplayKeys(display, programs.display.machine, failures, "editor display");
        emptyPlate(display);
        if (display.plate.appendIndex != 0 || display.plate.stream()[0] != kEndByte || display.plate.undoCount != 0)
            fail(failures, "editor display: the plate was not emptied");
    }
    if (viewerLoaded) runDisplayKeys(viewer, programs.viewer.machine, failures, "viewer");

    // The editor's LOAD: replay with the editing screen's decorations, then the plate as the
    // editing session starts on it.
    {
        State& s = programs.start(*programs.loadState);
        loadUserSymbols(s);
        s.symbols.currentSymbol = 5;
        s.shared.replaying = 1;
        if (loadAndCheck(s, data, size, LoadRule::WholePlate, "editor load", failures)) {
            replayLoaded(s);
            s.shared.replaying = 0;
            checkReplayStop(s, walk, "editor load", failures);
            s.plate.appendIndex = s.plate.loadedLength;
            if (s.plate.appendIndex > kMaxStreamLength) fail(failures, "editor load: appendIndex past 12000");
            walkEveryPage(s, failures, "editor load");
        }
    }

    return failures;
}

} // namespace quorvan::fuzz
