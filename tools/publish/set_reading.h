#pragma once
// Reading a chart set: the plate files of a folder listed, each read and described as the site
// shows it. What could not be read is a value (the file and why) from here to the line that
// says so and the index that lists it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/publish/site_model.h"

namespace quorvan {

class Progress;

// Larger than any plate file: the bytes read of a previous set's plate file, which a site
// published before plate files longer than a plate could hold were refused may hold.
constexpr std::size_t kLargestPlateFile = 1024 * 1024;

// The names in `folder` that end in .kdr in any case, in the order of their bytes; false with
// `error` the line that says why there are none to be had.
bool listPlateFiles(const std::string& folder, std::vector<std::string>& names, std::string& error);

// A file named like a plate, as read: a plate to show (sound, or damaged and drawn as far as
// it goes: `plate.damage`), a file to list as unread (it cannot be read, holds no record, or is
// longer than a plate file), or one that is no plate file at all, left out.
struct ReadPlateFile {
    enum class Outcome { Plate, Unread, Skipped } outcome = Outcome::Plate;
    SetPlate plate;         // of a plate, what the site shows of it; `plate.file` of any
    std::string reason;     // of the others, as the index lists it: "a header without records, nothing to draw"
    std::string unreadable; // of one that could not be read, the line that says so, naming its path
};

// What standard error says of the file: "" for a sound plate.
std::string lineAbout(const ReadPlateFile& file);

// Each of the plate files `names` of `folder` read and described, `jobs` at a time, each counted
// on `progress` when there is one. Their bytes are not kept: they are read again when their
// files are made, so that a set is held by its index alone.
std::vector<ReadPlateFile> readPlateFiles(const std::string& folder, const std::vector<std::string>& names, unsigned jobs,
                                          Progress* progress = nullptr);

// The bytes the programs read of a plate file.
std::vector<uint8_t> drawnBytes(const std::vector<uint8_t>& bytes);

} // namespace quorvan
