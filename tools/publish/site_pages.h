#pragma once
// The pages of a published set: plain HTML that works with JavaScript off (site.js adds the
// search, the zoom and pan, full screen, the night colours and offline use), every name and
// text from a plate through htmlText.
#include <string>
#include <vector>

#include "tools/publish/plate_texts.h"
#include "tools/publish/site_model.h"

namespace quorvan {

// The thumbnails' size in the index: a plate fitted into 128 x 128.
constexpr int kThumbnailWidth = 109, kThumbnailHeight = 128;

std::string indexPage(const SetModel& set);
std::string airportPage(const SetModel& set, size_t airport); // airportPagePath
std::string otherPlatesPage(const SetModel& set);             // kOtherPlatesPage
std::string tripPage(const SetModel& set);
std::string searchPage(const SetModel& set);
std::string changesPage(const SetModel& set);

// The days the set is in force, as its pages, feed and booklets say them: "effective 2027-01-21
// until 2027-02-18 (cycle 2701)", the cycle where it was published for one.
std::string inForce(const SetModel& set);

// What changed since the previous set, in numbers: "30 added, 2 changed, 1 removed".
std::string changeCounts(const SetModel& set);

// The page of plate `index`; `records` is what plate-tool dump lists of it, `paper` the paper its
// PDF is made for (as --paper names it), `change` what changed on it since the previous set
// (null when it did not change, or there is none).
std::string platePage(const SetModel& set, size_t index, const std::string& records, const std::string& paper,
                      const PlateChange* change);

} // namespace quorvan
