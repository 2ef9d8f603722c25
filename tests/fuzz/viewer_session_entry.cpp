// The viewer from start to end over a folder the input fills, driven by keys from the input.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "counting_files.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "state/state.h"
#include "viewer/viewer_loop.h"

namespace quorvan::fuzz {

namespace {

// ---- The input ----------------------------------------------------------------------------

// Byte 0 is a set of flags, then come the keys, then the files, each after kFileMark.
constexpr std::string_view kFileMark = "FILE:";
constexpr uint8_t kLastIsUserSymbols = 1; // the last file is the user.shp, the others plates
constexpr uint8_t kFirstPlateNamed = 2;   // started on the first plate, as `plate-viewer P1.KDR`
constexpr uint8_t kWholeProgram = 4;      // runPlateViewer, which makes its own state
constexpr size_t kMostFiles = 8;
constexpr size_t kMostKeys = 32; // enough for every screen and key; each plate shown costs replays

// A key byte, modulo 11: the file select's Space, Enter and ESC, the display's keys, and two
// that neither takes (Left, a letter).
KeyPress keyOf(uint8_t b) {
    static const KeyPress kKeys[] = {
        keyPressFor(NamedKey::Space), keyPressFor(NamedKey::Enter), keyPressFor(NamedKey::Esc),
        keyPressFor(NamedKey::Up),    keyPressFor(NamedKey::Down),  keyPressFor(NamedKey::Home),
        keyPressFor(NamedKey::End),   keyPressFor(NamedKey::PgUp),  keyPressFor(NamedKey::PgDn),
        keyPressFor(NamedKey::Left),  *keyPressForCharacter('x'),
    };
    return kKeys[b % std::size(kKeys)];
}

using Folder = std::map<std::string, Bytes>;

struct Input {
    uint8_t flags = 0;
    std::vector<KeyPress> keys;
    Folder files;
    std::string firstPlate; // the first plate's name, when there is one
};

Input readInput(const uint8_t* data, size_t size) {
    Input in;
    if (size == 0) return in;
    in.flags = data[0];
    const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string_view> parts;
    for (size_t from = 0;;) {
        const size_t mark = all.find(kFileMark, from);
        parts.push_back(all.substr(from, mark == std::string_view::npos ? std::string_view::npos : mark - from));
        if (mark == std::string_view::npos || parts.size() == kMostFiles + 1) break;
        from = mark + kFileMark.size();
    }
    for (size_t i = 0; i < parts[0].size() && i < kMostKeys; ++i) in.keys.push_back(keyOf(static_cast<uint8_t>(parts[0][i])));
    for (size_t f = 1; f < parts.size(); ++f) {
        const bool symbols = (in.flags & kLastIsUserSymbols) != 0 && f + 1 == parts.size();
        const std::string name = symbols ? "user.shp" : "P" + std::to_string(f) + ".KDR";
        if (!symbols && f == 1) in.firstPlate = name;
        in.files[name] = Bytes(parts[f].begin(), parts[f].end());
    }
    return in;
}

// ---- Checks -------------------------------------------------------------------------------

struct CheckFailed {};
struct PictureTaken {};

// The viewer's load takes the first bytes of a file of 5 bytes or more that begins with the
// magic; of any other it answers that it holds no plate, which ends the viewer.
bool viewerRefuses(const Bytes& file) { return file.size() < kHeaderSize || !hasMagic(file.data(), file.size()); }

bool samePicture(const VideoMemory& a, const VideoMemory& b) {
    return sameBytes(a.pixels.data(), b.pixels.data(), a.pixels.size()) &&
           sameBytes(reinterpret_cast<const uint8_t*>(a.dac.data()), reinterpret_cast<const uint8_t*>(b.dac.data()),
                     sizeof a.dac) &&
           a.displayStart == b.displayStart;
}

// A viewer started on one plate: its picture when it first waits for a key.
class FirstPictureMachine : public Machine {
public:
    explicit FirstPictureMachine(const std::shared_ptr<MemoryFolder>& folder) : Machine(std::make_unique<MemoryFiles>(folder)) {}
    bool keyWaiting() override { return false; }
    KeyPress readKey() override { throw PictureTaken{}; }
    uint32_t ticks() override { return ticks_++; }

protected:
    void waitForRetraceEnd() override {}

private:
    uint32_t ticks_ = 0;
};

// Where the viewer read a key.
enum class Place { FileSelect, Display };

class ViewerMachine : public Machine {
public:
    explicit ViewerMachine(const std::shared_ptr<MemoryFolder>& f)
        : Machine(std::make_unique<CountingFiles>(f)), folder(f) {
        for (auto& m : fresh_) m = std::make_unique<FirstPictureMachine>(f);
    }

