#pragma once
// Thumbnails of plate files for file managers: the viewer's picture of the plate, rows 0 to
// 750, made smaller so that thin lines still show (tools/thumbnail_scale.h).
#include <string>

#include "tools/paper_palette.h"
#include "tools/thumbnail_scale.h"

namespace quorvan {

// Writes the thumbnail of `plate` to `png`: the picture plate-tool render makes of it, in
// `palette`. False with `error` set to one line naming the file and why (it cannot be read, is
// no plate file or a damaged one, or the picture cannot be written); no file is left then.
bool writePlateThumbnail(const std::string& plate, int size, Palette palette, const std::string& png,
                         std::string& error);

} // namespace quorvan
