#pragma once
// The files of a published set that are not pages: what its index.json holds (the index for
// machines, and what a publish again compares with), offline.json (the files to keep offline, and
// the publication's name), set.json (which publication is out, asked for on every page view), the
// web app's manifest and the Atom feed of the changes.
#include <string>
#include <vector>

#include "tools/publish/published_index.h"
#include "tools/publish/sha256.h"
#include "tools/publish/site_model.h"

namespace quorvan {

// What made the booklet, to know whether a publish again must make it again.
struct BookletKey {
    std::string path, key;
};

// What index.json holds of the set but its plates (`paper` the booklets' paper size), and what
// it holds of plate `i`: index.json is written a plate at a time (writeIndexJson).
PublishedIndex publishedIndexOf(const SetModel& set, const std::string& paper, const std::vector<BookletKey>& booklets);
IndexPlate indexPlateOf(const SetModel& set, size_t i);
// offline.json, into `sink` as it goes: `shell` the files a first visit keeps; `files` those the
// button keeps besides every plate's page and files, which are not named twice.
bool writeOfflineJson(const SetModel& set, const std::vector<std::string>& shell, std::vector<std::string> files,
                      const IndexSink& sink);
// set.json, what every page view asks for: the publication's name, its dates, and the size
// and SHA-256 of offline.json's bytes, which a reader fetches only when they differ.
std::string setJson(const SetModel& set, size_t offlineBytes, const Sha256& offlineSha256);
std::string webManifest(const SetModel& set);
std::string changesFeed(const SetModel& set);

// A UUID (of version 5's form) made from the bytes of `name`: the same name, the same UUID.
std::string uuidOf(const std::string& name);

} // namespace quorvan