    std::shared_ptr<MemoryFolder> folder;
    State* state = nullptr; // the viewer's, when the entry made it
    const Input* input = nullptr;
    std::string* failures = nullptr;
    size_t next = 0;
    // The last key read, and where.
    std::optional<KeyPress> lastKey;
    Place lastPlace = Place::FileSelect;
    bool quit = false; // the keys ran out, and the viewer was asked to end

    void start(const Input& in, std::string& f) {
        input = &in;
        failures = &f;
        next = 0;
        lastKey.reset();
        lastPlace = Place::FileSelect;
        quit = false;
        shown_.clear();
        shownFile_ = nullptr;
        freshNames_.clear();
        justShown_ = false;
        files().closeAll();
        writesBefore_ = files().writes;
        // The viewer starts in text mode; its own mode set clears every pixel before it draws.
        if (videoMode() != kTextMode) setVideoMode(kTextMode);
    }
    void finish() {
        state = nullptr;
        input = nullptr;
        failures = nullptr;
        files().closeAll();
    }
    CountingFiles& files() { return static_cast<CountingFiles&>(dos); }

    bool keyWaiting() override { return next < input->keys.size(); }
    KeyPress readKey() override {
        check();
        if (next == input->keys.size()) {
            quit = true;
            throw QuitRequested{};
        }
        lastKey = input->keys[next++];
        lastPlace = shown_.empty() ? Place::FileSelect : Place::Display;
        return *lastKey;
    }
    uint32_t ticks() override { return ticks_++; }
    void plateShown(const char* name) override {
        shown_ = name != nullptr ? name : "";
        justShown_ = name != nullptr;
    }

    [[noreturn]] void stop(const std::string& what) {
        fail(*failures, "before key " + std::to_string(next) + ": " + what);
        throw CheckFailed{};
    }

protected:
    void waitForRetraceEnd() override {}

private:
    void check() {
        if (files().writes != writesBefore_) stop("the viewer wrote to the folder");
        const bool display = !shown_.empty();
        if (lastKey && lastPlace == Place::Display && lastKey->character == character::Esc && display)
            stop("ESC left the display on");
        if (!display) return;
        if (justShown_) {
            justShown_ = false;
            const auto file = input->files.find(shown_);
            if (file == input->files.end() || viewerRefuses(file->second))
                stop("the viewer shows " + shown_ + ", which is no plate file of the folder");
            shownFile_ = &file->second;
            checkFreshPicture();
            if (state != nullptr) shownAppendIndex_ = state->plate.appendIndex;
        }
        if (state != nullptr) checkPlateAsRead(*shownFile_);
    }

    // The plate's picture is the one a viewer started on it shows: nothing shown before it
    // changes it. The folder does not change, so each plate's fresh picture is made once an
    // input.
    void checkFreshPicture() {
        const auto known = std::find(freshNames_.begin(), freshNames_.end(), shown_);
        FirstPictureMachine& fresh = *fresh_[static_cast<size_t>(known - freshNames_.begin())];
        if (known == freshNames_.end()) {
            freshNames_.push_back(shown_);
            State& s = freshState_.emplace(fresh, Program::Viewer);
            try {
                viewerEntry(s, shown_.c_str());
                stop("a viewer started on " + shown_ + " did not show it");
            } catch (const PictureTaken&) {
            }
        }
        if (!samePicture(video, fresh.video)) stop(shown_ + " is shown otherwise than a viewer started on it shows it");
    }

