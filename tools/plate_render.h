#pragma once
// Pictures of plate files as the viewer or the editor's DISPLAY shows them, made by running
// the program itself on the scripted back end.
#include <string>

namespace quorvan {

struct RenderOptions {
    bool asEditor = false;  // the editor's DISPLAY instead of the viewer
    int page = 1;           // SID/STAR text page, 1 to 5
    std::string userSymbols;// a user.shp to put beside the plate, or empty
    bool shownWindow = false; // the 640 x 480 window instead of rows 0..750
};

// Writes the picture of `plate` to `png`. False with `error` set to one line naming the file
// and the reason when it cannot be read, is not a plate file or a picture cannot be made.
bool renderPlate(const std::string& plate, const std::string& png, const RenderOptions& options, std::string& error);

} // namespace quorvan
