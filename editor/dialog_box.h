#pragma once
// What the two file dialogs share: the double-framed box with its small red box, the name
// field and messages in it, and waiting for a key.
#include <cstdint>

#include "graphics/lines.h"
#include "state/state.h"

namespace quorvan {

// A double frame, the rule under the title, and the small red box for names and messages.
inline constexpr FrameLine kDialogBox[] = {
    {160, 80, 470, 80, 7, 0},    // inner top
    {470, 80, 470, 260, 7, 0},   // inner right
    {470, 260, 160, 260, 7, 0},  // inner bottom
    {160, 260, 160, 80, 7, 0},   // inner left
    {155, 75, 475, 75, 7, 0},    // outer top
    {475, 75, 475, 265, 7, 0},   // outer right
    {475, 265, 155, 265, 7, 0},  // outer bottom
    {155, 265, 155, 75, 7, 0},   // outer left
    {160, 125, 470, 125, 7, 0},  // title rule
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
