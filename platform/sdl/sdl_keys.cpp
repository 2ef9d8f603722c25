/*
 * Sorts key events into key pairs or nothing, keeping no state between calls. keyPressForKeyDown
 * tries function keys, navigation keys, Enter, the keypad and last Alt or Ctrl with a letter, and
 * the first group that matches decides. Its cases and those of keyPressForTextInput must stay
 * apart, or one press would give two pairs: Ctrl with a letter belongs to the former, a plain
 * letter to the latter. Text that isAltGrText accepts needs right Alt taken out of the modifiers
 * first, since keyPressForTextInput refuses whatever is typed with Alt.
 */
#include "platform/sdl/sdl_keys.h"

namespace quorvan {

namespace {

// KMOD_SHIFT, KMOD_CTRL, KMOD_ALT and KMOD_GUI each join a left and a right bit, so either side
// counts as held.
bool held(uint16_t modifiers, SDL_Keymod which) { return (modifiers & which) != 0; }

bool isEnter(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

Modifier functionKeyModifier(uint16_t modifiers) {
    // The qualification is needed: inside this unnamed namespace the one-argument function hides
    // the three-argument one.
    return quorvan::functionKeyModifier(held(modifiers, KMOD_SHIFT), held(modifiers, KMOD_CTRL), held(modifiers, KMOD_ALT));
}

std::optional<NamedKey> functionKey(SDL_Keycode key) {
    if (key < SDLK_F1 || key > SDLK_F10) return std::nullopt;
    // Needs F1 to F10 to be consecutive in both enumerations: F3 is 2 past SDLK_F1 and so becomes
    // F1 + 2. F11 and F12 were turned away above.
    return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (key - SDLK_F1));
}

std::optional<NamedKey> navigationKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_UP: return NamedKey::Up;
    case SDLK_DOWN: return NamedKey::Down;
    case SDLK_LEFT: return NamedKey::Left;
    case SDLK_RIGHT: return NamedKey::Right;
    case SDLK_HOME: return NamedKey::Home;
    case SDLK_END: return NamedKey::End;
    case SDLK_PAGEUP: return NamedKey::PgUp;
    case SDLK_PAGEDOWN: return NamedKey::PgDn;
    case SDLK_INSERT: return NamedKey::Ins;
    case SDLK_DELETE: return NamedKey::Del;
    case SDLK_ESCAPE: return NamedKey::Esc;
    case SDLK_BACKSPACE: return NamedKey::Backspace;
    case SDLK_TAB: return NamedKey::Tab;
    default: return std::nullopt;
    }
}

// The keypad as the PC's cursor pad when NumLock is off.
std::optional<NamedKey> keypadNavigationKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_KP_8: return NamedKey::Up;
    case SDLK_KP_2: return NamedKey::Down;
    case SDLK_KP_4: return NamedKey::Left;
    case SDLK_KP_6: return NamedKey::Right;
    case SDLK_KP_7: return NamedKey::Home;
    case SDLK_KP_1: return NamedKey::End;
    case SDLK_KP_9: return NamedKey::PgUp;
    case SDLK_KP_3: return NamedKey::PgDn;
    case SDLK_KP_0: return NamedKey::Ins;
    case SDLK_KP_PERIOD: return NamedKey::Del;
    default: return std::nullopt;
    }
}

} // namespace

bool isAltGrText(SDL_Keycode key, uint16_t modifiers, const char* text) {
    if (!held(modifiers, KMOD_RALT) || held(modifiers, KMOD_LALT) || held(modifiers, KMOD_CTRL) ||
        held(modifiers, KMOD_GUI))
        return false;
    if (text == nullptr || text[0] == '\0') return false;
    if (text[1] != '\0') return true;   // a character beyond ASCII: not the key's own
    char c = text[0];
    // Keycodes of letters are lower-case, so right Alt+Shift+x typing 'X' must compare equal to
    // the key and not pass for AltGr text.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return static_cast<SDL_Keycode>(static_cast<unsigned char>(c)) != key;
}

bool isFullScreenToggle(SDL_Keycode key, uint16_t modifiers) {
    return isEnter(key) && held(modifiers, KMOD_ALT);
}

bool isKeypadKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_KP_0: case SDLK_KP_1: case SDLK_KP_2: case SDLK_KP_3: case SDLK_KP_4:
    case SDLK_KP_5: case SDLK_KP_6: case SDLK_KP_7: case SDLK_KP_8: case SDLK_KP_9:
    case SDLK_KP_PERIOD: case SDLK_KP_DIVIDE: case SDLK_KP_MULTIPLY: case SDLK_KP_MINUS:
    case SDLK_KP_PLUS:
        return true;
    default:
        return false;
    }
}

std::optional<KeyPress> keyPressForKeyDown(SDL_Keycode key, uint16_t modifiers) {
    if (const auto f = functionKey(key)) return keyPressFor(*f, functionKeyModifier(modifiers));
    // Modifiers are not passed on here: Shift+Up gives the same pair as Up.
    if (const auto k = navigationKey(key)) return keyPressFor(*k);
    if (isEnter(key)) {
        if (isFullScreenToggle(key, modifiers)) return std::nullopt;
        return keyPressFor(NamedKey::Enter);
    }
    if (isKeypadKey(key)) {
        if (held(modifiers, KMOD_NUM)) return std::nullopt;
        if (const auto k = keypadNavigationKey(key)) return keyPressFor(*k);
        // With NumLock off, the 5 and the arithmetic keys have no navigation meaning and give
        // nothing here.
        return std::nullopt;
    }
    // Letter keycodes are the layout's lower-case letters, whatever Shift says.
    if (key >= SDLK_a && key <= SDLK_z && !held(modifiers, KMOD_GUI)) {
        const char letter = static_cast<char>(key);
        // Alt is tested before Ctrl, so Ctrl+Alt+a gives the Alt pair. With neither held, the
        // letter is left to its text event.
        if (held(modifiers, KMOD_ALT)) return keyPressForAltLetter(letter);
        if (held(modifiers, KMOD_CTRL)) return keyPressForCtrlLetter(letter);
    }
    return std::nullopt;
}

std::optional<KeyPress> keyPressForTextInput(const char* text, uint16_t modifiers) {
    // One character of one byte: multi-byte UTF-8 and composed strings are not ASCII typing.
    if (text == nullptr || text[0] == '\0' || text[1] != '\0') return std::nullopt;
    const char c = text[0];
    if (held(modifiers, KMOD_ALT) || held(modifiers, KMOD_GUI)) return std::nullopt;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Only letters are dropped under Ctrl; a digit typed with it held still goes on as a
    // character.
    if (letter && held(modifiers, KMOD_CTRL)) return std::nullopt;
    return keyPressForCharacter(c);
}

} // namespace quorvan
