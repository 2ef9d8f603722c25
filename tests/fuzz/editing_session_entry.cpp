// The editor driven by fuzz bytes as keys, its plate checked after every key.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "document/plate_buffer.h"
#include "editor/main_loop.h"
#include "editor/unsaved_plate.h"
#include "graphics/symbols.h"
#include "counting_files.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "support/memory_files.h"
#include "title/title_sequence.h"

namespace quorvan::fuzz {

namespace {

// ---- Seed folders -------------------------------------------------------------------------

// A plate file built record by record.
class PlateFile {
public:
    explicit PlateFile(uint16_t kind) : b_{'K', 'D', 'R', uint8_t(kind), uint8_t(kind >> 8)} {}
    PlateFile& line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour) {
        byte(0), word(x1), word(y1), word(x2), word(y2), byte(colour), byte(0);
        return *this;
    }
    PlateFile& ellipse(uint16_t cx, uint16_t cy, uint16_t rx, uint16_t ry, uint8_t colour) {
        byte(1), word(cx), word(cy), word(rx), word(ry), word(638), word(465), word(1), word(20), byte(colour);
        return *this;
    }
    PlateFile& symbol(uint16_t x, uint16_t y, uint16_t index, uint8_t colour) {
        byte(2), word(x), word(y), word(index), byte(colour);
        return *this;
    }
    PlateFile& fill(uint16_t x, uint16_t y, uint8_t colour) {
        byte(3), word(x), word(y), byte(colour);
        return *this;
    }
    PlateFile& text(uint16_t x, uint16_t y, uint16_t page, uint8_t colour, const std::string& chars) {
        byte(4), word(x), word(y), word(static_cast<uint16_t>(chars.size())), word(page), byte(colour);
        for (char c : chars) byte(static_cast<uint8_t>(c));
        return *this;
    }
    PlateFile& raw(const Bytes& more) {
        b_.insert(b_.end(), more.begin(), more.end());
        return *this;
    }
    Bytes end() const {
        Bytes done = b_;
        done.push_back(kEndByte);
        return done;
    }
    const Bytes& bytes() const { return b_; }

private:
    void byte(uint8_t v) { b_.push_back(v); }
    void word(uint16_t v) { byte(uint8_t(v)), byte(uint8_t(v >> 8)); }
    Bytes b_;
};

using Folder = std::map<std::string, Bytes>;

Folder approachFolder() {
    Folder f;
    f["DEMO.KDR"] = PlateFile(2)
                        .line(250, 300, 390, 300, 7)
                        .line(250, 306, 390, 306, 7)
                        .line(250, 300, 250, 306, 7)
                        .ellipse(120, 303, 30, 30, 1)
                        .symbol(300, 250, 20, 12)
                        .fill(300, 303, 14)
                        .text(290, 290, 0, 14, "RWY 27")
                        .text(95, 260, 0, 11, "HOLD")
                        .end();
    Bytes shp = {'K', 'D', 'R', 3};
    for (int i = 0; i < 3 * kSymbolBytes; ++i) shp.push_back(static_cast<uint8_t>(0x81 + i * 7));
    f["user.shp"] = shp;
    return f;
}

Folder fullFolder() {
    Folder f;
    PlateFile full(0);
    for (int i = 0; i < 1999; ++i) full.fill(700, 800, 3); // outside the picture: fills nothing
    f["FULL.KDR"] = full.end();                            // stream 11,994 bytes: room for one fill
    f["TINY.KDR"] = PlateFile(2).end();
    return f;
}

Folder damagedFolder() {
    Folder f;
    // Bytes after the end byte, and a last byte that is no end byte.
    f["DAMAGED.KDR"] = PlateFile(1).line(10, 30, 600, 700, 4).raw({kEndByte, 3, 1, 0, 7}).bytes();
    // A text record whose count runs past the file.
    f["CUT.KDR"] = PlateFile(0).fill(100, 100, 2).raw({4, 10, 0, 30, 0, 200, 0, 0, 0, 5, 'A', 'B'}).bytes();
    f["KIND9.KDR"] = PlateFile(9).line(0, 0, 65535, 65535, 0x1C).symbol(2, 2, 60000, 5).end();
    f["NOMAGIC.KDR"] = {'X', 'Y', 'Z', 0, 0, kEndByte};
    f["SHORT.KDR"] = {'K', 'D', 'R', 0, 0};
    Bytes longFile = PlateFile(0).bytes();
    longFile.resize(kPlateBufferSize + 1, kEndByte);
    f["LONG.KDR"] = longFile;
    return f;
}

Folder emptyFolder() { return {}; }

Folder pagesFolder() {
    Folder f;
    PlateFile pages(0);
    for (uint16_t page = 0; page <= 6; ++page) pages.text(4, static_cast<uint16_t>(547 + 9 * page), page, 10, "PAGE");
    pages.raw({4, 4, 0, 0x2F, 2, 0, 0, 1, 0, 9}); // count 0
    f["PAGES.KDR"] = pages.end();
    for (char n = '1'; n <= '9'; ++n) f[std::string("UNSAVED") + n + ".KDR"] = PlateFile(1).fill(50, 50, 6).end();
    return f;
}

const std::vector<Folder>& seedFolders() {
    static const std::vector<Folder> folders = {approachFolder(), fullFolder(), damagedFolder(), emptyFolder(),
                                                pagesFolder()};
    return folders;
}

// ---- Keys ---------------------------------------------------------------------------------

// Byte to key: printable ASCII types itself; 0x08, 0x09, 0x0D, 0x1B are Backspace, Tab, Enter,
// ESC; 0x80..0x89 F1..F10; 0x8A..0x93 the arrows, Home, End, PgUp, PgDn, Ins, Del;
// 0x94..0x9D Shift+F1..F10; 0xA0..0xAB an arrow (Up, Down, Left, Right) 4, 16 or 64 times (no
// more: every key costs a check, and a longer move is a few bytes of these);
// 0xFF the raw character and scan code of the next two bytes; any other byte is its own
// character code with scan code 0. At most kMaxKeys keys: a session stays a few seconds long.
constexpr size_t kMaxKeys = 10000;
std::vector<KeyPress> decodeKeys(const uint8_t* data, size_t size) {
    static constexpr NamedKey kMoves[] = {NamedKey::Up, NamedKey::Down, NamedKey::Left, NamedKey::Right};
    static constexpr NamedKey kNamed[] = {NamedKey::Up,   NamedKey::Down, NamedKey::Left, NamedKey::Right, NamedKey::Home,
                                          NamedKey::End,  NamedKey::PgUp, NamedKey::PgDn, NamedKey::Ins,   NamedKey::Del};
    static constexpr int kRepeats[] = {4, 16, 64};
    std::vector<KeyPress> keys;
    for (size_t i = 0; i < size && keys.size() < kMaxKeys; ++i) {
        const uint8_t b = data[i];
        if (b >= 0x20 && b <= 0x7E) {
            keys.push_back(*keyPressForCharacter(static_cast<char>(b)));
        } else if (b == 0x08) {
            keys.push_back(keyPressFor(NamedKey::Backspace));
        } else if (b == 0x09) {
            keys.push_back(keyPressFor(NamedKey::Tab));
        } else if (b == 0x0D) {
            keys.push_back(keyPressFor(NamedKey::Enter));
        } else if (b == 0x1B) {
            keys.push_back(keyPressFor(NamedKey::Esc));
        } else if (b >= 0x80 && b <= 0x89) {
            keys.push_back(keyPressFor(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (b - 0x80))));
        } else if (b >= 0x8A && b <= 0x93) {
            keys.push_back(keyPressFor(kNamed[b - 0x8A]));
        } else if (b >= 0x94 && b <= 0x9D) {
            keys.push_back(keyPressFor(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (b - 0x94)), Modifier::Shift));
        } else if (b >= 0xA0 && b <= 0xAB) {
            const KeyPress k = keyPressFor(kMoves[(b - 0xA0) % 4]);
            keys.insert(keys.end(), kRepeats[(b - 0xA0) / 4], k);
        } else if (b == 0xFF && i + 2 < size) {
            keys.push_back({data[i + 1], data[i + 2]});
            i += 2;
        } else {
            keys.push_back({b, 0});
        }
    }
    return keys;
}

