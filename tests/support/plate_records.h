#pragma once
// Plates for the replay, undo and display tests: records as raw bytes, a stream put into the
// plate buffer as a load would leave it, replay as its callers run it, and glyph checks.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "document/replay.h"
#include "support/test_state.h"

namespace quorvan::test {

using Bytes = std::vector<uint8_t>;
using Picture = std::vector<uint8_t>;

inline void putWord(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline Bytes lineRecord(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour, uint8_t style = 0) {
    Bytes b{0};
    for (uint16_t v : {x1, y1, x2, y2}) putWord(b, v);
    b.push_back(colour);
    b.push_back(style);
    return b;
}

inline Bytes ellipseRecord(uint16_t cx, uint16_t cy, uint16_t rx, uint16_t ry, uint16_t right, uint16_t bottom,
                           uint16_t left, uint16_t top, uint8_t colour) {
    Bytes b{1};
    for (uint16_t v : {cx, cy, rx, ry, right, bottom, left, top}) putWord(b, v);
    b.push_back(colour);
    return b;
}

inline Bytes symbolRecord(uint16_t x, uint16_t y, uint16_t index, uint8_t colour) {
    Bytes b{2};
    for (uint16_t v : {x, y, index}) putWord(b, v);
    b.push_back(colour);
    return b;
}

inline Bytes fillRecord(uint16_t x, uint16_t y, uint8_t colour) {
    Bytes b{3};
    for (uint16_t v : {x, y}) putWord(b, v);
    b.push_back(colour);
    return b;
}

// A TextRecord whose count is the length of `chars` unless given.
inline Bytes textRecord(uint16_t x, uint16_t y, uint16_t page, uint8_t colour, const std::string& chars,
                        int count = -1) {
    Bytes b{4};
    putWord(b, x);
    putWord(b, y);
    putWord(b, static_cast<uint16_t>(count < 0 ? chars.size() : count));
    putWord(b, page);
    b.push_back(colour);
    for (char c : chars) b.push_back(static_cast<uint8_t>(c));
    return b;
}

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The plate buffer holding `records` of plate `kind` as a load leaves it: the bytes, then the
// end byte unless `endByte` is false, and the stream length in appendIndex.
inline void putPlate(State& s, uint16_t kind, const Bytes& records, bool endByte = true) {
    auto& p = s.plate;
    p.setPlateKind(kind);
    std::copy(records.begin(), records.end(), p.stream());
    p.appendIndex = static_cast<uint16_t>(records.size());
    if (endByte) p.stream()[records.size()] = 0xFF;
    p.streamBytes = static_cast<uint16_t>(records.size() + (endByte ? 1 : 0));
}

// Replay as LOAD, DISPLAY and undo run it.
inline void replay(State& s) { replayPlate(s); }

inline Picture picture(const TestState& t) {
    return Picture(t.machine.video.pixels.begin(), t.machine.video.pixels.end());
}

// Plate-font glyphs, rows 0..6; bit 7 is the leftmost of five columns.
using GlyphRows = std::array<uint8_t, 7>;
constexpr GlyphRows kGlyphH = {0x88, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x88};
constexpr GlyphRows kGlyphL = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xF8};
constexpr GlyphRows kGlyphT = {0xF8, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
constexpr GlyphRows kGlyphA = {0x20, 0x50, 0x88, 0x88, 0xF8, 0x88, 0x88};
constexpr GlyphRows kBlankGlyph = {};

inline int inkedPixels(const GlyphRows& rows) {
    int n = 0;
    for (uint8_t r : rows) n += std::popcount(r);
    return n;
}

// The 5 x 7 cell at (x, y) shows the glyph in `colour` over colour 0.
inline void expectGlyph(const TestState& t, int x, int y, const GlyphRows& rows, uint8_t colour,
                        const char* rule = "") {
    SCOPED_TRACE(rule);
    for (int r = 0; r < 7; ++r)
        for (int k = 0; k < 5; ++k) {
            const uint8_t want = (rows[r] & (0x80 >> k)) ? colour : 0;
            ASSERT_EQ(t.pixel(x + k, y + r), want) << "glyph cell (" << x << ", " << y << "), row " << r << ", column " << k;
        }
}

inline bool allOf(const TestState& t, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (t.pixel(x, y) != colour) return false;
    return true;
}

} // namespace quorvan::test
