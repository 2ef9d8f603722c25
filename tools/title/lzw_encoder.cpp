#include "tools/title/lzw_encoder.h"

#include <array>
#include <stdexcept>

namespace quorvan::title_build {

namespace {
constexpr int kTableSize = 4096;
constexpr int kMaxWidth = 12;
constexpr uint16_t kNone = 0; // no code is 0 as an extension: codes 0.. are the roots

// The longer string's code for every (code, pixel), at code << minimumCodeSize | pixel, all
// kNone between uses; and where each code made since the last reset sits in it, so that a
// reset clears only those, not the 2 MB. One for every encoder of the thread.
struct Table {
    std::array<uint16_t, static_cast<size_t>(kTableSize) << 8> children{};
    std::array<uint32_t, kTableSize> made{};
};

Table& sharedTable() {
    static thread_local Table table;
    return table;
}

// Codes packed least-significant bit first into bytes written straight into the room made for
// the longest stream, four bytes whenever 32 bits are pending, each code in the width the
// decoder reads it with. The decoder's view: the code after a clear makes no entry, every other
// one makes one, and the width grows when the next free code reaches 2^width.
struct Packer {
    uint8_t* at;
    uint16_t clear, firstFree;
    int initialWidth;
    int width = initialWidth;
    int decoderNext = firstFree;
    bool afterClear = false;
    uint64_t pending = 0;
    int bits = 0;

    [[gnu::always_inline]] void put(uint16_t code) {
        pending |= static_cast<uint64_t>(code) << bits;
        bits += width;
        if (bits >= 32) {
            at[0] = static_cast<uint8_t>(pending);
            at[1] = static_cast<uint8_t>(pending >> 8);
            at[2] = static_cast<uint8_t>(pending >> 16);
            at[3] = static_cast<uint8_t>(pending >> 24);
            at += 4;
            pending >>= 32;
            bits -= 32;
        }
        if (code == clear) {
            width = initialWidth;
            decoderNext = firstFree;
            afterClear = true;
            return;
        }
        if (afterClear) {
            afterClear = false;
            return;
        }
        if (decoderNext < kTableSize) ++decoderNext;
        if (decoderNext >= (1 << width) && width < kMaxWidth) ++width;
    }
    void finish() {
        for (; bits > 0; bits -= 8, pending >>= 8) *at++ = static_cast<uint8_t>(pending);
        bits = 0;
    }
};
} // namespace

void appendCodeStream(const uint8_t* pixels, size_t count, int minimumCodeSize, std::vector<uint8_t>& out) {
    if (minimumCodeSize < 2 || minimumCodeSize > 8) throw std::invalid_argument("minimum code size");
    const int shift = minimumCodeSize;
    const uint16_t roots = static_cast<uint16_t>(1u << shift);
    const uint16_t clear = roots, end = static_cast<uint16_t>(roots + 1), firstFree = static_cast<uint16_t>(roots + 2);

    // At most a code a pixel, a clear code every 4096, the first clear and the end code, of 12
    // bits at the most, and the four bytes a put may write at once.
    const size_t start = out.size();
    out.resize(start + (count + count / 4000 + 4) * kMaxWidth / 8 + 1 + 4);
    Packer bits{out.data() + start, clear, firstFree, minimumCodeSize + 1};

    Table& table = sharedTable();
    uint16_t* const children = table.children.data();
    uint32_t* const made = table.made.data();
    uint16_t free = firstFree;
    auto resetTable = [&] {
        for (uint16_t code = firstFree; code < free; ++code) children[made[code]] = kNone;
        free = firstFree;
    };

    // A refused pixel leaves the buffer and the table as they were.
    auto refuse = [&] {
        resetTable();
        out.resize(start);
        throw std::invalid_argument("pixel value above the minimum code size");
    };

    bits.put(clear);
    if (count > 0) {
        uint16_t w = pixels[0];
        if (w >= roots) refuse();
        for (size_t i = 1; i < count; ++i) {
            const uint8_t c = pixels[i];
            if (c >= roots) refuse();
            const uint32_t at = static_cast<uint32_t>(w) << shift | c;
            const uint16_t child = children[at];
            if (child != kNone) {
                w = child;
                continue;
            }
            bits.put(w);
            if (free < kTableSize) {
                children[at] = free;
                made[free] = at;
                ++free;
            } else {
                // The decoder's table has just reached 4096 entries.
                bits.put(clear);
                resetTable();
            }
            w = c;
        }
        bits.put(w);
    }
    bits.put(end);
    bits.finish();
    resetTable(); // the shared table goes back empty
    out.resize(static_cast<size_t>(bits.at - out.data()));
}

std::vector<uint8_t> encodeCodeStream(const uint8_t* pixels, size_t count, int minimumCodeSize) {
    std::vector<uint8_t> out;
    appendCodeStream(pixels, count, minimumCodeSize, out);
    return out;
}

} // namespace quorvan::title_build
