#pragma once
// SDL keyboard events to BIOS key pairs. Keys that are not characters (function keys, arrows,
// Esc, Enter, ...) and Ctrl/Alt+letter come from SDL_KEYDOWN; space and printable characters
// come from SDL_TEXTINPUT, so that they are what the user's layout types. Every key press gives
// at most one pair. `modifiers` are SDL_Keymod bits, as in SDL_Keysym::mod.
#include <SDL_keycode.h>

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace quorvan {

// The pair an SDL_KEYDOWN gives by itself, if any. Keypad keys give Enter, and with NumLock
// off their navigation keys (8 Up, 2 Down, 7 Home, 0 Ins, . Del, ...); with NumLock on their
// characters come as text.
std::optional<KeyPress> keyPressForKeyDown(SDL_Keycode key, uint16_t modifiers);

// The pair of an SDL_TEXTINPUT typed with `modifiers` held: one printable ASCII character, and
// not while Alt or GUI is held (those are commands, not typing) nor a letter while Ctrl is
// held (its KEYDOWN gave the control code).
std::optional<KeyPress> keyPressForTextInput(const char* text, uint16_t modifiers);

// Text typed with right Alt as the layout's AltGr: right Alt alone (no left Alt, Ctrl or GUI)
// and text that is not the key's own character (AltGr+q typing '@' on a German layout, not
// right Alt+x typing 'x' on a US one). Such text is typing, and the key gives no Alt pair.
bool isAltGrText(SDL_Keycode key, uint16_t modifiers, const char* text);

// Alt+Enter switches between window and full screen; the program never sees it.
bool isFullScreenToggle(SDL_Keycode key, uint16_t modifiers);

// A key of the numeric keypad other than Enter: its KEYDOWN pair stands only if no text
// follows it.
bool isKeypadKey(SDL_Keycode key);

} // namespace quorvan
