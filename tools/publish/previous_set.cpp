#include "tools/publish/previous_set.h"

#include <sys/stat.h>

#include "platform/quoted_name.h"
#include "tools/input_file.h"
#include "tools/publish/published_index.h"
#include "tools/publish/set_reading.h"
#include "tools/publish/site_model.h"
#include "tools/publish/site_names.h"

namespace quorvan {

namespace {

std::string airportLabel(const std::string& airport, const std::string& ident) {
    return ident.empty() ? "Other plates" : airport + " (" + ident + ")";
}

// A plate of a published set, as its index gives it, kept of the set.
void takePlate(IndexPlate&& p, PreviousSet& set) {
    PreviousPlate plate{p.file, identityOf(p.damaged.empty(), p.ident, p.procedure, p.file), std::move(p.sha256), "",
                        airportLabel(p.airport, p.ident), std::move(p.procedure), std::move(p.page)};
    for (std::string& f : p.files)
        if (isPlateFilePath(f)) plate.file = std::move(f);
    if (plate.file.empty() && set.unlisted.empty()) set.unlisted = p.file;
    set.pages[plate.page] = p.file;
    set.plates[std::move(p.file)] = std::move(plate);
}

// The plates of a folder of plate files: those that are plates, sound or damaged.
std::string platesOfFolder(const std::string& folder, unsigned jobs, PreviousSet& previous) {
    std::vector<std::string> names;
    std::string error;
    if (!listPlateFiles(folder, names, error)) return "--previous: " + error;
    for (const ReadPlateFile& r : readPlateFiles(folder, names, jobs))
        if (r.outcome == ReadPlateFile::Outcome::Plate)
            previous.plates[r.plate.file] = {r.plate.file, identityOf(r.plate), r.plate.sha256, r.plate.file,
                                             airportLabel(r.plate.names.airport, r.plate.names.ident), r.plate.names.procedure, ""};
    return "";
}

} // namespace

void readPublishedSet(const std::string& folder, PreviousSet& set) {
    set.folder = folder;
    auto site = std::make_unique<OutsideFolder>(folder);
    // Its plates kept as they come, and only what a publish needs of them: a set's index is not
    // held whole.
    const IndexPlateTaker taker = [&set](IndexPlate&& p) { takePlate(std::move(p), set); };
    const IndexReading reading = readPublishedIndex(*site, &taker);
    set.index = reading.outcome;
    set.damage = reading.reason;
    if (reading.outcome != IndexReading::Outcome::Read) {
        set.plates.clear();
        set.unlisted.clear();
        set.pages.clear();
        return;
    }
    set.effective = reading.index.effective;
    set.generator = reading.index.generator;
    set.palette = reading.index.palette;
    for (const IndexBooklet& b : reading.index.booklets) set.booklets[b.file] = b.key;
    set.site = std::move(site);
}

std::string readPreviousSet(const std::string& folder, unsigned jobs, PreviousSet& previous) {
    readPublishedSet(folder, previous);
    const IndexReading::Outcome outcome = previous.index;
    std::string reason = previous.damage;
    // A folder holding index.json is a published set, whatever else it holds: read as a folder
    // of plates instead, a damaged one would give every plate as added.
    if (outcome == IndexReading::Outcome::Missing) return platesOfFolder(folder, jobs, previous);
    // Without its plate file, a plate's bytes before are not known.
    if (outcome == IndexReading::Outcome::Read && !previous.unlisted.empty())
        reason = "the plate " + quotedName(previous.unlisted) + " lists no plate file";
    else if (outcome == IndexReading::Outcome::Read)
        return "";
    const std::string damage = outcome == IndexReading::Outcome::NotOurs ? "not the index of a published set" : "damaged (" + reason + ")";
    return "--previous: " + quotedName(folder + "/" + kIndexJson) + ": " + damage + ": what changed cannot be known";
}

bool sameFolder(const std::string& a, const std::string& b) {
    struct stat x {}, y {};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && S_ISDIR(x.st_mode) && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

bool readPreviousPlate(const PreviousSet& set, const PreviousPlate& plate, std::vector<uint8_t>& bytes, std::string& error) {
    if (set.site) {
        const OutsideFile file = set.site->read(plate.file, kLargestPlateFile);
        const std::string why = !file.ok() ? file.reason : file.longer ? "longer than any plate file" : "";
        if (!why.empty()) return error = "--previous: cannot read " + quotedName(set.site->named(plate.file)) + ": " + why, false;
        bytes.assign(file.bytes.begin(), file.bytes.end());
        return true;
    }
    InputFile file = readInputFile(set.folder + "/" + plate.file, kLargestPlateFile, "previous plate file");
    if (!file.ok()) return error = file.error, false;
    bytes = std::move(file.bytes);
    return true;
}

} // namespace quorvan