// ---- Checks -------------------------------------------------------------------------------

struct CheckFailed {};

// The plate buffer's invariants while a plate is being edited, by a walk of the whole undo
// stack: empty when they hold, else what broke.
std::string plateInvariants(const State& s) {
    const auto& p = s.plate;
    const uint8_t* st = p.stream();
    const bool textOpen = s.editor.typedCount != 0;
    if (p.appendIndex > kMaxStreamLength) return "appendIndex " + std::to_string(p.appendIndex) + " past 12000";
    if (!textOpen && st[p.appendIndex] != kEndByte) return "no end byte at appendIndex " + std::to_string(p.appendIndex);
    if (!textOpen && p.streamBytes != p.appendIndex + 1) return "the stream's extent is not appendIndex + 1";
    if (p.undoCount > kUndoCapacity) return "undoCount past the stack";
    for (uint16_t i = 0; i < p.undoCount; ++i) {
        const uint16_t at = p.undoStack[i];
        auto entry = [&] { return "undo entry " + std::to_string(i) + " (" + std::to_string(at) + ")"; };
        if (at >= p.appendIndex) return entry() + " not below appendIndex " + std::to_string(p.appendIndex);
        if (i > 0 && at <= p.undoStack[i - 1]) return entry() + " not above the one before";
        const bool top = i + 1 == p.undoCount;
        const size_t next = top ? p.appendIndex : p.undoStack[i + 1];
        size_t size = 0;
        if (top && textOpen) {
            if (st[at] != 4 || at != p.textRecordStart) return "the open text record is not the top undo entry";
            size = 10 + static_cast<size_t>(s.editor.typedCount);
        } else {
            size = recordSizeAt(st, kStreamCapacity, at);
            if (size == 0) return entry() + " is no record start";
        }
        if (at + size != next) return entry() + ": its record does not end where the next begins";
    }
    return {};
}

