/*
 * Drives the editor with scripted keys in a temporary directory and compares what it leaves behind
 * with expected bytes and pixels. A run queues its whole script before the program starts, and the
 * state, the video memory and the directory stay readable after it stops. The record builders and
 * recordCount rely on the same record layouts, so a change to a layout has to be made in both. The
 * picture checks only read video memory, and several name the first wrong pixel when they fail.
 */
#include "sessions/editor_run.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "editor/main_loop.h"
#include "graphics/plate_font.h"
#include "platform/headless/key_script.h"

namespace quorvan::test {

namespace {

// Runs while EditorRun's members are being built, so dir has to be declared before
// programDirectory. create_directory makes one level, so a nested name needs its parent to exist.
std::filesystem::path madeDirectory(const TemporaryDirectory& dir, const std::string& subdirectory) {
    if (subdirectory.empty()) return dir.path();
    std::filesystem::create_directory(dir.path() / subdirectory);
    return dir.path() / subdirectory;
}

std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// (x, y) -> colour of the glyph pixels of a text drawn on colour 0.
std::map<std::pair<int, int>, uint8_t> glyphPixels(int x, int y, uint8_t colour, const std::string& text) {
    std::map<std::pair<int, int>, uint8_t> pixels;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<uint8_t>(text[i]);
        for (int r = 0; r < kGlyphRows; ++r)
            for (int c = 0; c < 5; ++c) {
                // The top bit of a row byte is the leftmost column. The bound is tested first, so
                // a code past the table reads nothing from it and counts as a blank cell.
                const bool inked = code < kGlyphCount && (glyphTable[code * kGlyphRows + r] & (0x80 >> c)) != 0;
                // Characters advance by 6 pixels: the second one of a text at x 275 starts at 281.
                // The gap column gets no entry, so showsGlyphs does not compare it.
                pixels[{x + 6 * static_cast<int>(i) + c, y + r}] = inked ? colour : 0;
            }
    }
    return pixels;
}

} // namespace

EditorRun::EditorRun(const std::string& subdirectory)
    : programDirectory(madeDirectory(dir, subdirectory)),
      machine(programDirectory.string()),
      state(std::make_unique<State>(machine)) {}

bool EditorRun::run(const std::string& keys) {
    const ScriptParse parsed = parseKeyScript(kToMenu + " " + keys);
    if (!parsed.error.empty()) {
        // A bad script also returns false, like one that ran out; the recorded failure is what
        // tells the two apart.
        ADD_FAILURE() << "key script: " << parsed.error;
        return false;
    }
    machine.pushEvents(parsed.events);
    try {
        mainEntry(*state);
    } catch (const ScriptEnded&) {
        return false;
    }
    return true;
}

std::string EditorRun::records() const {
    const auto* stream = state->plate.stream();
    // The length is given explicitly because records hold zero bytes, which would cut a C string
    // short.
    return std::string(reinterpret_cast<const char*>(stream), state->plate.appendIndex);
}

bool EditorRun::exists(const std::string& name) const {
    return std::filesystem::exists(programDirectory / name);
}

std::vector<std::string> EditorRun::entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(programDirectory)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

KeyPress QuittingMachine::readKey() {
    if (!keyWaiting()) throw QuitRequested{};
    return HeadlessMachine::readKey();
}

