#pragma once
// A plate picture as an SVG image: a rectangle of colour 0 under it all, then each colour's
// pixels as rectangles, so that it stays sharp at any size.
#include <string>

#include "tools/plate_render.h"

namespace quorvan {

std::string svgOfPicture(const PlatePicture& picture);

} // namespace quorvan