// The plate as plateInvariants last found it sound: its counts, the stream up to and with the
// byte at appendIndex, and the undo stack. Most keys (a move of the crosshair, a menu) leave
// all of them as they were, and then the walk would find what it found before: comparing them
// a word at a time costs less than walking a full undo stack at every key.
class SoundPlate {
public:
    bool unchangedIn(const State& s) const {
        const auto& p = s.plate;
        return known_ && p.appendIndex == appendIndex_ && p.undoCount == undoCount_ &&
               p.streamBytes == streamBytes_ && p.textRecordStart == textRecordStart_ &&
               s.editor.typedCount == typedCount_ && sameBytes(stream_.data(), p.stream(), p.appendIndex + 1u) &&
               sameBytes(reinterpret_cast<const uint8_t*>(undo_.data()), reinterpret_cast<const uint8_t*>(p.undoStack.data()),
                         p.undoCount * sizeof(uint16_t));
    }
    void take(const State& s) {
        const auto& p = s.plate;
        known_ = true;
        appendIndex_ = p.appendIndex, undoCount_ = p.undoCount, streamBytes_ = p.streamBytes;
        textRecordStart_ = p.textRecordStart, typedCount_ = s.editor.typedCount;
        std::copy_n(p.stream(), p.appendIndex + 1u, stream_.begin());
        std::copy_n(p.undoStack.begin(), p.undoCount, undo_.begin());
    }
    void forget() { known_ = false; }

private:
    bool known_ = false;
    uint16_t appendIndex_ = 0, undoCount_ = 0, streamBytes_ = 0, textRecordStart_ = 0, typedCount_ = 0;
    std::array<uint8_t, kStreamCapacity> stream_{};
    std::array<uint16_t, kUndoCapacity> undo_{};
};

// The bytes a save writes from the plate being edited: header, records and the end byte.
Bytes bufferAsSaved(const State& s) {
    const auto& p = s.plate;
    Bytes b(p.bytes.begin(), p.bytes.begin() + p.appendIndex + kHeaderSize + 1);
    b.back() = kEndByte;
    return b;
}

// The rescue rule: drawing never saved is kept as the first free UNSAVEDn.KDR when a START or
// RESERVED row (F1 to F3, F7 to F9 in the main menu) is about to empty the plate, or a LOAD or a
// DISPLAY (ENTER at the file select) is about to read a plate file over it. The file holds the
// plate as it was when that key was read; `beforeKey` takes it for such keys only.
struct Rescue {
    std::optional<Bytes> plate; // what a rescue after the key handed out last would keep
    bool somethingToKeep = false;
    // F6 and Backspace take drawing back, which can leave the plate as it was last loaded or
    // saved: then it holds nothing unsaved, and nothing was lost.
    bool takesBack = false;
    bool mayReplace = false; // the key may empty the plate or read a file over it