std::string word(uint16_t v) {
    // 560 is 0x0230 and becomes the bytes 30 02. The brace list keeps zero bytes as characters.
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string plateFile(uint16_t kind, const std::string& records) {
    return "KDR" + word(kind) + records + "\xFF";
}

std::string lineRecord(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour) {
    // The type byte is built by count, since a literal holding only a zero byte would append
    // nothing. Type, four words, colour and a closing zero make 11 bytes.
    return std::string(1, '\0') + word(x1) + word(y1) + word(x2) + word(y2) + static_cast<char>(colour) +
           std::string(1, '\0');
}

std::string ellipseRecord(uint16_t cx, uint16_t cy, uint16_t radius, uint16_t right, uint16_t bottom,
                          uint16_t left, uint16_t top, uint8_t colour) {
    // The radius is written twice, and right and bottom come before left and top: 1 + 8 * 2 + 1 =
    // 18 bytes.
    return std::string(1, '\1') + word(cx) + word(cy) + word(radius) + word(radius) + word(right) + word(bottom) +
           word(left) + word(top) + static_cast<char>(colour);
}

std::string symbolRecord(uint16_t x, uint16_t y, uint16_t index, uint8_t colour) {
    return std::string(1, '\2') + word(x) + word(y) + word(index) + static_cast<char>(colour);
}

std::string fillRecord(uint16_t x, uint16_t y, uint8_t colour) {
    return std::string(1, '\3') + word(x) + word(y) + static_cast<char>(colour);
}

std::string textRecord(uint16_t x, uint16_t y, uint16_t page, uint8_t colour, const std::string& chars) {
    // The character count sits at offset 5, where recordCount looks for it; the header before the
    // characters is 10 bytes.
    return std::string(1, '\4') + word(x) + word(y) + word(static_cast<uint16_t>(chars.size())) + word(page) +
           static_cast<char>(colour) + chars;
}

// Pass whole records without the end byte: 0xFF is not below 4 and would be walked as text.
int recordCount(const std::string& records) {
    int n = 0;
    size_t at = 0;
    while (at < records.size()) {
        const auto type = static_cast<uint8_t>(records[at]);
        const size_t sizes[] = {11, 18, 8, 6};
        if (type < 4) {
            at += sizes[type];
        } else {
            // "ABC" has count bytes 3 and 0, so the step is 13. The unsigned casts keep bytes from
            // 0x80 up from turning negative.
            at += 10 + (static_cast<uint8_t>(records[at + 5]) | static_cast<uint8_t>(records[at + 6]) << 8);
        }
        ++n;
    }
    return n;
}

::testing::AssertionResult showsGlyphs(const VideoMemory& video, int x, int y, uint8_t colour,
                                       const std::string& text) {
    for (const auto& [place, expected] : glyphPixels(x, y, colour, text)) {
        const uint8_t actual = loadPixel(video, place.first, place.second);
        if (actual != expected)
            return ::testing::AssertionFailure() << "\"" << text << "\" at " << at(x, y) << ": pixel "
                                                 << at(place.first, place.second) << " is " << int(actual)
                                                 << ", expected " << int(expected);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult showsTextCells(const VideoMemory& video, int row, int column, const std::string& text) {
    // A second machine writes the same text at the same cells, so the expected pixels come from
    // the back end's own output and not from a font table here.
    HeadlessMachine reference;
    reference.setVideoMode(kGraphicsMode);
    reference.setTextCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    reference.writeString((text + "$").c_str());
    const int x0 = column * 8, y0 = row * 16;
    for (int y = y0; y < y0 + 16; ++y)
        for (int x = x0; x < x0 + 8 * static_cast<int>(text.size()); ++x)
            if (loadPixel(video, x, y) != loadPixel(reference.video, x, y))
                return ::testing::AssertionFailure() << "text cells from row " << row << ", column " << column
                                                     << " do not show \"" << text << "\": pixel " << at(x, y)
                                                     << " is " << int(loadPixel(video, x, y));
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult allPixels(const VideoMemory& video, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (loadPixel(video, x, y) != colour)
                return ::testing::AssertionFailure() << "pixel " << at(x, y) << " is " << int(loadPixel(video, x, y))
                                                     << ", expected " << int(colour);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult redBoxShows(const VideoMemory& video, const std::string& message, uint8_t colour) {
    const auto glyphs = glyphPixels(275, 212, colour, message);
    // Fifteen whole characters fit between 275 and 367; pixels of a longer message to the right of
    // that are not compared.
    for (int y = 200; y <= 230; ++y)
        for (int x = 256; x <= 367; ++x) {
            const auto found = glyphs.find({x, y});
            const uint8_t expected = found == glyphs.end() ? 0 : found->second;
            if (loadPixel(video, x, y) != expected)
                return ::testing::AssertionFailure() << "the red box does not show \"" << message << "\": pixel "
                                                     << at(x, y) << " is " << int(loadPixel(video, x, y))
                                                     << ", expected " << int(expected);
        }
    if (loadPixel(video, 300, 199) != 12 || loadPixel(video, 255, 215) != 12)
        return ::testing::AssertionFailure() << "no red box";
    return ::testing::AssertionSuccess();
}

bool mainMenuShown(const VideoMemory& video) {
    // The menu's inner frame reaches row 320; the dialog box ends at row 260.
    return loadPixel(video, 300, 320) == 7 && loadPixel(video, 475, 325) == 7 && loadPixel(video, 300, 260) == 0;
}

bool dialogBoxShown(const VideoMemory& video) {
    // Rows 260 and 320 are tested the opposite way round to mainMenuShown, so the two cannot both
    // be true.
    return loadPixel(video, 300, 260) == 7 && loadPixel(video, 475, 265) == 7 && loadPixel(video, 300, 320) == 0 &&
           loadPixel(video, 300, 231) == 12;
}

::testing::AssertionResult samePictureOutside(const VideoMemory& a, const VideoMemory& b, int x0, int y0, int x1,
                                              int y1) {
    // Equal pictures end here; the walk below is needed only to find and name a difference.
    if (std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size()) == 0) return ::testing::AssertionSuccess();
    for (int y = 0; y < kVideoRows; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
            if (a.pixels[i] == b.pixels[i]) continue;
            // A rectangle of -1, -1, -1, -1 holds no pixel, so with it the whole picture has to
            // match.
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) continue;
            return ::testing::AssertionFailure() << "pixel " << at(x, y) << " differs: " << int(a.pixels[i])
                                                 << " and " << int(b.pixels[i]);
        }
    return ::testing::AssertionSuccess();
}

} // namespace quorvan::test
