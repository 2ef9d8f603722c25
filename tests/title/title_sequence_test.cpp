// The title sequence end to end on the scripted back end: the video mode it records, the
// picture on the screen, the title palette and every step of the fade, the waits between them,
// the key that ends it, and the screen it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "graphics/screen.h"
#include "platform/headless/headless_machine.h"
#include "title/title_sequence.h"
#include "tools/title/title_artwork.h"

namespace quorvan {
namespace {

constexpr uint8_t kSkyRegister = 0x04, kLetteringRegister = 0x39, kEdgeRegister = 0x3B;
constexpr KeyPress kSpace{' ', 0x39};
constexpr KeyPress kEnter{'\r', 0x1C};

struct Blues {
    uint8_t sky, edge;
    bool operator==(const Blues&) const = default;
};

// Watches the sequence through the clock and the keyboard, the only calls it makes to the
// machine while the title shows.
class WatchingMachine : public HeadlessMachine {
public:
    uint32_t ticks() override {
        ++tickReads;
        const Blues now{video.dac[kSkyRegister].blue, video.dac[kEdgeRegister].blue};
        if (fadeSteps.empty() || !(fadeSteps.back() == now)) fadeSteps.push_back(now);
        return clock++;
    }
    bool keyWaiting() override {
        ++polls;
        if (keyAtWait > 0 && static_cast<int>(fadeSteps.size()) == keyAtWait && !pushed) {
            pushKey(kEnter);
            pushed = true;
        }
        return HeadlessMachine::keyWaiting();
    }
    KeyPress readKey() override {
        // What the screen shows when the title waits for its key.
        shownAtKey.assign(video.pixels.begin(), video.pixels.end());
        dacAtKey = video.dac;
        modeAtKey = video.mode;
        ++keysRead;
        return HeadlessMachine::readKey();
    }

