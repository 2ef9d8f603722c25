// The editor driven by fuzz bytes as keys, its plate checked after every key.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include "document/plate_buffer.h"
#include "editor/main_loop.h"
#include "editor/unsaved_plate.h"
#include "graphics/symbols.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "support/memory_files.h"
#include "title/title_sequence.h"

namespace quorvan::fuzz {

namespace fs = std::filesystem;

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
// 0x94..0x9D Shift+F1..F10; 0xA0..0xAB an arrow (Up, Down, Left, Right) 8, 64 or 512 times;
// 0xFF the raw character and scan code of the next two bytes; any other byte is its own
// character code with scan code 0. At most kMaxKeys keys: a session stays a few seconds long.
constexpr size_t kMaxKeys = 10000;
std::vector<KeyPress> decodeKeys(const uint8_t* data, size_t size) {
    static constexpr NamedKey kMoves[] = {NamedKey::Up, NamedKey::Down, NamedKey::Left, NamedKey::Right};
    static constexpr NamedKey kNamed[] = {NamedKey::Up,   NamedKey::Down, NamedKey::Left, NamedKey::Right, NamedKey::Home,
                                          NamedKey::End,  NamedKey::PgUp, NamedKey::PgDn, NamedKey::Ins,   NamedKey::Del};
    static constexpr int kRepeats[] = {8, 64, 512};
    std::vector<KeyPress> keys;
    keys.reserve(std::min(size * 512, kMaxKeys + 511)); // one block, not one for every doubling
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
// stack. PlateCheck below gives the same answers faster; builds without NDEBUG compare them.
[[maybe_unused]] std::string plateInvariants(const State& s) {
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

// The same answer as plateInvariants, from the walk of the last check that passed: the walk
// starts again only at the first undo entry whose inputs (its offset, the next one's, whether
// it is the top, the stream bytes it reads, appendIndex and the open text record for the top)
// are not those it had then; every entry before it passes as it passed then. Most keys change
// nothing of the plate, and a walk of a full undo stack at each of them was the check's cost.
class PlateCheck {
public:
    void forget() { walked_ = false; }

    // Whether plateInvariants(s) finds nothing; its message says what it found.
    bool passes(const State& s) {
        const auto& p = s.plate;
        const uint8_t* st = p.stream();
        const bool textOpen = s.editor.typedCount != 0;
        if (p.appendIndex > kMaxStreamLength || (!textOpen && st[p.appendIndex] != kEndByte) ||
            (!textOpen && p.streamBytes != p.appendIndex + 1) || p.undoCount > kUndoCapacity)
            return fail();
        const uint16_t n = p.undoCount;
        uint16_t from = 0; // the first entry to walk
        if (walked_) {
            const uint16_t common = n < undoCount_ ? n : undoCount_;
            const uint16_t same = sameCount(p.undoStack.data(), undo_.data(), common);
            from = same < common || n != undoCount_ ? static_cast<uint16_t>(same == 0 ? 0 : same - 1) : n;
            const bool topSame = p.appendIndex == appendIndex_ && textOpen == textOpen_ &&
                                 s.editor.typedCount == typedCount_ && p.textRecordStart == textRecordStart_;
            if (!topSame && n != 0 && from > n - 1) from = static_cast<uint16_t>(n - 1);
            // The bytes read by entries below `from` lie between the first entry and `from`'s.
            if (from != 0) {
                const uint16_t lo = p.undoStack[0];
                const uint16_t hi = from < n ? p.undoStack[from] : p.appendIndex;
                const size_t differ = lo + sameBytes(st + lo, stream_.data() + lo, hi - lo);
                if (differ < hi) { // from the entry holding that byte: the last one at or below it
                    uint16_t below = 1, above = from; // entry 0 starts at lo, at or below it
                    while (below < above) {
                        const uint16_t middle = static_cast<uint16_t>((below + above) / 2);
                        if (p.undoStack[middle] <= differ) below = static_cast<uint16_t>(middle + 1);
                        else above = middle;
                    }
                    from = static_cast<uint16_t>(below - 1);
                }
            }
        }
        for (uint16_t i = from; i < n; ++i) {
            const uint16_t at = p.undoStack[i];
            if (at >= p.appendIndex) return fail();
            if (i > 0 && at <= p.undoStack[i - 1]) return fail();
            const bool top = i + 1 == n;
            const size_t next = top ? p.appendIndex : p.undoStack[i + 1];
            size_t size = 0;
            if (top && textOpen) {
                if (st[at] != 4 || at != p.textRecordStart) return fail();
                size = 10 + static_cast<size_t>(s.editor.typedCount);
            } else {
                size = recordSizeAt(st, kStreamCapacity, at);
                if (size == 0) return fail();
            }
            if (at + size != next) return fail();
        }
        // Passed: what the entries from `from` on read is kept for the next check.
        if (from < n) {
            std::copy(p.undoStack.begin() + from, p.undoStack.begin() + n, undo_.begin() + from);
            std::copy(st + p.undoStack[from], st + p.appendIndex, stream_.begin() + p.undoStack[from]);
        }
        walked_ = true;
        undoCount_ = n;
        appendIndex_ = p.appendIndex;
        textOpen_ = textOpen;
        typedCount_ = s.editor.typedCount;
        textRecordStart_ = p.textRecordStart;
        return true;
    }

private:
    bool fail() {
        walked_ = false;
        return false;
    }
    // How many of the first `count` elements are equal. A short run is compared a word at a
    // time; a long one is left to memcmp, which outruns the loop there under the sanitizers.
    template <class T>
    static size_t sameRun(const T* a, const T* b, size_t count) {
        const auto* x = reinterpret_cast<const uint8_t*>(a);
        const auto* y = reinterpret_cast<const uint8_t*>(b);
        const size_t bytes = count * sizeof(T);
        size_t i = 0;
        if (bytes > 256) {
            if (std::memcmp(x, y, bytes) == 0) return count;
            constexpr size_t kBlock = 256;
            while (i + kBlock <= bytes && std::memcmp(x + i, y + i, kBlock) == 0) i += kBlock;
        }
        for (; i + 8 <= bytes; i += 8) {
            uint64_t u, v;
            std::memcpy(&u, x + i, 8);
            std::memcpy(&v, y + i, 8);
            if (u != v) break;
        }
        while (i < bytes && x[i] == y[i]) ++i;
        return i / sizeof(T);
    }
    static uint16_t sameCount(const uint16_t* a, const uint16_t* b, uint16_t count) {
        return static_cast<uint16_t>(sameRun(a, b, count));
    }
    static size_t sameBytes(const uint8_t* a, const uint8_t* b, size_t count) { return sameRun(a, b, count); }

    bool walked_ = false;
    uint16_t undoCount_ = 0, appendIndex_ = 0, textRecordStart_ = 0;
    decltype(EditorCells::typedCount) typedCount_ = 0;
    bool textOpen_ = false;
    std::array<uint16_t, kUndoCapacity> undo_{};
    std::array<uint8_t, kStreamCapacity> stream_{};
};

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

    void beforeKey(const State& s, const KeyPress& next) {
        const bool mayReplace = next.character == 0x0D ||
                                (next.character == 0 && ((next.scan >= 0x3B && next.scan <= 0x3D) ||
                                                         (next.scan >= 0x41 && next.scan <= 0x43)));
        somethingToKeep = plateUnsaved(s) && s.plate.appendIndex != 0;
        takesBack = (next.character == 0 && next.scan == 0x40) || next.character == 0x08;
        plate.reset();
        if (mayReplace && somethingToKeep) {
            const auto& p = s.plate;
            plate.emplace(p.bytes.begin(), p.bytes.begin() + p.appendIndex + kHeaderSize + 1);
            plate->back() = kEndByte;
        }
    }
    // Whether `name` holding `bytes` is that rescue; `firstFree` is the name it must take.
    bool made(const std::string& name, const Bytes& bytes, const std::string& firstFree) {
        if (!plate || name != firstFree || bytes != *plate) return false;
        plate.reset(); // one rescue per key
        return true;
    }
    // Drawing that was there to keep before the key and counts as kept after it went into a
    // file (a save or a rescue), unless no UNSAVEDn.KDR name was free.
    bool lostAfterKey(const State& s, bool fileMade, bool nameWasFree) const {
        return somethingToKeep && !takesBack && !plateUnsaved(s) && !fileMade && nameWasFree;
    }
};

bool savedName(const std::string& name) {
    static const std::regex form("[A-Z0-9]{1,8}\\.KDR");
    return std::regex_match(name, form);
}

// The state the editor's load of a file made by the session is tried in: reset in place to a
// fresh one before each load, as a State built for it would be, without the allocation (a new
// block of its size is new pages, faulted in at every load).
class LoadBackState {
public:
    explicit LoadBackState(Machine& machine) : fresh_(std::make_unique<State>(machine)), state_(std::make_unique<State>(machine)) {}
    Machine& machine() const { return fresh_->machine; }
    State& fresh() {
        copyCells(*state_, *fresh_);
        return *state_;
    }

private:
    std::unique_ptr<State> fresh_, state_;
};

// The folder as the session leaves it between keys: every file the program made is a whole
// plate of the bytes of the buffer it was saved from; no file ever changes; nothing temporary.
class FolderWatch {
public:
    FolderWatch(const MemoryFolder& folder, const Folder& seeds, LoadBackState& loader)
        : folder_(folder), loader_(loader), seeds_(seeds) {
        changed();
        findFirstFree();
    }

    // Whether anything happened in the folder since the last look.
    bool changed() {
        if (folder_.changes == seen_) return false;
        seen_ = folder_.changes;
        return true;
    }
    // `buffer`: the bytes a save at this moment writes, or nothing where no save can happen;
    // `rescue`: the plate a rescue may have kept since the last look.
    std::string check(Machine& machine, const Bytes* buffer, Rescue* rescue = nullptr) {
        return compare(machine, buffer, newFiles_, rescue);
    }
    // The same, whatever happened.
    std::string checkNow(Machine& machine, const Bytes* buffer) {
        changed();
        return compare(machine, buffer, newFiles_);
    }
    const std::vector<std::string>& newFiles() const { return newFiles_; }
    bool has(const std::string& name) const { return known(name) != nullptr; }
    // Looked up again only when a file is added, not at every key.
    const std::string& firstFreeUnsaved() const { return firstFree_; }

private:
    std::string compare(Machine& machine, const Bytes* buffer, std::vector<std::string>& made,
                        Rescue* rescue = nullptr) {
        if (folder_.pending != 0) return "a created file was left without its name";
        const std::string firstFree = firstFreeUnsaved();
        std::map<std::string, bool> seen;
        for (const auto& [name, entry] : folder_.entries) {
            if (entry.directory) return "a directory named " + name + " appeared";
            const Bytes& bytes = entry.bytes;
            if (const Bytes* was = known(name)) {
                if (*was != bytes) return name + " changed";
                seen[name] = true;
                continue;
            }
            if (!savedName(name)) return "a file named " + name + " was left in the folder";
            const bool saved = buffer != nullptr && bytes == *buffer;
            if (!saved && !(rescue != nullptr && rescue->made(name, bytes, firstFree))) {
                if (buffer == nullptr) return name + " appeared outside a save or a rescue";
                return name + " does not hold the buffer it was saved from, nor is it a rescue";
            }
            std::string loaded = loadsBack(machine, name, bytes);
            if (!loaded.empty()) return loaded;
            made_[name] = bytes;
            findFirstFree();
            made.push_back(name);
            seen[name] = true;
        }
        for (const Folder* files : {&seeds_, static_cast<const Folder*>(&made_)})
            for (const auto& [name, bytes] : *files)
                if (!seen.count(name)) return name + " vanished";
        return {};
    }

    // The editor's load of the file gives the same buffer back.
    std::string loadsBack(Machine& machine, const std::string& name, const Bytes& bytes) {
        if (&machine != &loader_.machine()) return "the load back was tried on another machine";
        State* s = &loader_.fresh();
        s->plate.loadName.fill(0);
        std::memcpy(s->plate.loadName.data(), name.data(), std::min<size_t>(name.size(), kNameSize - 1));
        if (loadPlate(*s) != LoadResult::Loaded) return name + " does not load back";
        if (std::memcmp(s->plate.bytes.data(), bytes.data(), bytes.size()) != 0 ||
            s->plate.loadedLength != bytes.size() - kHeaderSize - 1)
            return name + " loads back as other bytes";
        return {};
    }

    void findFirstFree() {
        firstFree_.clear();
        for (char n = '1'; n <= '9' && firstFree_.empty(); ++n)
            if (!has(std::string("UNSAVED") + n + ".KDR")) firstFree_ = std::string("UNSAVED") + n + ".KDR";
    }

    const MemoryFolder& folder_;
    LoadBackState& loader_;
    std::string firstFree_;
    uint64_t seen_ = 0;
    // The files the folder holds: the seeds it started with, those the session made since.
    const Bytes* known(const std::string& name) const {
        for (const Folder* files : {&seeds_, &made_}) {
            const auto found = files->find(name);
            if (found != files->end()) return &found->second;
        }
        return nullptr;
    }
    const Folder& seeds_;
    Folder made_;
    std::vector<std::string> newFiles_;
};

Bytes bufferAsSaved(const State& s) {
    const auto& p = s.plate;
    Bytes b(p.bytes.begin(), p.bytes.begin() + p.appendIndex + kHeaderSize + 1);
    b.back() = kEndByte;
    return b;
}

// Keys from the input; after the last one, a quit request. Before each key the plate and the
// folder are checked. The folder is kept in memory; the clock moves on at every look.
class SessionMachine : public Machine {
public:
    explicit SessionMachine(const std::shared_ptr<MemoryFolder>& folder) : Machine(std::make_unique<MemoryFiles>(folder)) {}

    State* state = nullptr;

    // A new session: its keys, from the first one on, and where its checks report.
    void start(std::vector<KeyPress> keys, FolderWatch* watch, std::string* failures) {
        keys_ = std::move(keys);
        next_ = 0;
        rescue_ = Rescue{};
        plateCheck_.forget();
        watch_ = watch;
        failures_ = failures;
        static_cast<MemoryFiles&>(dos).closeAll();
    }
    // The session over: what it allocated is given back before the input ends.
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
    // At every key: only the checks themselves here, the messages in functions of their own,
    // so that the frame of this one stays small.
    void check(const State& s) {
        const bool editing = s.shared.displayOnly == 0;
        if (editing) {
            const bool passes = plateCheck_.passes(s);
#ifndef NDEBUG
            // Unoptimised builds (the sanitizer build's regression tests) walk the whole stack too.
            if (passes != plateInvariants(s).empty()) checksDisagree(passes);
#endif
            if (!passes) plateBroken(s);
        }
        const size_t filesMade = watch_->newFiles().size();
        const bool nameWasFree = rescue_.somethingToKeep && !watch_->firstFreeUnsaved().empty();
        if (watch_->changed()) checkFolder(s, editing);
        if (rescue_.lostAfterKey(s, watch_->newFiles().size() != filesMade, nameWasFree)) drawingLost();
        if (next_ < keys_.size()) rescue_.beforeKey(s, keys_[next_]);
    }
    [[noreturn, gnu::noinline]] void drawingLost() {
        stop("after key " + std::to_string(next_) + ": drawing never saved went without a save or a rescue");
    }
    [[noreturn, gnu::noinline]] void plateBroken(const State& s) {
        stop("after key " + std::to_string(next_) + ": " + plateInvariants(s));
    }
    [[noreturn, gnu::noinline]] void checksDisagree(bool passes) {
        stop("after key " + std::to_string(next_) + ": the check from the last walk says the plate " +
             (passes ? "passes" : "fails") + ", the whole walk says otherwise");
    }
    [[gnu::noinline]] void checkFolder(const State& s, bool editing) {
        const bool textOpen = s.editor.typedCount != 0;
        const Bytes buffer = editing && !textOpen ? bufferAsSaved(s) : Bytes{};
        const std::string folder = watch_->check(*this, editing && !textOpen ? &buffer : nullptr, &rescue_);
        if (!folder.empty()) stop("after key " + std::to_string(next_) + ": " + folder);
    }
    [[noreturn, gnu::noinline]] void stop(const std::string& what) {
        fail(*failures_, what);
        throw CheckFailed{};
    }

    std::vector<KeyPress> keys_;
    size_t next_ = 0;
    uint32_t ticks_ = 0;
    Rescue rescue_;
    PlateCheck plateCheck_;
    FolderWatch* watch_ = nullptr;
    std::string* failures_ = nullptr;
};

// Everything of the video memory but its pixels: the mode, the palette, the display start and
// the text cursor.
void copyAllButPixels(VideoMemory& to, const VideoMemory& from) {
    static_assert(std::is_standard_layout_v<VideoMemory> && std::is_trivially_copyable_v<VideoMemory>);
    static_assert(offsetof(VideoMemory, pixels) == 0, "the pixels come first, all the rest after them");
    constexpr size_t kPixels = sizeof(VideoMemory::pixels);
    std::memcpy(reinterpret_cast<uint8_t*>(&to) + kPixels, reinterpret_cast<const uint8_t*>(&from) + kPixels,
                sizeof(VideoMemory) - kPixels);
}

bool allPixelsBlank(const VideoMemory& video) {
    return std::all_of(video.pixels.begin(), video.pixels.end(), [](uint8_t p) { return p == 0; });
}

// One editor for the whole process. The title's picture and fade do not depend on the input:
// they run once, and every session starts from the state and the screen they leave, as the
// editor's start-up goes on after the title's key.
struct Session {
    std::shared_ptr<MemoryFolder> folder = std::make_shared<MemoryFolder>();
    SessionMachine machine{folder};
    std::unique_ptr<State> state = std::make_unique<State>(machine);
    std::unique_ptr<State> afterTitle = std::make_unique<State>(machine);
    std::unique_ptr<VideoMemory> screenAfterTitle = std::make_unique<VideoMemory>();
    LoadBackState loadBack{machine};

    // The title ends with a mode set: every pixel of its screen is 0.
    bool titleScreenBlank = false;
    // The input before ended with a mode set (QUIT and the quit request do): every pixel is 0.
    bool pixelsBlank = false;

    Session() {
        machine.start({keyPressFor(NamedKey::Enter)}, nullptr, nullptr);
        machine.dos.setTransferArea(afterTitle->editor.findRecord.data());
        showTitlePicture(*afterTitle);
        *screenAfterTitle = machine.video;
        titleScreenBlank = allPixelsBlank(*screenAfterTitle);
    }
    // The editor just after the title, in a folder of these files.
    void begin(const Folder& seeds, std::vector<KeyPress> keys, FolderWatch* watch, std::string* failures) {
        folder->clear();
        for (const auto& [name, bytes] : seeds) folder->putFile(name, bytes);
        machine.start(std::move(keys), watch, failures);
        copyCells(*state, *afterTitle);
        // Where the pixels are already those of the title's screen, 0, only the rest is copied.
        if (pixelsBlank && titleScreenBlank) {
#ifndef NDEBUG
            if (!allPixelsBlank(machine.video)) {
                std::fprintf(stderr, "editing session: the input before ended with pixels left after its mode set\n");
                std::abort();
            }
#endif
            copyAllButPixels(machine.video, *screenAfterTitle);
        } else {
            machine.video = *screenAfterTitle;
        }
        machine.dos.setTransferArea(state->editor.findRecord.data());
        machine.state = state.get();
    }
    // Every block an input allocates is freed before it ends, so libFuzzer's count of mallocs
    // and frees balances unless the programs leak: an input that left the folder's files or
    // its keys to the next one would be run again for a leak check after every mutation.
    // `blank`: the input ended with a mode set, and nothing drew after it.
    void end(bool blank) {
        machine.finish();
        folder->clear();
        pixelsBlank = blank;
    }
};


// Standard error into a file while `run` runs. The file is opened once a process and emptied
// only after something was written to it: an input whose quit writes nothing costs the
// redirection and one look at the file's offset.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const fs::path& file)
        : fd_(open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
    ~StandardErrorCapture() {
        if (fd_ >= 0) close(fd_);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    template <class Run>
    std::string operator()(Run run) {
        if (fd_ < 0) return "(standard error could not be captured)";
        std::fflush(stderr);
        const int kept = dup(2);
        dup2(fd_, 2);
        run();
        std::fflush(stderr);
        dup2(kept, 2);
        close(kept);
        const off_t written = lseek(fd_, 0, SEEK_CUR);
        if (written <= 0) return {};
        std::string text(static_cast<size_t>(written), '\0');
        const ssize_t n = pread(fd_, text.data(), text.size(), 0);
        text.resize(n < 0 ? 0 : static_cast<size_t>(n));
        if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) text += "\n(standard error's file could not be emptied)";
        return text;
    }

private:
    int fd_;
};

} // namespace

std::string comparePlateChecks(uint32_t seed, int steps) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    SessionMachine machine(std::make_shared<MemoryFolder>());
    auto state = std::make_unique<State>(machine);
    State& s = *state;
    auto& p = s.plate;
    uint8_t* st = p.stream();
    // A sound plate of up to `records` records, the last one an open text record now and then.
    auto soundPlate = [&](int records) {
        static constexpr int kSizes[] = {11, 18, 8, 6};
        p.appendIndex = 0;
        p.undoCount = 0;
        s.editor.typedCount = 0;
        for (int r = pick(records + 1); r > 0 && p.undoCount < kUndoCapacity; --r) {
            const int kind = pick(5);
            const int size = kind == 4 ? 10 + pick(30) : kSizes[kind];
            if (p.appendIndex + size > kMaxStreamLength) break;
            for (int i = 0; i < size; ++i) st[p.appendIndex + i] = static_cast<uint8_t>(random());
            st[p.appendIndex] = static_cast<uint8_t>(kind);
            if (kind == 4) st[p.appendIndex + 5] = static_cast<uint8_t>(size - 10), st[p.appendIndex + 6] = 0;
            p.undoStack[p.undoCount++] = p.appendIndex;
            p.textRecordStart = p.appendIndex;
            p.appendIndex = static_cast<uint16_t>(p.appendIndex + size);
            if (kind == 4 && r == 1 && pick(3) == 0) s.editor.typedCount = static_cast<uint16_t>(size - 10);
        }
        if (s.editor.typedCount == 0) st[p.appendIndex] = kEndByte;
        p.streamBytes = static_cast<uint16_t>(p.appendIndex + 1);
    };
    PlateCheck quick;
    int passed = 0, failed = 0;
    soundPlate(50);
    for (int step = 0; step < steps; ++step) {
        switch (pick(16)) {
        case 0: soundPlate(pick(4) == 0 ? 1200 : 50); break; // another plate, the check keeps its walk
        case 1: if (p.appendIndex > 0) st[pick(p.appendIndex + 1)] = static_cast<uint8_t>(random()); break;
        case 2: if (p.undoCount > 0) p.undoStack[pick(p.undoCount)] = static_cast<uint16_t>(pick(p.appendIndex + 2)); break;
        case 3: if (p.undoCount > 0) --p.undoCount; break;
        case 4: if (p.undoCount < kUndoCapacity) ++p.undoCount; break;
        case 5: p.appendIndex = static_cast<uint16_t>(p.appendIndex + pick(3) - 1); break;
        case 6: s.editor.typedCount = static_cast<uint16_t>(pick(3) == 0 ? 0 : s.editor.typedCount + pick(3) - 1); break;
        case 7: p.textRecordStart = static_cast<uint16_t>(p.textRecordStart + pick(3) - 1); break;
        case 8: p.streamBytes = static_cast<uint16_t>(p.streamBytes + pick(3) - 1); break;
        case 9: { // a record appended or taken back, as drawing and undo do
            if (pick(2) == 0 && p.undoCount > 0 && s.editor.typedCount == 0) {
                p.appendIndex = p.undoStack[--p.undoCount];
                st[p.appendIndex] = kEndByte;
                p.streamBytes = static_cast<uint16_t>(p.appendIndex + 1);
            } else if (s.editor.typedCount == 0 && p.appendIndex + 6 <= kMaxStreamLength && p.undoCount < kUndoCapacity) {
                p.undoStack[p.undoCount++] = p.appendIndex;
                st[p.appendIndex] = 3;
                p.appendIndex = static_cast<uint16_t>(p.appendIndex + 6);
                st[p.appendIndex] = kEndByte;
                p.streamBytes = static_cast<uint16_t>(p.appendIndex + 1);
            }
            break;
        }
        default: break; // most keys change nothing of the plate
        }
        if (p.appendIndex > kMaxStreamLength) p.appendIndex = kMaxStreamLength;
        const std::string whole = plateInvariants(s);
        if (quick.passes(s) != whole.empty())
            return "step " + std::to_string(step) + ": the whole walk says \"" + whole + "\", the quick check the other";
        ++(whole.empty() ? passed : failed);
    }
    if (passed == 0 || failed == 0)
        return std::to_string(passed) + " plates passed and " + std::to_string(failed) + " failed: both kinds are needed";
    return {};
}

