// The display key loop: scrolling with the arrow, Home and End keys, leafing through the text
// pages of a SID/STAR plate with PgUp and PgDn, ESC, and every other key ignored.
#include <gtest/gtest.h>

#include <vector>

#include "document/replay.h"
#include "platform/keyboard.h"
#include "screens/display.h"
#include "support/plate_records.h"

namespace quorvan {
namespace {

using namespace test;

// Text on pages 1, 5 and 0 of the page area, and page-0 text in the route panel.
const Bytes kPagedText = join({textRecord(20, 560, 1, 2, "H"), textRecord(40, 580, 5, 3, "L"),
                               textRecord(60, 600, 0, 4, "T"), textRecord(20, 100, 0, 6, "A")});

// A plate shown as DISPLAY shows it.
class Display : public ::testing::Test {
protected:
    void show(uint16_t kind, uint16_t page) {
        // The flag and the page are set before the replay, since the replay draws just the text
        // that belongs to the current page.
        s().shared.displayOnly = 1;
        s().shared.currentPage = page;
        putPlate(s(), kind, kPagedText);
        replay(s());
        // Forgets the display starts programmed while the plate was put up, so the log holds only
        // what the keys cause.
        t.machine.clearDisplayStartLog();
    }
    // The keys, then the loop runs until it waits for one more.
    void press(std::initializer_list<KeyPress> keys) {
        for (const auto& k : keys) t.machine.pushKey(k);
        // Running out of keys is the expected way out, since the loop itself returns only on ESC.
        // The page and picture are kept, so a test may call press again and go on from there.
        EXPECT_THROW(runDisplay(s()), ScriptEnded);
    }
    State& s() { return t.s(); }
    TestState t;
};

TEST_F(Display, PgDnOnPageOneShowsPageFive) {
    show(0, 1);
    expectGlyph(t, 20, 560, kGlyphH, 2);
    expectGlyph(t, 40, 580, kBlankGlyph, 3);
    // The pages form a ring of 1 to 5: PgDn counts down and wraps from 1 to 5, PgUp counts up and
    // wraps from 5 to 1.
    press({keyPressFor(NamedKey::PgDn)});
    EXPECT_EQ(s().shared.currentPage, 5);
    expectGlyph(t, 40, 580, kGlyphL, 3);
    expectGlyph(t, 20, 560, kBlankGlyph, 2, "page 1's text is gone");
    expectGlyph(t, 60, 600, kBlankGlyph, 4, "page-0 text in the area goes with the clear");
    expectGlyph(t, 20, 100, kGlyphA, 6, "the rest of the plate stays");
    EXPECT_TRUE(allOf(t, 0, 546, 0, 750, 1)) << "the page area's side borders";
    EXPECT_TRUE(allOf(t, 639, 546, 639, 750, 1));
    EXPECT_TRUE(allOf(t, 0, 545, 639, 545, 1)) << "the rule above it";
    EXPECT_TRUE(allOf(t, 4, 556, 8, 556, 0)) << "no text cursor while a plate is only displayed";
    // The text position is back at the top left of the page area, just inside the border at x 0
    // and below the rule at y 545.
    EXPECT_EQ(s().shared.textX, 4);
    EXPECT_EQ(s().shared.textY, 547);
}

TEST_F(Display, PgUpOnPageFiveShowsPageOne) {
    show(0, 5);
    expectGlyph(t, 40, 580, kGlyphL, 3);
    press({keyPressFor(NamedKey::PgUp)});
    EXPECT_EQ(s().shared.currentPage, 1);
    expectGlyph(t, 20, 560, kGlyphH, 2);
    expectGlyph(t, 40, 580, kBlankGlyph, 3);
}

TEST_F(Display, PagesStepOneAtATime) {
    show(0, 1);
    press({keyPressFor(NamedKey::PgUp)});
    EXPECT_EQ(s().shared.currentPage, 2);
    // The second run starts on page 2, so two PgDn go 2, 1, 5: one plain step and one across the
    // wrap.
    press({keyPressFor(NamedKey::PgDn), keyPressFor(NamedKey::PgDn)});
    EXPECT_EQ(s().shared.currentPage, 5);
    expectGlyph(t, 40, 580, kGlyphL, 3);
}

TEST(DisplayPages, PgUpAndPgDnDoNothingOnAirportAndApproachPlates) {
    for (uint16_t kind : {1, 2}) {
        for (NamedKey key : {NamedKey::PgUp, NamedKey::PgDn}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (key == NamedKey::PgUp ? ", PgUp" : ", PgDn"));
            TestState t;
            State& s = t.s();
            s.shared.displayOnly = 1;
            putPlate(s, kind, kPagedText);
            replay(s);
            // The whole picture is compared, since a page area cleared and redrawn by mistake
            // could leave the page number at 1.
            const Picture before = picture(t);
            t.machine.pushKey(keyPressFor(key));
            EXPECT_THROW(runDisplay(s), ScriptEnded);
            EXPECT_EQ(s.shared.currentPage, 1);
            EXPECT_TRUE(picture(t) == before);
        }
    }
}

// The display starts one step of 25 rows programs: one a row, from `start` on.
std::vector<uint16_t> step(uint16_t start, int rowsPerFrame) {
    std::vector<uint16_t> starts;
    // A row is 80 units of display start. step(80, 1) gives 160, 240 and so on to 2080; step(2080,
    // -1) gives 2000 down to 80, back where it began. The sum is taken as int, so a negative step
    // works before the cast.
    for (int i = 1; i <= 25; ++i) starts.push_back(static_cast<uint16_t>(start + 80 * rowsPerFrame * i));
    return starts;
}

std::vector<uint16_t> concat(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    // `a` is passed by value, so the caller's list is not changed.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DisplayScroll, ArrowsHomeAndEndScrollTheView) {
    struct Case {
        const char* rule;
        std::vector<NamedKey> keys;
        // The full list of starts expected, in order. The top of the view is 80, row 1, and the
        // bottom is 22000, row 275. Home programs its start even when the view is already at the
        // top, while Up there programs nothing.
        std::vector<uint16_t> starts;
    } const cases[] = {
        {"Down: 25 rows towards the bottom, a row a frame", {NamedKey::Down}, step(80, 1)},
        {"Down then Up", {NamedKey::Down, NamedKey::Up}, concat(step(80, 1), step(2080, -1))},
        {"Up at the top does nothing", {NamedKey::Up}, {}},
        {"Home", {NamedKey::Home}, {80}},
        {"End: row 275", {NamedKey::End}, {22000}},
        {"Down at the bottom does nothing", {NamedKey::End, NamedKey::Down}, {22000}},
        {"End then Up", {NamedKey::End, NamedKey::Up}, concat({22000}, step(22000, -1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // A new state for each case puts the view back at the top; otherwise a case would start
        // where the last one had scrolled to.
        TestState fresh;
        State& s = fresh.s();
        s.shared.displayOnly = 1;
        putPlate(s, 0, kPagedText);
        replay(s);
        fresh.machine.clearDisplayStartLog();
        for (NamedKey k : c.keys) fresh.machine.pushKey(keyPressFor(k));
        EXPECT_THROW(runDisplay(s), ScriptEnded);
        EXPECT_EQ(fresh.machine.displayStartLog(), c.starts);
    }
}

TEST_F(Display, EscSetsPageOneAndReturns) {
    show(0, 4);
    t.machine.pushKey(keyPressFor(NamedKey::Esc));
    // A loop that read on past ESC would take this key and then throw ScriptEnded at the end of
    // the script, failing both the no-throw check and the last one.
    t.machine.pushKey(*keyPressForCharacter('x'));
    EXPECT_NO_THROW(runDisplay(s()));
    EXPECT_EQ(s().shared.currentPage, 1);
    EXPECT_TRUE(t.machine.keyWaiting()) << "the key after ESC is not read";
}

TEST_F(Display, CharacterKeysAndOtherExtendedKeysAreIgnored) {
    show(0, 3);
    const Picture before = picture(t);
    press({*keyPressForCharacter('a'), *keyPressForCharacter('1'), *keyPressForCharacter(' '),
           keyPressFor(NamedKey::Enter), keyPressFor(NamedKey::Backspace), keyPressFor(NamedKey::Tab),
           keyPressFor(NamedKey::F1), keyPressFor(NamedKey::F6), keyPressFor(NamedKey::Left),
           keyPressFor(NamedKey::Right), keyPressFor(NamedKey::Ins), keyPressFor(NamedKey::Del),
           keyPressFor(NamedKey::F9, Modifier::Ctrl)});
    // An ignored key must leave no trace in any of three places: the picture, the display starts
    // and the page number. All the keys go through one run, so the loop must also keep going after
    // each of them.
    EXPECT_TRUE(picture(t) == before);
    EXPECT_TRUE(t.machine.displayStartLog().empty());
    EXPECT_EQ(s().shared.currentPage, 3);
}

} // namespace
} // namespace quorvan
