/*
 * Pulls the first image's codes out of a GIF file, and wraps a bare code stream in sub-blocks
 * again. Reading goes through one cursor that moves forward only, past colour tables and
 * extensions, until an image turns up. The codes stay compressed here; `deinterlace` works on
 * pixels that have already been decoded.
 */
#include "tools/title/gif_container.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace quorvan::title_build {

namespace {
constexpr uint8_t kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;

// Holds a reference, so the bytes must outlive it. `byte` and `word` check nothing: call `has`
// first. A failed `skip` does not move.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool has(size_t n) const { return pos_ + n <= bytes_.size(); }
    uint8_t byte() { return bytes_[pos_++]; }
    uint16_t word() {
        // Low byte first: 0x40 0x01 reads as 320.
        const uint16_t v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    bool skip(size_t n) {
        if (!has(n)) return false;
        pos_ += n;
        return true;
    }
    // Sub-blocks up to the zero-length terminator, appended to `out` when it is given.
    bool subBlocks(std::vector<uint8_t>* out) {
        for (;;) {
            if (!has(1)) return false;
            const uint8_t n = byte();
            if (n == 0) return true;
            if (!has(n)) return false;
            if (out) out->insert(out->end(), bytes_.begin() + pos_, bytes_.begin() + pos_ + n);
            pos_ += n;
        }
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

// The top bit says a table is there, and the low three bits n give 2 << n entries of three bytes:
// flags 0xF7 make 3 * 256 = 768 bytes.
size_t colourTableBytes(uint8_t flags) { return (flags & 0x80) ? 3u * (2u << (flags & 0x07)) : 0; }
} // namespace

std::optional<GifImage> readFirstGifImage(const std::vector<uint8_t>& file) {
    Reader r(file);
    // 13 bytes are the signature and version (6) and the screen descriptor (7), which covers the
    // unchecked reads below.
    if (!r.has(13) || file[0] != 'G' || file[1] != 'I' || file[2] != 'F') return std::nullopt;
    r.skip(10);
    const uint8_t screenFlags = r.byte();
    r.skip(2);
    if (!r.skip(colourTableBytes(screenFlags))) return std::nullopt;
    while (r.has(1)) {
        const uint8_t block = r.byte();
        if (block == kExtension) {
            // After the label byte, extension data is sub-blocks, so its kind need not be known.
            if (!r.skip(1) || !r.subBlocks(nullptr)) return std::nullopt;
        } else if (block == kImage) {
            if (!r.has(9)) return std::nullopt;
            GifImage image;
            // Passes the image's left and top position.
            r.skip(4);
            image.width = r.word();
            image.height = r.word();
            const uint8_t flags = r.byte();
            image.interlaced = (flags & 0x40) != 0;
            if (!r.skip(colourTableBytes(flags)) || !r.has(1)) return std::nullopt;
            image.minimumCodeSize = r.byte();
            if (!r.subBlocks(&image.codeStream)) return std::nullopt;
            return image;
        } else if (block == kTrailer) {
            break;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A file that cannot be opened gives no bytes, which `readFirstGifImage` answers with nothing.
std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> deinterlace(const std::vector<uint8_t>& pixels, int width, int height) {
    std::vector<uint8_t> out(pixels.size());
    // With ten rows the passes fill 0 and 8, then 4, then 2 and 6, then the odd rows.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    size_t from = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) {
            const size_t rowStart = static_cast<size_t>(y) * width;
            for (int x = 0; x < width && from < pixels.size(); ++x) out[rowStart + x] = pixels[from++];
        }
    return out;
}

// Bytes before the offset are copied unchanged, so they must already end with the minimum code
// size. A stream of 600 bytes becomes blocks of 255, 255 and 90.
std::vector<uint8_t> gifWithSubBlocks(const std::vector<uint8_t>& titleLayout, size_t codeStreamOffset) {
    std::vector<uint8_t> out(titleLayout.begin(), titleLayout.begin() + codeStreamOffset);
    for (size_t i = codeStreamOffset; i < titleLayout.size(); i += 255) {
        const size_t n = std::min<size_t>(255, titleLayout.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), titleLayout.begin() + i, titleLayout.begin() + i + n);
    }
    out.push_back(0);       // block terminator
    out.push_back(kTrailer);
    return out;
}

} // namespace quorvan::title_build
