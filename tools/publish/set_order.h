#pragma once
// A chart set arranged as the site shows it: its airports, its plates in the index's order,
// the names of their files, what changed since the previous set, and the publication's name.
#include <map>
#include <string>
#include <vector>

#include "tools/publish/previous_set.h"
#include "tools/publish/set_reading.h"
#include "tools/publish/site_model.h"

namespace quorvan {

// The plates of `read` in the index's order (by airport, then kind, then procedure; the other
// plates, then the damaged ones), with their airports, their files' names and folders; the
// files listed as unread; and, with a `previous` set, what changed since.
void arrangeSet(SetModel& set, std::vector<ReadPlateFile>& read, const PreviousSet* previous);

// The plates of `before` (a set published before, by its files' names) that `set` leaves out:
// those it pairs with none of its plates (by identity, as what changed is told).
std::vector<RemovedPlate> leftOut(const SetModel& set, const std::map<std::string, PreviousPlate>& before);

// The publication's name: of what the set holds and how it is shown (`paper` the booklets'
// paper size).
std::string publicationId(const SetModel& set, const std::string& paper);

} // namespace quorvan
