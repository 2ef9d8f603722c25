#include "tools/title/lzw_encoder.h"

#include <stdexcept>

namespace quorvan::title_build {

namespace {
constexpr int kTableSize = 4096;
constexpr int kMaxWidth = 12;
constexpr uint16_t kNone = 0; // no code is 0 as an extension: codes 0.. are the roots

// Codes packed least-significant bit first, a byte at a time.
class BitPacker {
public:
    explicit BitPacker(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void put(uint32_t code, int width) {
        pending_ |= static_cast<uint64_t>(code) << pendingBits_;
        pendingBits_ += width;
        while (pendingBits_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(pending_));
            pending_ >>= 8;
            pendingBits_ -= 8;
        }
    }
    void finish() {
        if (pendingBits_ > 0) bytes_.push_back(static_cast<uint8_t>(pending_));
        pendingBits_ = 0;
        pending_ = 0;
    }

private:
    std::vector<uint8_t>& bytes_;
    uint64_t pending_ = 0;
    int pendingBits_ = 0;
};

class Encoder {
public:
    Encoder(int minimumCodeSize, std::vector<uint8_t>& out)
        : roots_(1 << minimumCodeSize), clear_(static_cast<uint16_t>(roots_)),
          end_(static_cast<uint16_t>(roots_ + 1)), firstFree_(static_cast<uint16_t>(roots_ + 2)),
          initialWidth_(minimumCodeSize + 1), width_(initialWidth_), children_(sharedTable()), bits_(out) {}
    ~Encoder() { resetTable(); } // the shared table goes back empty, even after a throw
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    void encode(const uint8_t* pixels, size_t count) {
        emit(clear_);
        resetTable();
        if (count > 0) {
            uint16_t w = root(pixels[0]);
            for (size_t i = 1; i < count; ++i) {
                const uint8_t c = root(pixels[i]);
                const size_t at = static_cast<size_t>(w) * roots_ + c;
                uint16_t& child = children_[at];
                if (child != kNone) {
                    w = child;
                    continue;
                }
                emit(w);
                if (free_ < kTableSize) {
                    child = free_++;
                    made_.push_back(static_cast<uint32_t>(at));
                } else {
                    // The decoder's table has just reached 4096 entries.
                    emit(clear_);
                    resetTable();
                }
                w = c;
            }
            emit(w);
        }
        emit(end_);
        bits_.finish();
    }

private:
    uint8_t root(uint8_t pixel) const {
        if (pixel >= roots_) throw std::invalid_argument("pixel value above the minimum code size");
        return pixel;
    }

    // One table of the largest size for every encoder of the thread, all kNone between uses:
    // a reset clears only the entries made, not the 2 MB.
    static std::vector<uint16_t>& sharedTable() {
        static thread_local std::vector<uint16_t> table(static_cast<size_t>(kTableSize) << 8, kNone);
        return table;
    }

    void resetTable() {
        for (uint32_t at : made_) children_[at] = kNone;
        made_.clear();
        free_ = firstFree_;
    }

    // The decoder's view: the code after a clear makes no entry, every other one makes one,
    // and the width grows when the next free code reaches 2^width.
    void emit(uint16_t code) {
        bits_.put(code, width_);
        if (code == clear_) {
            width_ = initialWidth_;
            decoderNext_ = firstFree_;
            afterClear_ = true;
            return;
        }
        if (afterClear_) {
            afterClear_ = false;
            return;
        }
        if (decoderNext_ < kTableSize) ++decoderNext_;
        if (decoderNext_ >= (1 << width_) && width_ < kMaxWidth) ++width_;
    }

    int roots_;
    uint16_t clear_, end_, firstFree_;
    int initialWidth_;
    int width_;
    std::vector<uint16_t>& children_;  // code * roots + pixel -> code of the longer string
    std::vector<uint32_t> made_;       // the entries of children_ set since the last reset
    uint16_t free_ = 0;
    int decoderNext_ = 0;
    bool afterClear_ = false;
    BitPacker bits_;
};
} // namespace

std::vector<uint8_t> encodeCodeStream(const uint8_t* pixels, size_t count, int minimumCodeSize) {
    if (minimumCodeSize < 2 || minimumCodeSize > 8) throw std::invalid_argument("minimum code size");
    std::vector<uint8_t> out;
    Encoder encoder(minimumCodeSize, out);
    encoder.encode(pixels, count);
    return out;
}

} // namespace quorvan::title_build