    uint32_t clock = 1000;
    int tickReads = 0, polls = 0, keysRead = 0;
    int keyAtWait = 0;   // push a key during the wait after this many fade steps; 0: never
    bool pushed = false;
    std::vector<Blues> fadeSteps;   // sky and edge blues as each wait found them
    std::vector<uint8_t> shownAtKey;
    std::array<Rgb6, 256> dacAtKey{};
    uint8_t modeAtKey = 0;
};

struct TitleRun {
    TitleRun() : state(std::make_unique<State>(machine)) {}
    WatchingMachine machine;
    std::unique_ptr<State> state;
    State& s() { return *state; }
};

std::array<Rgb6, 256> defaultPalette() {
    auto video = std::make_unique<VideoMemory>();
    resetForMode(*video, kGraphicsMode);
    return video->dac;
}

bool sameColour(const Rgb6& a, const Rgb6& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(TitleSequence, RecordsTheVideoModeFoundAtStartAndLeavesGraphicsModeClear) {
    for (const uint8_t start : {kTextMode, uint8_t{0x07}, kGraphicsMode}) {
        SCOPED_TRACE(static_cast<int>(start));
        TitleRun r;
        r.machine.setVideoMode(start);
        r.machine.pushKey(kSpace);
        showTitlePicture(r.s());
        EXPECT_EQ(r.s().shared.savedVideoMode, start);
        EXPECT_EQ(r.machine.videoMode(), kGraphicsMode);
        EXPECT_EQ(r.machine.modeAtKey, kGraphicsMode);
        EXPECT_TRUE(std::all_of(r.machine.video.pixels.begin(), r.machine.video.pixels.end(),
                                [](uint8_t p) { return p == 0; }))
            << "the screen is cleared";
        const auto defaults = defaultPalette();
        for (int reg = 0; reg < 256; ++reg)
            EXPECT_TRUE(sameColour(r.machine.video.dac[reg], defaults[reg])) << "DAC register " << reg;
        // QUIT sets the recorded mode again.
        r.machine.setVideoMode(r.s().shared.savedVideoMode);
        EXPECT_EQ(r.machine.videoMode(), start);
    }
}

TEST(TitleSequence, ShowsExactlyThePictureRowsWhileItWaitsForTheKey) {
    TitleRun r;
    r.machine.pushKey(kSpace);
    showTitlePicture(r.s());
    const std::vector<uint8_t> drawn = title_build::drawTitleArtwork();
    const std::vector<uint8_t>& shown = r.machine.shownAtKey;
    ASSERT_EQ(shown.size(), static_cast<size_t>(kScreenWidth) * kVideoRows);
    for (int y = 0; y < kVideoRows; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const uint8_t expected = y < kTitleRows ? drawn[y * kTitleWidth + x] : 0;
            ASSERT_EQ(shown[y * kScreenWidth + x], expected) << x << ", " << y;
        }
    EXPECT_EQ(r.s().title.pictureRow, kTitleRows) << "480 rows written";
    EXPECT_EQ(r.s().title.rowFill, 0) << "and no pixel left over";
}

TEST(TitleSequence, TitlePaletteSetsSkyLetteringAndEdges) {
    TitleRun r;
    r.machine.setVideoMode(kGraphicsMode);
    setTitlePalette(r.s());
    const auto defaults = defaultPalette();
    for (int reg = 0; reg < 256; ++reg) {
        const Rgb6& c = r.machine.video.dac[reg];
        SCOPED_TRACE(reg);
        const Rgb6 expected = reg == kSkyRegister         ? Rgb6{0, 0, 55}
                              : reg == kLetteringRegister ? Rgb6{63, 0, 0}
                              : reg == kEdgeRegister      ? Rgb6{0, 0, 63}
                                                          : defaults[reg];
        EXPECT_TRUE(sameColour(c, expected));
    }
}

TEST(TitleSequence, FadeTakes55StepsWithAWaitBetweenEachTwo) {
    TitleRun r;
    r.machine.pushKey(kSpace);
    showTitlePicture(r.s());
    // Sky 63 down to 10 and edges 55 down to 2 as the 54 waits find them...
    std::vector<Blues> expected;
    for (int i = 0; i < 54; ++i) expected.push_back({static_cast<uint8_t>(63 - i), static_cast<uint8_t>(55 - i)});
    EXPECT_EQ(r.machine.fadeSteps, expected);
    // ... and the last step, sky 9 and edges 1, with the lettering still red, on the key.
    EXPECT_TRUE(sameColour(r.machine.dacAtKey[kSkyRegister], {0, 0, 9}));
    EXPECT_TRUE(sameColour(r.machine.dacAtKey[kEdgeRegister], {0, 0, 1}));
    EXPECT_TRUE(sameColour(r.machine.dacAtKey[kLetteringRegister], {63, 0, 0}));
}

struct KeyCase {
    const char* when;
    int keysBefore;   // keys waiting before the title starts
    int keyAtWait;    // a key pressed during this wait of the fade (0: none)
    int keysLeft;     // keys still waiting afterwards
};

const KeyCase kKeys[] = {
    {"a key pressed before the picture is decoded", 1, 0, 0},
    {"two keys pressed early: the second is left for the menu", 2, 0, 1},
    {"a key pressed in the middle of the fade", 0, 20, 0},
    {"a key pressed during the last wait", 0, 54, 0},
};

TEST(TitleSequence, AKeyEndsTheTitleOnlyWhenTheFadeIsOver) {
    for (const auto& c : kKeys) {
        SCOPED_TRACE(c.when);
        TitleRun r;
        for (int i = 0; i < c.keysBefore; ++i) r.machine.pushKey(kSpace);
        r.machine.keyAtWait = c.keyAtWait;
        showTitlePicture(r.s());
        EXPECT_EQ(r.machine.fadeSteps.size(), 54u) << "every wait of the fade";
        EXPECT_TRUE(sameColour(r.machine.dacAtKey[kSkyRegister], {0, 0, 9})) << "the fade is over at the key";
        EXPECT_EQ(r.machine.keysRead, 1);
        int left = 0;
        while (r.machine.keyWaiting()) {
            r.machine.readKey();
            ++left;
        }
        EXPECT_EQ(left, c.keysLeft);
    }
}

TEST(TitleSequence, WaitsForAKeyWhenNoneComes) {
    TitleRun r;
    EXPECT_THROW(showTitlePicture(r.s()), ScriptEnded);
    EXPECT_EQ(r.machine.fadeSteps.size(), 54u);
    EXPECT_EQ(r.machine.videoMode(), kGraphicsMode);
}

// The clock that the waits read, and where it wraps.
struct WaitCase {
    uint32_t start;
    const char* rule;
};

const WaitCase kWaits[] = {
    {0, "from 0"},
    {1000, "in the day"},
    {0xFFFFFFFEu, "across the wrap of the count: FFFFFFFE to 0"},
    {0xFFFFFFFFu, "across the wrap of the count: FFFFFFFF to 1"},
};

TEST(TitleSequence, WaitTicksEndsWhenTheClockHasMovedOnTwoTicks) {
    for (const auto& c : kWaits) {
        SCOPED_TRACE(c.rule);
        TitleRun r;
        r.machine.clock = c.start;
        waitTicks(r.s());
        EXPECT_EQ(r.machine.clock - c.start, 3u) << "the start, one tick later, two ticks later";
        EXPECT_EQ(r.machine.polls, 1) << "the keyboard polled while waiting";
        EXPECT_EQ(r.machine.keysRead, 0) << "and no key taken";
    }
}

// The headless clock moves on at every look: a whole title takes no time there.
TEST(TitleSequence, HeadlessTitleTakesNoTime) {
    HeadlessMachine machine;
    auto state = std::make_unique<State>(machine);
    machine.pushKey(kSpace);
    showTitlePicture(*state);
    EXPECT_EQ(machine.videoMode(), kGraphicsMode);
    EXPECT_FALSE(machine.keyWaiting());
}

} // namespace
} // namespace quorvan

namespace quorvan {
namespace {

// A row goes to the screen as writePixel would store each of its pixels: the low four bits,
// every column, nothing beside the row.
TEST(TitleSequence, AFlushedRowIsTheLowFourBitsOfEveryPixel) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 255);
    HeadlessMachine machine;
    auto s = std::make_unique<State>(machine);
    for (uint16_t r = 0; r < kTitleRows; ++r) s->title.rowOffsetTable[r] = static_cast<uint16_t>(r * kBytesPerRow);
    for (int pass = 0; pass < 4; ++pass) {
        machine.setVideoMode(kGraphicsMode);
        std::vector<uint8_t> want(machine.video.pixels.begin(), machine.video.pixels.end());
        for (uint16_t row : {uint16_t{0}, uint16_t{1}, uint16_t{240}, uint16_t{kTitleRows - 1}}) {
            for (auto& p : s->title.rowBuffer) p = uint8_t(byte(random));
            s->title.pictureRow = row;
            flushPictureRow(*s);
            EXPECT_EQ(s->title.pictureRow, row + 1);
            for (uint16_t x = 0; x < kTitleWidth; ++x) want[size_t(row) * kScreenWidth + x] = s->title.rowBuffer[x] & 0x0F;
        }
        ASSERT_TRUE(std::equal(want.begin(), want.end(), machine.video.pixels.begin())) << "pass " << pass;
    }
}

} // namespace
} // namespace quorvan