    void beforeKey(const State& s, const KeyPress& next) {
        mayReplace = next.character == 0x0D || (next.character == 0 && ((next.scan >= 0x3B && next.scan <= 0x3D) ||
                                                                       (next.scan >= 0x41 && next.scan <= 0x43)));
        somethingToKeep = plateUnsaved(s) && s.plate.appendIndex != 0;
        takesBack = (next.character == 0 && next.scan == 0x40) || next.character == 0x08;
        plate.reset();
        if (mayReplace && somethingToKeep) plate = bufferAsSaved(s);
    }
    // Whether `name` holding `bytes` is that rescue; `firstFree` is the name it must take.
    bool made(const std::string& name, const Bytes& bytes, const std::string& firstFree) {
        if (!plate || name != firstFree || !sameBytes(bytes, *plate)) return false;
        plate.reset(); // one rescue per key
        return true;
    }
    // Drawing that was there to keep before the key and counts as kept after it, though no file
    // (a save or a rescue) was made: lost, unless no UNSAVEDn.KDR name was free. A key may also
    // draw the plate back to the records of the file it was loaded from or saved as (a line taken
    // back into the loaded records, then drawn again where it was): that file holds them, and
    // nothing was lost. A key that may empty the plate or read a file over it counts so only
    // where it did not: the plate still begins with every record it held before the key (F3
    // and Enter also draw, in the editing session).
    template <class BackToAFile>
    bool lostAfterKey(const State& s, bool fileMade, BackToAFile backToAFile) const {
        if (!somethingToKeep || takesBack || plateUnsaved(s) || fileMade) return false;
        return (mayReplace && !stillHeld(s)) || !backToAFile();
    }

private:
    // Whether the plate's records begin with those of `plate`, taken before the key.
    bool stillHeld(const State& s) const {
        if (!plate) return false;
        const size_t records = plate->size() - kHeaderSize - 1;
        return s.plate.appendIndex >= records && sameBytes(s.plate.stream(), plate->data() + kHeaderSize, records);
    }
};

bool savedName(const std::string& name) {
    static const std::regex form("[A-Z0-9]{1,8}\\.KDR");
    return std::regex_match(name, form);
}

// The folder as the session leaves it between keys: every file the program made is a whole
// plate of the bytes of the buffer it was saved from and loads back to it; no file ever
// changes; nothing temporary.
class FolderWatch {
public:
    FolderWatch(const MemoryFolder& folder, const CountingFiles& files, const Folder& seeds)
        : folder_(folder), files_(files), held_(seeds) {}

    // `editing`: the state a save at this moment writes from, or nullptr where no save can
    // happen; `rescue`: the plate a rescue may have kept since the last look.
    std::string check(Machine& machine, const State* editing, Rescue* rescue = nullptr) {
        if (folder_.pending != 0) return "a created file was left without its name";
        if (files_.changes == changesSeen_) return {};
        std::string found = lookAtEveryFile(machine, editing, rescue);
        changesSeen_ = files_.changes; // after the loads back, which close what they read
        return found;
    }

private:
    std::string lookAtEveryFile(Machine& machine, const State* editing, Rescue* rescue) {
        std::vector<std::string> added;
        size_t held = 0;
        for (const auto& [name, entry] : folder_.entries) {
            if (entry.directory) return "a directory named " + name + " appeared";
            const auto found = held_.find(name);
            if (found == held_.end()) {
                added.push_back(name);
                continue;
            }
            if (!sameBytes(found->second, entry.bytes)) return name + " changed";
            ++held;
        }
        if (held != held_.size())
            for (const auto& [name, bytes] : held_)
                if (folder_.file(name) == nullptr) return name + " vanished";
        if (added.empty()) return {};
        const std::string firstFree = firstFreeUnsaved(); // before this look's files
        for (const std::string& name : added) {
            const Bytes& bytes = *folder_.file(name);
            if (!savedName(name)) return "a file named " + name + " was left in the folder";
            const bool saved = editing != nullptr && sameBytes(bytes, bufferAsSaved(*editing));
            if (!saved && !(rescue != nullptr && rescue->made(name, bytes, firstFree))) {
                if (editing == nullptr) return name + " appeared outside a save or a rescue";
                return name + " does not hold the buffer it was saved from, nor is it a rescue";
            }
            std::string loaded = loadsBack(machine, name, bytes);
            if (!loaded.empty()) return loaded;
            held_[name] = bytes;
            newFiles_.push_back(name);
        }
        return {};
    }

public:
    // The files the session made, in order.
    const std::vector<std::string>& newFiles() const { return newFiles_; }
    // Whether a file of the folder holds the plate's records: the header, those records and
    // one byte more, as a save or a load leaves it.
    bool holdsRecordsOf(const State& s) const {
        const auto& p = s.plate;
        for (const auto& [name, bytes] : held_)
            if (bytes.size() == p.appendIndex + kHeaderSize + 1u &&
                sameBytes(bytes.data() + kHeaderSize, p.stream(), p.appendIndex))
                return true;
        return false;
    }
    // The name a rescue takes: the first UNSAVEDn.KDR not in the folder; empty when all nine are.
    std::string firstFreeUnsaved() const {
        for (char n = '1'; n <= '9'; ++n) {
            const std::string name = std::string("UNSAVED") + n + ".KDR";
            if (held_.count(name) == 0) return name;
        }
        return {};
    }

private:
    // The editor's load of the file, in a fresh state, gives the same buffer back.
    static std::string loadsBack(Machine& machine, const std::string& name, const Bytes& bytes) {
        const auto s = std::make_unique<State>(machine);
        s->plate.loadName.fill(0);
        std::memcpy(s->plate.loadName.data(), name.data(), std::min<size_t>(name.size(), kNameSize - 1));
        if (loadPlate(*s) != LoadResult::Loaded) return name + " does not load back";
        if (!sameBytes(s->plate.bytes.data(), bytes.data(), bytes.size()) ||
            s->plate.loadedLength != bytes.size() - kHeaderSize - 1)
            return name + " loads back as other bytes";
        return {};
    }

