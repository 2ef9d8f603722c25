#pragma once
// The files of a published set that are not pages: what its index.json holds (the index for
// machines, and what a publish again compares with), offline.json (the files to keep offline, and
// the publication's name), set.json (which publication is out, asked for on every page view), the
// web app's manifest and the Atom feed of the changes.
#include <string>
#include <vector>

#include "tools/publish/published_index.h"
#include "tools/publish/site_model.h"

namespace quorvan {

// What a publish knows of each plate beyond the model: the files it made of it, by site path.
struct PlateFiles {
    std::vector<std::string> paths;
};

// What made the booklet, to know whether a publish again must make it again.
struct BookletKey {
    std::string path, key;
};

// What index.json holds of the set (`paper` the booklets' paper size).
PublishedIndex publishedIndexOf(const SetModel& set, const std::string& paper, const std::vector<PlateFiles>& files,
                                const std::vector<BookletKey>& booklets);
// `shell` the files a first visit keeps, `everything` those the button keeps.
std::string offlineJson(const SetModel& set, const std::vector<std::string>& shell,
                        const std::vector<std::string>& everything);
// set.json, what every page view asks for: the publication's name, its dates, and the size
// and SHA-256 of `offline` (offline.json's bytes), which a reader fetches only when they differ.
std::string setJson(const SetModel& set, std::string_view offline);
std::string webManifest(const SetModel& set);
std::string changesFeed(const SetModel& set);

// A UUID (of version 5's form) made from the bytes of `name`: the same name, the same UUID.
std::string uuidOf(const std::string& name);

} // namespace quorvan