    // The viewer records nothing: the buffer holds the file's first bytes, without undo entries.
    void checkPlateAsRead(const Bytes& file) {
        const auto& p = state->plate;
        const size_t taken = std::min<size_t>(file.size(), kPlateBufferSize);
        if (p.undoCount != 0 || p.appendIndex != shownAppendIndex_) stop("the viewer recorded into the plate");
        if (!sameBytes(p.bytes.data(), file.data(), taken)) stop("the plate's buffer is not the file's first bytes");
    }

    std::string shown_;
    // In place from plate to plate: a State is large, and fresh memory for each costs the
    // kernel's time at every page.
    std::optional<State> freshState_;
    // A viewer started on each plate shown, in the order of freshNames_, holding its picture.
    std::unique_ptr<FirstPictureMachine> fresh_[kMostFiles];
    std::vector<std::string> freshNames_;
    const Bytes* shownFile_ = nullptr;
    bool justShown_ = false;
    uint16_t shownAppendIndex_ = 0;
    uint64_t writesBefore_ = 0;
    uint32_t ticks_ = 0;
};

// Whether the folder holds a file the file select lists.
bool listsAPlate(const Folder& files) {
    return std::any_of(files.begin(), files.end(), [](const auto& f) { return f.first.ends_with(".KDR"); });
}

// Why the viewer may end by itself: ESC at the file select; any key after the file select said
// there are no plate files; a plate file without the magic, which ends the viewer as its load
// says.
void checkEnd(ViewerMachine& m, const Input& in, const State* s, std::string& failures) {
    if (m.videoMode() != kTextMode) fail(failures, "the viewer ended in another mode than it started in");
    if (!m.lastKey) {
        // Only a first plate it refuses ends it before any key.
        const auto first = in.files.find(in.firstPlate);
        if (!(in.flags & kFirstPlateNamed) || first == in.files.end() || !viewerRefuses(first->second))
            fail(failures, "the viewer ended before it read a key");
        return;
    }
    if (m.lastPlace == Place::Display) {
        fail(failures, "the viewer ended from the display");
        return;
    }
    if (m.lastKey->character == character::Esc || !listsAPlate(in.files)) return;
    if (m.lastKey->character == character::Enter && s != nullptr) {
        const auto file = in.files.find(s->plate.loadName.data());
        if (file != in.files.end() && viewerRefuses(file->second)) return;
    }
    if (m.lastKey->character == character::Enter && s == nullptr) return; // the state is the program's
    fail(failures, "the viewer ended at the file select on a key other than ESC");
}

struct Viewer {
    std::shared_ptr<MemoryFolder> folder = std::make_shared<MemoryFolder>();
    ViewerMachine machine{folder};
    std::optional<State> state; // in place from input to input, as the fresh viewer's
};

} // namespace

std::string runViewerSession(const uint8_t* data, size_t size) {
    static Viewer viewer;
    std::string failures;
    const Input in = readInput(data, size);
    ViewerMachine& m = viewer.machine;
    viewer.folder->clear();
    for (const auto& [name, bytes] : in.files) viewer.folder->putFile(name, bytes);
    struct EndOfInput {
        Viewer& v;
        ~EndOfInput() {
            v.machine.finish();
            v.folder->clear();
        }
    } endOfInput{viewer};
    m.start(in, failures);
    const char* first = (in.flags & kFirstPlateNamed) && !in.firstPlate.empty() ? in.firstPlate.c_str() : nullptr;
    try {
        if (in.flags & kWholeProgram) {
            // The program's entry catches the quit request itself.
            runPlateViewer(m, first);
            if (!m.quit) checkEnd(m, in, nullptr, failures);
        } else {
            State& s = viewer.state.emplace(m, Program::Viewer);
            m.state = &s;
            try {
                viewerEntry(s, first);
                checkEnd(m, in, &s, failures);
            } catch (const QuitRequested&) {
            }
        }
    } catch (const CheckFailed&) {
    }
    return failures;
}

} // namespace quorvan::fuzz
