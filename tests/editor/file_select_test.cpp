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
    auto draw = [](State& s) { drawFileSelect(s, kEditorSelectHelp); };
    auto copy = [](State& s) { drawFileSelectOnBlank(s); };
    EXPECT_TRUE(test::copiedAsDrawn(5, draw, copy));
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
