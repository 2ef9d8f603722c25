#pragma once
// The browser's keydown events to BIOS key pairs. A KeyboardEvent names its key by what it
// does (`key`: "F5", "ArrowUp", "a", "@") and by where it sits (`code`: "KeyA"); the pairs
// come from the same table as the window back end's.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace quorvan {

// Modifier bits of a keydown, as the page passes them.
namespace browser_modifier {
constexpr unsigned Shift = 1, Ctrl = 2, Alt = 4, Meta = 8, AltGraph = 16;
}

enum class BrowserKeyUse : uint8_t {
    NotOurs,    // the browser keeps it (Ctrl+R, Ctrl+L, dead keys, characters beyond ASCII)
    Key,        // a key of the program's: the pair is set
    FullScreen, // Alt+Enter: the page switches full screen, the program never sees it
};

struct BrowserKey {
    BrowserKeyUse use = BrowserKeyUse::NotOurs;
    KeyPress press;
};

// What one keydown gives. Function keys, arrows, Esc, Enter, Backspace, Tab and the like by
// name; Alt+letter as the BIOS's Alt pair (it types nothing); a printable ASCII character as
// typed, AltGr characters included. Ctrl and Meta combinations other than with the function
// keys are left to the browser.
BrowserKey browserKeyDown(std::string_view key, std::string_view code, unsigned modifiers);

} // namespace quorvan
