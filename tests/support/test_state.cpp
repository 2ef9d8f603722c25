/*
 * Shared support for tests that run code on a State and compare the outcome. It gives each test a
 * temporary directory and a machine in graphics mode, and can copy or compare the cells of two
 * states and the pixels of their screens. copiedAsDrawn joins these parts: it prepares two equal
 * states, runs a different function on each and expects the same picture and the same cells.
 */
#include "support/test_state.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <type_traits>

namespace quorvan::test {

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvan-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable string, and pattern holds the
    // real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // With an error code remove_all reports a failed removal instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// machine uses dir and state uses machine, so the members must be declared in that order.
TestState::TestState() : machine(dir.path().string()), state(std::make_unique<State>(machine)) {
    machine.setVideoMode(kGraphicsMode);
}

TwoPictures::TwoPictures(std::mt19937& random) {
    std::uniform_int_distribution<int> colour(0, 15);
    for (auto& p : fast.machine.video.pixels) p = static_cast<uint8_t>(colour(random));
    // Copied and not drawn again from random, so both screens start out equal.
    plain.machine.video.pixels = fast.machine.video.pixels;
}

testing::AssertionResult TwoPictures::samePixels() const {
    const auto& a = fast.machine.video.pixels;
    const auto& b = plain.machine.video.pixels;
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return testing::AssertionSuccess();
    // Reached only after a difference, to find its place: index kScreenWidth + 5 is reported as
    // (5, 1).
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return testing::AssertionFailure() << "first difference at (" << i % kScreenWidth << ", " << i / kScreenWidth
                                               << "): " << int(a[i]) << " against " << int(b[i]);
    return testing::AssertionSuccess();
}

namespace {
// Copies padding as well as members. Plain assignment need not do so, and sameBytes would then see
// a difference between equal cells.
template <class Cells>
void copyBytes(Cells& to, const Cells& from) {
    static_assert(std::is_trivially_copyable_v<Cells>);
    std::memcpy(static_cast<void*>(&to), &from, sizeof to);
}
template <class Cells>
bool sameBytes(const Cells& a, const Cells& b) {
    static_assert(std::is_trivially_copyable_v<Cells>);
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

// Leaves the machine alone, so the screen pixels are not copied. A group of cells added here
// belongs in sameCells too.
void copyCellBytes(State& to, const State& from) {
    to.program = from.program;
    copyBytes(to.shared, from.shared);
    copyBytes(to.plate, from.plate);
    copyBytes(to.graphics, from.graphics);
    copyBytes(to.symbols, from.symbols);
    copyBytes(to.editor, from.editor);
    copyBytes(to.title, from.title);
}

// Stops at the first group that differs and names it.
testing::AssertionResult sameCells(const State& a, const State& b) {
    if (a.program != b.program) return testing::AssertionFailure() << "the program differs";
    if (!sameBytes(a.shared, b.shared)) return testing::AssertionFailure() << "the shared cells differ";
    if (!sameBytes(a.plate, b.plate)) return testing::AssertionFailure() << "the plate cells differ";
    if (!sameBytes(a.graphics, b.graphics)) return testing::AssertionFailure() << "the graphics cells differ";
    if (!sameBytes(a.symbols, b.symbols)) return testing::AssertionFailure() << "the symbol cells differ";
    if (!sameBytes(a.editor, b.editor)) return testing::AssertionFailure() << "the editor cells differ";
    if (!sameBytes(a.title, b.title)) return testing::AssertionFailure() << "the title cells differ";
    return testing::AssertionSuccess();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

testing::AssertionResult copiedAsDrawn(uint32_t seed, void (*draw)(State&), void (*copy)(State&)) {
    std::mt19937 random(seed);
    for (int round = 0; round < 40; ++round) {
        TestState drawn, copied;
        State& a = drawn.s();
        State& b = copied.s();
        copyCellBytes(b, a);
        // The coordinates span all 16 bits, so they also fall outside the screen, while phase is
        // only 0 or 1. The same seed repeats the same rounds.
        const auto penX = uint16_t(random()), penY = uint16_t(random()), endX = uint16_t(random()), endY = uint16_t(random());
        const auto style = uint8_t(random()), phase = uint8_t(random() & 1), colour = uint8_t(random());
        for (State* st : {&a, &b}) {
            st->shared.penX = penX, st->shared.penY = penY, st->shared.drawColour = colour;
            st->graphics.lineEndX = endX, st->graphics.lineEndY = endY;
            st->graphics.lineStyle = style, st->graphics.dotPhase = phase;
        }
        draw(a);
        copy(b);
        if (std::memcmp(drawn.machine.video.pixels.data(), copied.machine.video.pixels.data(),
                        drawn.machine.video.pixels.size()) != 0)
            return testing::AssertionFailure() << "round " << round << ": the pictures differ";
        // Catches a function that draws the right picture but leaves other values behind, such as
        // the pen position.
        if (auto same = sameCells(a, b); !same) return testing::AssertionFailure() << "round " << round << ": " << same.message();
    }
    return testing::AssertionSuccess();
}

} // namespace quorvan::test