    const MemoryFolder& folder_;
    const CountingFiles& files_;
    uint64_t changesSeen_ = 0; // the count of changing calls at the last look at every file
    Folder held_; // the files the folder must hold: the seeds, then those the session made
    std::vector<std::string> newFiles_;
};

// Keys from the input; after the last one, a quit request. Before each key the plate and the
// folder are checked. The folder is kept in memory; the clock moves on at every look.
class SessionMachine : public Machine {
public:
    explicit SessionMachine(const std::shared_ptr<MemoryFolder>& folder) : Machine(std::make_unique<CountingFiles>(folder)) {}
    const CountingFiles& files() const { return static_cast<const CountingFiles&>(dos); }

    State* state = nullptr;

    // A new session: its keys, from the first one on, and where its checks report.
    void start(std::vector<KeyPress> keys, FolderWatch* watch, std::string* failures) {
        keys_ = std::move(keys);
        next_ = 0;
        rescue_ = Rescue{};
        sound_.forget();
        watch_ = watch;
        failures_ = failures;
        static_cast<MemoryFiles&>(dos).closeAll();
    }
    // The session over: what it allocated is given back before the input ends (see Session::end).
    void finish() {
        std::vector<KeyPress>().swap(keys_);
        rescue_ = Rescue{};
        watch_ = nullptr;
        failures_ = nullptr;
        state = nullptr;
        static_cast<MemoryFiles&>(dos).closeAll();
    }
    // The key that ends the title, which the title ignores; none is a quit request there.
    void skipTitleKey() {
        if (next_ == keys_.size()) throw QuitRequested{};
        ++next_;
    }

    bool keyWaiting() override { return next_ < keys_.size(); }

    KeyPress readKey() override {
        if (state != nullptr) check(*state);
        if (next_ == keys_.size()) throw QuitRequested{};
        return keys_[next_++];
    }

    uint32_t ticks() override { return ticks_++; }

protected:
    void waitForRetraceEnd() override {}

private:
    void check(const State& s) {
        const auto stop = [&](const std::string& what) {
            fail(*failures_, "after key " + std::to_string(next_) + ": " + what);
            throw CheckFailed{};
        };
        const bool editing = s.shared.displayOnly == 0;
        if (editing && !sound_.unchangedIn(s)) {
            const std::string broken = plateInvariants(s);
            if (!broken.empty()) stop(broken);
            sound_.take(s);
        }
        const size_t filesMade = watch_->newFiles().size();
        const bool textOpen = s.editor.typedCount != 0;
        const std::string folder = watch_->check(*this, editing && !textOpen ? &s : nullptr, &rescue_);
        if (!folder.empty()) stop(folder);
        // With no file made, the free names are those before the key.
        if (rescue_.lostAfterKey(s, watch_->newFiles().size() != filesMade, [&] { return watch_->holdsRecordsOf(s); }) &&
            !watch_->firstFreeUnsaved().empty())
            stop("drawing never saved went without a save or a rescue");
        if (next_ < keys_.size()) rescue_.beforeKey(s, keys_[next_]);
    }

    std::vector<KeyPress> keys_;
    size_t next_ = 0;
    uint32_t ticks_ = 0;
    Rescue rescue_;
    SoundPlate sound_;
    FolderWatch* watch_ = nullptr;
    std::string* failures_ = nullptr;
};

