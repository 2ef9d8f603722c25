#pragma once
// The viewer of a published set: the web edition's plate-viewer, whose folder is the set. Its
// file select steps through the set's plates in the index's order, each under a DOS name
// (the viewer lists only names of the 8.3 form), and Esc there leaves it for the set's pages.
// The page of the web edition built for a set (chart-set.html: none of the web edition's own
// samples, and no editor) is the viewer's index.html in the site.
#include <string>
#include <utility>
#include <vector>

#include "tools/publish/site_model.h"

namespace quorvan {

// The name each plate of the set has in the viewer's folder, in the set's order: its file's
// name in capitals where that is of the 8.3 form, ends in .KDR and no plate before has it
// (in any case); else the name characters of its stem, in capitals, cut to leave room for
// "~N" with the first N that no other plate's name takes, as DOS shortens a long name ("a
// b.kdr" is AB~1.KDR).
std::vector<std::string> viewerNames(const SetModel& set);

// viewer/plates.json: {"plates": [[name, plate file, page], ...], "index": the index}, the
// paths from the viewer's page.
std::string viewerPlatesJson(const SetModel& set);

// The built page's file for a set's viewer.
inline constexpr const char* kChartSetPage = "chart-set.html";

// The files of the web edition in `folder` that a set's viewer takes, in order: (the file's
// path there, its path in the viewer's folder). Its own page, samples and service worker stay
// out (the set's worker keeps the viewer's files); chart-set.html is the viewer's index.html.
std::vector<std::pair<std::string, std::string>> setViewerFiles(const std::string& folder);

} // namespace quorvan