std::string runEditingSession(const uint8_t* data, size_t size) {
    static Session session;
    static StandardErrorCapture capturedStandardError(scratchDirectory("session-stderr") / "stderr.txt");
    std::string failures;
    if (size == 0) return failures;
    const Folder& seeds = seedFolders()[data[0] % seedFolders().size()];
    struct EndOfInput {
        Session& session;
        bool blank = false; // the input ends with the mode set of QUIT or the quit request
        ~EndOfInput() { session.end(blank); }
    } endOfInput{session};
    FolderWatch watch(*session.folder, seeds, session.loadBack);
    session.begin(seeds, decodeKeys(data + 1, size - 1), &watch, &failures);
    SessionMachine& machine = session.machine;
    State* state = session.state.get();
    // As runPlateEditor runs the program, with the state in reach of the checks.
    try {
        machine.skipTitleKey();
        loadUserSymbols(*state);
        runMainMenu(*state);
        // QUIT: the program ends as the user asked, and keeps nothing.
        const std::string folder = watch.checkNow(machine, nullptr);
        if (!folder.empty()) fail(failures, "after QUIT: " + folder);
        endOfInput.blank = true;
        return failures;
    } catch (const CheckFailed&) {
        return failures;
    } catch (const QuitRequested&) {
    }

    machine.state = nullptr;
    bool kept = false;
    // Records drawn since the last save, load or new plate; an empty plate holds none.
    const bool unsaved = [&] {
        closeOpenTextRecord(*state);
        return plateUnsaved(*state) && state->plate.appendIndex != 0;
    }();
    std::string firstFree;
    for (char n = '1'; n <= '9' && firstFree.empty(); ++n) {
        const std::string name = std::string("UNSAVED") + n + ".KDR";
        if (!watch.has(name)) firstFree = name;
    }
    const std::string message = capturedStandardError([&] { kept = keepUnsavedPlate(*state); });
    machine.setVideoMode(state->shared.savedVideoMode);

    const Bytes buffer = bufferAsSaved(*state);
    const size_t before = watch.newFiles().size();
    const std::string folder = watch.checkNow(machine, unsaved && !firstFree.empty() ? &buffer : nullptr);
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
    endOfInput.blank = true;
    return failures;
}

} // namespace quorvan::fuzz
