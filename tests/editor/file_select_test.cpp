#include "editor/file_select.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "support/test_state.h"

namespace quorvan {
namespace {

using test::TestState;

// The editor's box copied over a blank screen is the one drawn there, pixel for pixel, from any
// cells before (the dot phase goes on from where it was), and the cells come out the same.
TEST(FileSelect, TheCopiedBoxIsTheDrawnOne) {
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TestState drawn, copied;
        State& a = drawn.s();
        State& b = copied.s();
        test::copyCellBytes(b, a);
        const uint16_t penX = uint16_t(random()), penY = uint16_t(random()), endX = uint16_t(random()), endY = uint16_t(random());
        const uint8_t style = uint8_t(random()), phase = uint8_t(random() & 1), colour = uint8_t(random());
        for (State* st : {&a, &b}) {
            st->shared.penX = penX, st->shared.penY = penY, st->shared.drawColour = colour;
            st->graphics.lineEndX = endX, st->graphics.lineEndY = endY;
            st->graphics.lineStyle = style, st->graphics.dotPhase = phase;
        }
        drawFileSelect(a, kEditorSelectHelp);
        drawFileSelectOnBlank(b);
        ASSERT_EQ(std::memcmp(drawn.machine.video.pixels.data(), copied.machine.video.pixels.data(),
                              drawn.machine.video.pixels.size()), 0)
            << "the pictures differ";
        ASSERT_TRUE(test::sameCells(a, b));
    }
}

// Both ways into the file select show the same box and list the same names.
TEST(FileSelect, OnABlankScreenItRunsAsTheDrawnOne) {
    TestState drawn, copied;
    for (TestState* t : {&drawn, &copied}) {
        test::writeFile(t->dir.file("B.KDR"), "KDR");
        test::writeFile(t->dir.file("A.KDR"), "KDR");
        t->machine.dos.setTransferArea(t->s().editor.findRecord.data());
        t->machine.pushKey(*keyPressForCharacter(' '));
        t->machine.pushKey(keyPressFor(NamedKey::Enter));
    }
    test::copyCellBytes(copied.s(), drawn.s());
    EXPECT_TRUE(runFileSelect(drawn.s()));
    EXPECT_TRUE(runFileSelectOnBlank(copied.s()));
    EXPECT_TRUE(drawn.machine.video.pixels == copied.machine.video.pixels);
    EXPECT_TRUE(test::sameCells(drawn.s(), copied.s()));
    EXPECT_EQ(std::memcmp(copied.s().editor.findRecord.data() + kFindRecordNameOffset, "B.KDR", 6), 0);
}

} // namespace
} // namespace quorvan
