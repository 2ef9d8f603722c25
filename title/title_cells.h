#pragma once
// Cells of the title sequence and its picture decoder.
#include <cstdint>

namespace quorvan {

struct TitleCells {};

} // namespace quorvan
