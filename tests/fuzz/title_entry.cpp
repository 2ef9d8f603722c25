// The title decoder on arbitrary bytes, and on code streams of the build's encoder.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "graphics/screen.h"
#include "platform/headless/headless_machine.h"
#include "title/title_picture.h"
#include "title/title_sequence.h"
#include "tools/title/lzw_encoder.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVAN_TITLE_FENCE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QUORVAN_TITLE_FENCE)
#define QUORVAN_TITLE_FENCE 1
#endif
#ifdef QUORVAN_TITLE_FENCE
#include <sanitizer/asan_interface.h>
#endif

namespace quorvan::fuzz {

namespace {

constexpr size_t kHeaderBytes = 72; // up to the code stream

// Rows 480 and below are never the picture's. Under AddressSanitizer they are poisoned once
// the screen is set up, so that any read or write of them stops the process with the
// sanitizer's report, at the very access: no scan of them is needed after each input.
// Elsewhere they are compared with 0 after each input.
// The round trip fences the picture's rows past those its pixels fill in the same way while
// the decoder runs.
#ifdef QUORVAN_TITLE_FENCE
constexpr size_t kScannedRows = kTitleRows;
constexpr bool kFenced = true;
void fenceBelowThePicture(VideoMemory& video) {
    ASAN_POISON_MEMORY_REGION(video.pixels.data() + kTitleRows * kScreenWidth,
                              video.pixels.size() - kTitleRows * kScreenWidth);
}
void fenceRows(VideoMemory& video, size_t first, bool fenced) {
    if (first >= kTitleRows) return;
    uint8_t* const from = video.pixels.data() + first * kScreenWidth;
    const size_t size = (kTitleRows - first) * kScreenWidth;
    if (fenced) ASAN_POISON_MEMORY_REGION(from, size);
    else ASAN_UNPOISON_MEMORY_REGION(from, size);
}
// The room of a kept buffer past its bytes, fenced while the decoder reads them, as a buffer of
// exactly their size would be.
void fenceRoom(std::vector<uint8_t>& bytes, bool fenced) {
    uint8_t* const from = bytes.data() + bytes.size();
    const size_t size = bytes.capacity() - bytes.size();
    if (fenced) ASAN_POISON_MEMORY_REGION(from, size);
    else ASAN_UNPOISON_MEMORY_REGION(from, size);
}
#else
constexpr size_t kScannedRows = kVideoRows;
constexpr bool kFenced = false;
void fenceBelowThePicture(VideoMemory&) {}
void fenceRows(VideoMemory&, size_t, bool) {}
void fenceRoom(std::vector<uint8_t>&, bool) {}
#endif

// Whether every row from `first` down to the last row that is scanned is 0.
bool blankFrom(const VideoMemory& video, size_t first) {
    static const std::array<uint8_t, kScreenWidth * kVideoRows> zero{};
    if (first >= kScannedRows) return true;
    return std::memcmp(video.pixels.data() + first * kScreenWidth, zero.data(), (kScannedRows - first) * kScreenWidth) == 0;
}

bool belowThePictureIsBlank(const VideoMemory& video) { return blankFrom(video, kTitleRows); }

// The screen of a target between inputs. Graphics mode is set once; after an input whose
// checks passed, only its first `dirtyRows` rows can hold pixels, so only those are cleared for
// the next: the decoder writes nothing but rows, from the top down, and none past row 479 (the
// checks saw to that).
struct Screen {
    HeadlessMachine machine;
    std::unique_ptr<State> state = std::make_unique<State>(machine);
    size_t dirtyRows = kVideoRows;
    bool modeSet = false;
};

// The decoder as showTitlePicture starts it, on `picture`, on a clear graphics screen.
// Rows from `fenceFrom` on are fenced while the decoder runs.
void decode(Screen& screen, const uint8_t* picture, size_t size, size_t fenceFrom = kTitleRows) {
    State& s = *screen.state;
    s.title = TitleCells{}; // nothing left over from the input before
    TitleCells& t = s.title;
    for (uint16_t r = 0; r < kTitleRows; ++r) t.rowOffsetTable[r] = static_cast<uint16_t>(r * kBytesPerRow);
    readTitleHeader(t, picture, size);
    if (!screen.modeSet) {
        setGraphicsMode(s);
        fenceBelowThePicture(screen.machine.video);
        screen.modeSet = true;
    } else {
        std::memset(screen.machine.video.pixels.data(), 0, std::min(screen.dirtyRows, kScannedRows) * kScreenWidth);
    }
    screen.dirtyRows = kVideoRows; // until the checks have passed
    t.clearPending = 0;
    fenceRows(screen.machine.video, fenceFrom, true);
    decodeTitlePicture(s);
    fenceRows(screen.machine.video, fenceFrom, false);
}

// A header of the title's layout for a picture `width` pixels wide with colours below
// 2^minimumCodeSize, in place of what `b` held; the code stream goes after it.
void titleHeader(std::vector<uint8_t>& b, uint16_t width, uint8_t minimumCodeSize) {
    b.assign(kHeaderBytes, 0);
    std::memcpy(b.data(), "GIF87a", 6);
    b[6] = 640 & 0xFF, b[7] = 640 >> 8, b[8] = 480 & 0xFF, b[9] = 480 >> 8;
    b[10] = static_cast<uint8_t>(0x80 | (minimumCodeSize - 1)); // 2^minimumCodeSize table entries
    b[61] = 0x2C;
    b[66] = static_cast<uint8_t>(width), b[67] = static_cast<uint8_t>(width >> 8);
    b[68] = 480 & 0xFF, b[69] = 480 >> 8;
    b[71] = minimumCodeSize;
}

} // namespace

std::string runTitleDecoder(const uint8_t* data, size_t size) {
    static Screen screen;
    std::string failures;

    // The bytes as a whole picture: the decoder ends, writes only the picture's rows and
    // reads nothing outside the bytes (a copy of exactly their size, for the sanitizer).
    {
        const std::vector<uint8_t> picture(data, data + size);
        decode(screen, picture.data(), picture.size());
        if (!belowThePictureIsBlank(screen.machine.video)) fail(failures, "decoder wrote below row 479");
        else screen.dirtyRows = std::min<size_t>(screen.state->title.pictureRow, kTitleRows);
    }

    return failures;
}

std::string runTitleRoundTrip(const uint8_t* data, size_t size) {
    static Screen screen;
    const State& s = *screen.state;
    const VideoMemory& video = screen.machine.video;
    std::string failures;

    // The bytes as pixels: byte 0 the minimum code size (2 to 8), bytes 1 and 2 the width
    //    (1 to 640), the rest the pixels, at least one (a stream of a clear code and the end code
    //    alone is read as one pixel: the code after a clear code is always a pixel). The build's encoder makes the stream; decoding it must
    //    give every whole row back and nothing else.
    if (size > 3) {
        const uint8_t minimumCodeSize = static_cast<uint8_t>(2 + data[0] % 7);
        const uint16_t width = static_cast<uint16_t>(1 + wordAt(data + 1) % kTitleWidth);
        const uint8_t mask = static_cast<uint8_t>((1u << minimumCodeSize) - 1);
        // The pixels and the picture are kept from input to input with their room.
        static std::vector<uint8_t> pixels;
        static std::vector<uint8_t> picture;
        pixels.assign(data + 3, data + 3 + std::min(size - 3, static_cast<size_t>(width) * kTitleRows));
        if (mask != 0xFF)
            for (uint8_t& p : pixels) p &= mask;
        titleHeader(picture, width, minimumCodeSize);
        const std::vector<uint8_t> stream = title_build::encodeCodeStream(pixels.data(), pixels.size(), minimumCodeSize);
        picture.insert(picture.end(), stream.begin(), stream.end());
        const size_t rows = pixels.size() / width;
        fenceRoom(picture, true);
        decode(screen, picture.data(), picture.size(), rows);
        fenceRoom(picture, false);
        if (s.title.pictureRow != rows)
            fail(failures, "round trip: " + std::to_string(s.title.pictureRow) + " rows for " + std::to_string(rows));
        // The picture's rows hold the pixels as the screen keeps them, four bits each, and 0
        // right of the picture; every row below them is 0.
        if (mask > 0x0F)
            for (uint8_t& p : pixels) p &= 0x0F;
        std::array<uint8_t, kTitleWidth> want{};
        bool same = true;
        for (size_t y = 0; y < rows && same; ++y) {
            std::memcpy(want.data(), pixels.data() + y * width, width);
            if (std::memcmp(video.pixels.data() + y * kScreenWidth, want.data(), want.size()) != 0) {
                fail(failures, "round trip: row " + std::to_string(y) + " differs");
                same = false;
            }
        }
        // Rows fenced while the decoder ran need no scan.
        if (!blankFrom(video, kFenced ? kTitleRows : rows)) {
            size_t y = rows;
            for (y = rows; y < kTitleRows; ++y)
                if (!std::all_of(video.pixels.begin() + y * kScreenWidth, video.pixels.begin() + (y + 1) * kScreenWidth,
                                 [](uint8_t p) { return p == 0; }))
                    break;
            if (same && y < kTitleRows) fail(failures, "round trip: row " + std::to_string(y) + " differs");
            if (!belowThePictureIsBlank(video)) fail(failures, "round trip: rows below 479 written");
        }
        if (failures.empty()) screen.dirtyRows = rows;
    }
    return failures;
}

} // namespace quorvan::fuzz
