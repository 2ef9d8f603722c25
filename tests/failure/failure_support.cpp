/*
 * Runs the plate editor in-process on scripted keys and helps tests build and compare plate files.
 * The machine hands the key presses to the editor one by one and throws QuitRequested when they
 * run out, while descriptor 2 points at a temporary file whose text goes back to the caller.
 * Record builders return bytes that plateFile joins, ready to compare with a file read from disk.
 */
#include "failure_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "editor/main_loop.h"
#include "graphics/plate_font.h"
#include "platform/headless/key_script.h"

namespace quorvan::failure {

namespace fs = std::filesystem;

std::vector<KeyPress> keys(const std::string& script) {
    const ScriptParse parsed = parseKeyScript(script);
    if (!parsed.error.empty()) throw std::runtime_error("bad key script: " + parsed.error);
    std::vector<KeyPress> out;
    // Other kinds of event are dropped, so the indexes in before and quitAt count key presses
    // alone.
    for (const auto& e : parsed.events)
        if (const auto* k = std::get_if<KeyPress>(&e)) out.push_back(*k);
    return out;
}

ProbeMachine::ProbeMachine(const fs::path& dir, std::vector<KeyPress> keys)
    : HeadlessMachine(dir.string()), keys_(std::move(keys)) {}

KeyPress ProbeMachine::readKey() {
    const size_t i = next_;
    // The action runs ahead of the quit check, so it can set quitAt to i and end the run at this
    // very key; it also fires for the index just past the last key.
    if (auto action = before.find(i); action != before.end()) action->second();
    if (i >= quitAt || i >= keys_.size()) throw QuitRequested{};
    ++next_;
    return keys_[i];
}

int runEditor(ProbeMachine& machine, std::string& errors) {
    // Standard error into a file while the editor runs, put back however the run ends.
    struct Capture {
        char path[32] = "/tmp/quorvan-stderr-XXXXXX";
        int fd = -1, kept = -1;
        Capture() {
            // Buffered text must reach the old descriptor 2 before dup2 swaps it, or it would land
            // in the capture.
            std::fflush(stderr);
            fd = mkstemp(path);
            kept = dup(2);
            dup2(fd, 2);
        }
        ~Capture() {
            std::fflush(stderr);
            dup2(kept, 2);
            close(kept);
            close(fd);
            unlink(path);
        }
    } capture;
    const int status = runPlateEditor(machine);
    std::fflush(stderr);
    // Read before the destructor unlinks the file; if runPlateEditor throws, errors keeps its old
    // value.
    const Bytes text = readWhole(capture.path);
    errors.assign(text.begin(), text.end());
    return status;
}

namespace {
// Low byte first: 300 is stored as 2C 01.
void put(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
} // namespace

Bytes plateFile(uint16_t kind, const std::vector<Bytes>& records) {
    Bytes b = {'K', 'D', 'R'};
    put(b, kind);
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    b.push_back(0xFF);
    return b;
}

Bytes lineRecord(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour) {
    Bytes b = {0};
    put(b, x1), put(b, y1), put(b, x2), put(b, y2);
    b.push_back(colour);
    b.push_back(0);
    return b;
}

Bytes textRecord(uint16_t x, uint16_t y, uint16_t page, uint8_t colour, const std::string& chars) {
    Bytes b = {4};
    put(b, x), put(b, y), put(b, static_cast<uint16_t>(chars.size())), put(b, page);
    b.push_back(colour);
    b.insert(b.end(), chars.begin(), chars.end());
    return b;
}

std::map<std::string, Bytes> filesIn(const fs::path& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // is_regular_file follows links, so a link to a plate needs the second test.
        if (e.is_regular_file() && !e.is_symlink()) {
            files[name] = readWhole(e.path());
        } else {
            const std::string mark = "<not a regular file>";
            files[name] = Bytes(mark.begin(), mark.end());
        }
    }
    return files;
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
Bytes readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWhole(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool redBoxShows(const VideoMemory& video, const std::string& message) {
    constexpr int kLeft = 33 * 8, kTop = 13 * 16, kRight = 45 * 8, kBottom = 14 * 16; // the name field
    constexpr int kTextX = 275, kTextY = 212;
    constexpr uint8_t kColour = 10;
    for (int y = kTop; y < kBottom; ++y)
        for (int x = kLeft; x < kRight; ++x) {
            uint8_t want = 0;
            // A character takes 6 pixels, the last one blank: x = 288 gives i = 2, column 1.
            // Division rounds toward zero, so x from 270 to 274 also gives i = 0; hence the test x
            // >= kTextX below.
            const int i = (x - kTextX) / 6, column = (x - kTextX) % 6, row = y - kTextY;
            if (x >= kTextX && i < static_cast<int>(message.size()) && column < 5 && row >= 0 && row < kGlyphRows) {
                const auto code = static_cast<uint8_t>(message[i]);
                if (code < kGlyphCount && (glyphTable[code * kGlyphRows + row] & (0x80 >> column))) want = kColour;
            }
            if (loadPixel(video, x, y) != want) return false;
        }
    return true;
}

} // namespace quorvan::failure
