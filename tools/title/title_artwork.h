#pragma once
// The title picture itself: an airliner on its approach, head-on and seen from slightly below,
// black against the sky, with its lights, and the program's name and version in red.
#include <cstdint>
#include <vector>

namespace quorvan::title_build {

constexpr int kArtworkWidth = 640;
constexpr int kArtworkHeight = 480;

// 640 x 480 colour indices, row by row. Colours as the title shows them: 0 silhouette, 4 sky,
// 9 lettering and the left-wing (port) light, 10 the right-wing (starboard) light, 15 white
// lights, 11 the edges of wings and engines, 6 the cockpit glow.
std::vector<uint8_t> drawTitleArtwork();

} // namespace quorvan::title_build