// One editor for the whole process. The title's picture and fade do not depend on the input:
// they run once, and every session starts from the state and the screen they leave, as the
// editor's start-up goes on after the title's key.
struct Session {
    std::shared_ptr<MemoryFolder> folder = std::make_shared<MemoryFolder>();
    SessionMachine machine{folder};
    std::unique_ptr<State> afterTitle = std::make_unique<State>(machine);
    std::unique_ptr<VideoMemory> screenAfterTitle = std::make_unique<VideoMemory>();
    std::unique_ptr<State> state;

    Session() {
        machine.start({keyPressFor(NamedKey::Enter)}, nullptr, nullptr);
        machine.dos.setTransferArea(afterTitle->fileDialogs.findRecord.data());
        showTitlePicture(*afterTitle);
        *screenAfterTitle = machine.video;
    }
    // The editor just after the title, in a folder of these files.
    State& begin(const Folder& seeds, std::vector<KeyPress> keys, FolderWatch* watch, std::string* failures) {
        folder->clear();
        for (const auto& [name, bytes] : seeds) folder->putFile(name, bytes);
        machine.start(std::move(keys), watch, failures);
        state = std::make_unique<State>(*afterTitle);
        machine.video = *screenAfterTitle;
        machine.dos.setTransferArea(state->fileDialogs.findRecord.data());
        machine.state = state.get();
        return *state;
    }
    // Every block an input allocates is freed before it ends, so libFuzzer's count of mallocs
    // and frees balances unless the programs leak: an input that left the folder's files, its
    // keys or its state to the next one would be run again for a leak check after every mutation.
    void end() {
        machine.finish();
        folder->clear();
        state.reset();
    }
};

// What the program writes to standard error while `run` runs.
template <class Run>
std::string captureStandardError(Run run) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return "(standard error could not be captured)";
    std::fflush(stderr);
    const int kept = dup(2);
    dup2(fileno(file), 2);
    run();
    std::fflush(stderr);
    dup2(kept, 2);
    close(kept);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

} // namespace

std::string runEditingSession(const uint8_t* data, size_t size) {
    static Session session;
    std::string failures;
    if (size == 0) return failures;
    const Folder& seeds = seedFolders()[data[0] % seedFolders().size()];
    struct EndOfInput {
        Session& session;
        ~EndOfInput() { session.end(); }
    } endOfInput{session};
    FolderWatch watch(*session.folder, session.machine.files(), seeds);
    State& state = session.begin(seeds, decodeKeys(data + 1, size - 1), &watch, &failures);
    SessionMachine& machine = session.machine;
    // As runPlateEditor runs the program, with the state in reach of the checks.
    try {
        machine.skipTitleKey();
        loadUserSymbols(state);
        runMainMenu(state);
        // QUIT: the program ends as the user asked, and keeps nothing.
        machine.state = nullptr;
        const std::string folder = watch.check(machine, nullptr);
        if (!folder.empty()) fail(failures, "after QUIT: " + folder);
        return failures;
    } catch (const CheckFailed&) {
        return failures;
    } catch (const QuitRequested&) {
    }

    machine.state = nullptr;
    bool kept = false;
    // Records drawn since the last save, load or new plate; an empty plate holds none.
    closeOpenTextRecord(state);
    const bool unsaved = plateUnsaved(state) && state.plate.appendIndex != 0;
    const std::string firstFree = watch.firstFreeUnsaved();
    const std::string message = captureStandardError([&] { kept = keepUnsavedPlate(state); });
    machine.setVideoMode(state.shared.savedVideoMode);

    const size_t before = watch.newFiles().size();
    const std::string folder = watch.check(machine, unsaved && !firstFree.empty() ? &state : nullptr);
    if (!folder.empty()) fail(failures, "after the quit request: " + folder);
    const size_t made = watch.newFiles().size() - before;
    if (!unsaved) {
        if (made != 0 || !message.empty()) fail(failures, "a quit request with nothing unsaved saved or said something");
    } else if (firstFree.empty()) {
        if (kept || made != 0 || message.find("could not be saved") == std::string::npos)
            fail(failures, "with all nine names taken the quit request did not say so: " + message);
    } else if (!kept || made != 1 || watch.newFiles().back() != firstFree ||
               message.find(firstFree) == std::string::npos) {
        fail(failures, "the unsaved plate was not kept as " + firstFree + " (kept " + std::to_string(kept) + ", " +
                           std::to_string(made) + " files made): " + message);
    }
    return failures;
}

} // namespace quorvan::fuzz
