/*
 * Maps a plate's kind word to a readable name; unlisted values fall past the switch.
 */
#include "format/plate_format.h"

namespace quorvan {

const char* plateKindName(uint16_t kind) {
    switch (static_cast<PlateKind>(kind)) {
    case PlateKind::SidStar: return "SID/STAR";
    case PlateKind::Airport: return "airport";
    case PlateKind::Approach: return "approach";
    }
    return "unknown";
}

} // namespace quorvan
