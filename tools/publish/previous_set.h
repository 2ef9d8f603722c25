#pragma once
// The set a publish compares with (--previous): a site published before, read through its
// index.json, or a folder of plate files. A site's index is outside input: when it cannot be
// read as plate-tool writes it, what changed cannot be known, and the publish is refused.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/publish/outside_folder.h"
#include "tools/publish/published_index.h"

namespace quorvan {

// A plate of the previous set.
struct PreviousPlate {
    std::string name;     // its plate file's name, as it was
    std::string identity; // which plate it is (site_names.h)
    std::string sha256;
    std::string file; // its plate file, by its path in the previous set's folder
    std::string airport, procedure; // as the site names them ("Other plates" for no airport)
    std::string page; // its page in the previous set's site; "" for a folder of plates
};

// A set before this one: a site published before, as its index.json tells it, or a folder of
// plate files. What a publish compares with, and what it can take files from.
struct PreviousSet {
    std::string folder;
    std::unique_ptr<OutsideFolder> site; // of a published set, its folder, else null
    std::string effective;               // its date, when known
    std::map<std::string, PreviousPlate> plates; // by the name of the plate file
    std::map<std::string, std::string> pages;    // of a published set: its plates' files' names by their pages
    // Of a published set: the plate-tool that made it ("plate-tool (Quorvan) 1.4"), the palette
    // of its pictures, and its booklets by their paths, with their keys.
    std::string generator, palette;
    std::map<std::string, std::string> booklets;
    std::string unlisted; // of a published set: the first plate whose files name no plate file, or ""
    // How reading its index.json went (Missing for a folder of plates), and why it is damaged.
    IndexReading::Outcome index = IndexReading::Outcome::Missing;
    std::string damage;
};

// Reads the previous set in `folder`, its plate files `jobs` at a time. "" or the line that
// says why it cannot be compared with.
std::string readPreviousSet(const std::string& folder, unsigned jobs, PreviousSet& previous);

// Reads the published set in `folder` (its site, through its index.json) into `set`, and how
// that went into `set.index` and `set.damage`.
void readPublishedSet(const std::string& folder, PreviousSet& set);

// Whether the two paths name one folder.
bool sameFolder(const std::string& a, const std::string& b);

// The bytes of a previous plate file, or "" and `error` the line that says why not.
bool readPreviousPlate(const PreviousSet& set, const PreviousPlate& plate, std::vector<uint8_t>& bytes, std::string& error);

} // namespace quorvan
