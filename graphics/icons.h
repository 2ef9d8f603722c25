#pragma once
// The desktop's pictures of Quorvan, drawn from the editor's built-in symbol 16 (the cross with
// capped arms of the final approach fix) in the plate palette: the programs' icon, which the
// package installs and the window carries, and the icon of a plate file.
#include <cstdint>
#include <vector>

namespace quorvan {

// The sizes the pictures are drawn at: the symbol needs a whole scale of at least 1.
constexpr int kSmallestIcon = 32;
constexpr int kLargestIcon = 1024;
// The programs' windows carry their icon at this size; the desktop scales it as it needs.
constexpr int kWindowIconSize = 64;

// `size` x `size` pixels, row by row, four bytes a pixel (red, green, blue, alpha), for a size
// of kSmallestIcon to kLargestIcon. The programs' icon: the symbol in yellow on a rounded tile
// of the plate frame's blue.
std::vector<uint8_t> drawProgramIcon(int size);
// A plate file: a sheet of paper with a folded corner, the frame's border and header rule and
// the symbol on it in the frame's blue.
std::vector<uint8_t> drawPlateFileIcon(int size);

} // namespace quorvan
