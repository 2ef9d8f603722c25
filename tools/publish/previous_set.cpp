#include "tools/publish/previous_set.h"

#include <sys/stat.h>

#include "platform/quoted_name.h"
#include "tools/input_file.h"
#include "tools/publish/published_index.h"
#include "tools/publish/set_reading.h"
#include "tools/publish/site_model.h"

namespace quorvan {

namespace {

std::string airportLabel(const std::string& airport, const std::string& ident) {
    return ident.empty() ? "Other plates" : airport + " (" + ident + ")";
}

// The set a published index describes.
void setOfIndex(const PublishedIndex& index, PreviousSet& previous) {
    previous.effective = index.effective;
    previous.generator = index.generator;
    previous.palette = index.palette;
    for (const IndexBooklet& b : index.booklets) previous.booklets[b.file] = b.key;
    for (const IndexPlate& p : index.plates) {
        PreviousPlate plate{p.sha256, "", airportLabel(p.airport, p.ident), p.procedure, p.page, p.files};
        for (const std::string& f : p.files)
            if (isPlateFilePath(f)) plate.file = f;
        if (plate.file.empty() && previous.unlisted.empty()) previous.unlisted = p.file;
        previous.plates[p.file] = std::move(plate);
    }
}

// The plates of a folder of plate files: those that are plates, sound or damaged.
std::string platesOfFolder(const std::string& folder, unsigned jobs, PreviousSet& previous) {
    std::vector<std::string> names;
    std::string error;
    if (!listPlateFiles(folder, names, error)) return "--previous: " + error;
    for (const ReadPlateFile& r : readPlateFiles(folder, names, jobs))
        if (r.outcome == ReadPlateFile::Outcome::Plate)
            previous.plates[r.plate.file] = {r.plate.sha256, r.plate.file, airportLabel(r.plate.names.airport, r.plate.names.ident),
                                             r.plate.names.procedure, "", {}};
    return "";
}

} // namespace

void readPublishedSet(const std::string& folder, PreviousSet& set) {
    set.folder = folder;
    auto site = std::make_unique<OutsideFolder>(folder);
    IndexReading reading = readPublishedIndex(*site);
    set.index = reading.outcome;
    set.damage = reading.reason;
    if (reading.outcome != IndexReading::Outcome::Read) return;
    setOfIndex(reading.index, set);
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
