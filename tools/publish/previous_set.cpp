#include "tools/publish/previous_set.h"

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

// The plates of a published set, from its index; "" or why they cannot be known.
std::string platesOfIndex(const PublishedIndex& index, PreviousSet& previous) {
    previous.effective = index.effective;
    for (const IndexPlate& p : index.plates) {
        PreviousPlate plate{p.file, identityOf(p.damaged.empty(), p.ident, p.procedure, p.file), p.sha256, "",
                            airportLabel(p.airport, p.ident), p.procedure, p.page};
        for (const std::string& f : p.files)
            if (isPlateFilePath(f)) plate.file = f;
        if (plate.file.empty()) return "damaged (the plate " + quotedName(p.file) + " lists no plate file)";
        previous.plates[p.file] = plate;
    }
    return "";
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

std::string readPreviousSet(const std::string& folder, unsigned jobs, PreviousSet& previous) {
    previous.folder = folder;
    auto site = std::make_unique<OutsideFolder>(folder);
    const IndexReading reading = readPublishedIndex(*site);
    // A folder holding index.json is a published set, whatever else it holds: read as a folder
    // of plates instead, a damaged one would give every plate as added.
    if (reading.outcome == IndexReading::Outcome::Missing) return platesOfFolder(folder, jobs, previous);
    const std::string damage = reading.outcome == IndexReading::Outcome::Read    ? platesOfIndex(reading.index, previous)
                               : reading.outcome == IndexReading::Outcome::NotOurs ? "not the index of a published set"
                                                                                 : "damaged (" + reading.reason + ")";
    if (!damage.empty())
        return "--previous: " + quotedName(site->named(kIndexJson)) + ": " + damage + ": what changed cannot be known";
    previous.site = std::move(site);
    return "";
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
