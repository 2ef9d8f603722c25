#pragma once
// What a quit request does with drawing that was never saved.
#include "state/state.h"

namespace quorvan {

// When the plate holds records and some were drawn since it was last saved, loaded or
// emptied, saves it under the first free name of UNSAVED1.KDR .. UNSAVED9.KDR and names the
// file on standard error. Returns false when drawing was left unsaved.
bool keepUnsavedPlate(State& s);

} // namespace quorvan
