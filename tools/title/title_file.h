#pragma once
// The title picture's bytes: the GIF87a header of the title's layout and the code stream.
#include <cstdint>
#include <vector>

namespace quorvan::title_build {

// `pixels` holds 640 x 480 colour indices 0..15, row by row.
std::vector<uint8_t> makeTitlePicture(const std::vector<uint8_t>& pixels);

} // namespace quorvan::title_build
