#pragma once
// What the two file dialogs share: the double-framed box with its small red box, the name
// field and messages in it, and waiting for a key.
#include <cstdint>

#include "state/state.h"

namespace quorvan {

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
