#pragma once
// What the two file dialogs share: the double-framed box with its small red box, the name
// field and messages in it, and waiting for a key.
#include <array>
#include <cstdint>

#include "graphics/lines.h"
#include "state/state.h"

namespace quorvan {

// A box of two rectangles five pixels apart, the inner one from (160, 80) to (470, innerBottom),
// and the rule under its title at row 125: the main menu's box and the dialog box, in colour 7.
constexpr std::array<FrameLine, 9> doubleFrame(uint16_t innerBottom) {
    const uint16_t outerBottom = static_cast<uint16_t>(innerBottom + 5);
    return {{
        {160, 80, 470, 80, 7, 0},                    // inner top
        {470, 80, 470, innerBottom, 7, 0},           // inner right
        {470, innerBottom, 160, innerBottom, 7, 0},  // inner bottom
        {160, innerBottom, 160, 80, 7, 0},           // inner left
        {155, 75, 475, 75, 7, 0},                    // outer top
        {475, 75, 475, outerBottom, 7, 0},           // outer right
        {475, outerBottom, 155, outerBottom, 7, 0},  // outer bottom
        {155, outerBottom, 155, 75, 7, 0},           // outer left
        {160, 125, 470, 125, 7, 0},                  // title rule
    }};
}

// The dialog box: its double frame and the small red box for names and messages.
inline constexpr auto kDialogFrame = doubleFrame(260);
inline constexpr FrameLine kDialogRedBox[] = {
    {255, 199, 368, 199, 12, 0}, // red box top
    {368, 199, 368, 231, 12, 0}, // red box right
    {368, 231, 255, 231, 12, 0}, // red box bottom
    {255, 231, 255, 199, 12, 0}, // red box left
};

void drawDialogBox(State& s);
// Twelve blanks over text row 13, columns 33..44: where names and messages stand.
void eraseNameField(State& s);
void waitAnyKey(State& s);
// A message in the red box: erased first, then the text block drawn.
void showDialogMessage(State& s, const uint8_t* block);

// The messages of the red box, drawn at (275, 212) in colour 10.
extern const uint8_t* const kDuplicateMessage;  // " -DUP NAME- "
extern const uint8_t* const kNoDataMessage;     // " -NO DATA-  "
extern const uint8_t* const kNoFilesMessage;    // "NO KDR FILES"
extern const uint8_t* const kDiskErrorMessage;  // " -DISK ERR- "
extern const uint8_t* const kReadErrorMessage;  // " -READ ERR- "

} // namespace quorvan
