#pragma once
// The 8 x 16 character font of the platform's text output in graphics mode: our own design,
// covering the printable ASCII codes 0x20..0x7E and the full block 0xDB.
#include <cstdint>

namespace quorvan {

constexpr int kTextCellWidth = 8;
constexpr int kTextCellHeight = 16;

// Sixteen row bytes, top row first, bit 7 the leftmost column. Codes without a glyph give
// sixteen zero bytes.
const uint8_t* textFontGlyph(uint8_t code);

} // namespace quorvan
