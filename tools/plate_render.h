#pragma once
// Pictures of plate files as the viewer or the editor's DISPLAY shows them, made by running
// the program itself on the scripted back end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video_memory.h"
#include "tools/input_file.h"
#include "tools/paper_palette.h"

namespace quorvan {

class OutputBatch;
class Progress;

struct RenderOptions {
    bool asEditor = false;  // the editor's DISPLAY instead of the viewer
    int page = 1;           // SID/STAR text page, 1 to 5
    std::string userSymbols;// a user.shp to put beside the plate, or empty
    bool shownWindow = false; // the 640 x 480 window instead of rows 0..750
    int scale = 1;          // PNG pixels per picture pixel, across and down
    Palette palette = Palette::Screen; // the colours of the picture made
    bool eachPage = false;  // renderPlate: a picture of each text page instead of `page`'s
    bool skipOtherFiles = false; // the plates are a folder's: a file that is no plate file is
                                 // said and skipped, not a failure
};

// What the program showed: its video memory and the rows of it that make the picture.
struct PlatePicture {
    VideoMemory video;
    int firstRow = 0;
    int rows = 0;
    uint8_t at(int x, int y) const { return loadPixel(video, x, firstRow + y); }
    uint32_t argb(uint8_t colour) const { return shownArgb(video, colour); }
};

// One line of what a render says, naming the plate or the output: a plate drawn although it
// is not sound (not `failure`), or a plate or an output that failed.
struct RenderNote {
    bool failure;
    std::string text;
    bool skipped = false; // a file of a folder that is no plate file, left out
};
using RenderNotes = std::vector<RenderNote>;

// The exit status the notes make: 2 when something failed, else 1 when a plate was drawn
// although it is not sound or a file was skipped, else 0.
int renderStatus(const RenderNotes& notes);

// The plate files of a folder, as render takes them: the regular files (not links) whose names
// end in .kdr in any case, in the byte order of their names, each as `folder`/NAME. False with
// `error` set to the line saying why when the folder cannot be read.
bool plateFilesIn(const std::string& folder, std::vector<std::string>& plates, std::string& error);

// Of names that should all differ (the pictures of a batch): the first that is the same as one
// before it, `later`, and the first of that name, `earlier`. False when they all differ.
bool firstRepeatedName(const std::vector<std::string>& names, size_t& earlier, size_t& later);

// The first bytes of a plate file, as the programs read them. False with `error` set to one
// line naming the file and the reason when it cannot be read or is not a plate file.
bool readPlateInput(const std::string& plate, InputFile& file, std::string& error);

// The note for a plate file readPlateInput refused with `error`: a failure; or, with
// `skipOtherFiles`, for a file that was read but is no plate file, the line saying it is skipped.
RenderNote refusedPlate(const InputFile& file, const std::string& error, const RenderOptions& options);

// "" for a sound plate file; else the line that says how the one the programs draw is not
// sound: "'BAD.KDR': damaged at stream position 807 (cut text record): drawn as far as it
// goes", at the position dump lists the record at; or longer than a plate file can be (the
// viewer draws the first 12,006 bytes).
std::string damageOf(const std::string& plate, const InputFile& file);
// The same without the file's name: "damaged at offset 812 (cut text record): drawn as far as
// it goes", or "".
std::string damageReason(const InputFile& file);

// Runs the program on the plate file's bytes. False with `error` set to one line naming the
// file (`plate`) and the reason when the program has no picture of them.
bool renderPlatePicture(const std::string& plate, const InputFile& file, const RenderOptions& options,
                        std::unique_ptr<PlatePicture>& picture, std::string& error);

// The program run on the bytes of a plate file already read and checked to begin with "KDR",
// with the bytes of a user.shp beside it (or none): `video` gets what the program showed, and
// `error` names `plate` as the messages above do. The page and the program come from `options`.
bool renderPlateBytes(const std::string& plate, const std::vector<uint8_t>& bytes,
                      const std::vector<uint8_t>* userSymbols, const RenderOptions& options, VideoMemory& video,
                      std::string& error);

// Writes rows of the video memory as a palette PNG to `png`, whole or not at all, as a part of
// `batch` when one is given. "" or one line naming the file and the reason.
std::string writePicturePng(const std::string& png, const VideoMemory& video, int firstRow, int rows, int scale = 1,
                            OutputBatch* batch = nullptr);

// Writes the picture of `plate` to `png` as a part of `batch`: a note when the plate is drawn
// although it is not sound, and one when it cannot be read, is not a plate file or the picture
// cannot be written. With `eachPage`, a picture of each text page, named as pagePictureName
// names them: the five of a SID/STAR plate, page 1 alone of a plate of another kind, which has
// no text pages.
RenderNotes renderPlate(const std::string& plate, const std::string& png, const RenderOptions& options,
                        OutputBatch& batch);

// The picture of each plate as the picture of the same place in `pictures`, each in its own
// program run on its own machine, `jobs` at a time, each plate done counted on `progress`.
// Every picture written is on the disk when it returns. The notes come in the order of the
// plates.
RenderNotes renderPictures(const std::vector<std::string>& plates, const std::vector<std::string>& pictures,
                           const RenderOptions& options, unsigned jobs, Progress& progress);

} // namespace quorvan
