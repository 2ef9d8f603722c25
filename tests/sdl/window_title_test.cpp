// The window's title: the plate shown and the program, the plate's name made valid UTF-8.
#include "platform/sdl/window_title.h"

#include <gtest/gtest.h>

namespace quorvan {
namespace {

// The title is compared byte for byte. Each byte that is not part of valid UTF-8 becomes its own
// U+FFFD, so the cut pair E2 82 gives two of them, while the control character C2 85, valid as
// UTF-8, gives one for its two bytes.
TEST(WindowTitle, NamesThePlateShownAndTheProgram) {
    const struct {
        const char* rule;
        const char* plate;
        // Where b or c follows an escape the literal is split in two: a hex escape takes in all
        // hex digits after it, so \xBD and b would run together.
        const char* title;
    } cases[] = {
        {"no plate: the program alone", nullptr, "plate-viewer"},
        {"a plate file of the folder", "BRWAPT.KDR", "BRWAPT.KDR \xE2\x80\x93 plate-viewer"},
        {"a name of any case and blanks", "ils rwy 27.kdr", "ils rwy 27.kdr \xE2\x80\x93 plate-viewer"},
        {"UTF-8 kept: two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9B\xAB.kdr",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9B\xAB.kdr \xE2\x80\x93 plate-viewer"},
        {"a Latin-1 byte", "caf\xE9.kdr", "caf\xEF\xBF\xBD.kdr \xE2\x80\x93 plate-viewer"},
        {"a character cut by the end of the name", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD \xE2\x80\x93 plate-viewer"},
        {"an over-long form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD \xE2\x80\x93 plate-viewer"},
        {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xE2\x80\x93 plate-viewer"},
        {"control characters, C0 and C1", "a\nb\tc\xC2\x85", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD \xE2\x80\x93 plate-viewer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(windowTitle(c.plate, "plate-viewer"), c.title);
    }
}

} // namespace
} // namespace quorvan
