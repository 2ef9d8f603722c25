#pragma once
// The save-name dialog: up to eight characters, ".KDR" added, an existing name refused.
#include "state/state.h"

namespace quorvan {

// Accepted (true) with saveName filled, or aborted.
bool runSaveDialog(State& s);

} // namespace quorvan
