#pragma once
// What changed between two revisions of a plate: the records removed, added and retyped, as
// text or JSON, and a picture of the pixels each revision alone has.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video_memory.h"
#include "tools/paper_palette.h"

namespace quorvan {

enum class DiffStatus : int {
    Same = 0,    // same kind, same records
    Differ = 1,
    Trouble = 2, // a file that is not a plate, cannot be read, or is damaged
};

// A plate file whose records stop before its end byte: its name and where and why they stop.
struct DamagedPlate {
    std::string file; // as the messages name it
    std::string damage; // "damaged at stream position 6 (unknown type byte 9)"
};

// What keeps a comparison from being whole, as found.
struct DiffTrouble {
    std::string notAPlate;             // the name of a file without a plate's header, or ""
    std::vector<DamagedPlate> damaged; // the damaged ones, the old first
    bool any() const { return !notAPlate.empty() || !damaged.empty(); }
};

// The one line that tells the trouble: "B.KDR is damaged at stream position 6 (unknown type byte 9): compared
// as far as it goes", "compared and drawn" when a picture of the pair is drawn too; "" for none.
std::string troubleLine(const DiffTrouble& trouble, bool drawn);

// The edit script from the records of `oldFile` to those of `newFile` (both at least a 5-byte
// header with the magic), aligned as a shortest edit script of records compared by their bytes.
// A damaged stream is compared as far as it goes and gives Trouble, with `trouble` naming the
// file and where it stops.
DiffStatus diffPlateRecords(const std::vector<uint8_t>& oldFile, const std::vector<uint8_t>& newFile, bool json,
                            std::string& out, DiffTrouble& trouble, const std::string& oldName = "the old plate",
                            const std::string& newName = "the new plate");

// A text record the edit script above removes, adds or changes in place, as its characters.
struct TextChange {
    bool removed = false, added = false; // neither: changed in place, both sides hold characters
    std::string oldChars, newChars;
};

// The text records that differ between the two revisions, in the order of the edit script
// (both files at least a 5-byte header with the magic).
std::vector<TextChange> textChanges(const std::vector<uint8_t>& oldFile, const std::vector<uint8_t>& newFile);

// Colours of the diff picture, indices of the plate palette.
constexpr uint8_t kDiffOldOnly = 12;    // light red
constexpr uint8_t kDiffNewOnly = 10;    // light green
constexpr uint8_t kDiffRecoloured = 14; // yellow: ink in both, of another colour
constexpr uint8_t kDiffSame = 8;        // dark grey: ink the same in both
constexpr uint8_t kDiffLegendText = 15;
constexpr int kDiffLegendRows = 14;     // below the plate's rows 0..750
constexpr int kDiffPictureRows = kPlateRows + kDiffLegendRows;

// True when rows 0..750 of the two pictures differ anywhere.
bool platePicturesDiffer(const VideoMemory& oldPicture, const VideoMemory& newPicture);

// The picture of what changed, with the legend row (and the page when `page` is not 0), in
// `out`; its palette is the old picture's.
void composeDiffPicture(const VideoMemory& oldPicture, const VideoMemory& newPicture, int page, VideoMemory& out);

// What plate-tool diff is asked to do.
struct DiffRequest {
    std::string oldFile, newFile;
    bool json = false;
    std::string picture; // the picture to write (-o), or ""
    int page = 1;        // the text page the picture compares; 0: each page, a picture each
    Palette palette = Palette::Screen;
};

// plate-tool diff: prints the changes, writes the pictures asked for, and says on standard
// error what went wrong. Returns the exit status.
int runPlateDiff(const DiffRequest& request);

} // namespace quorvan
