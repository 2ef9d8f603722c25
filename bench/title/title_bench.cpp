// Speed of the title decoder: our title stream, and the largest GIF picture of the installed
// packages that the tests read, each beside giflib's DGifSlurp on the same picture with its
// sub-blocks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_machine.h"
#include "title/lzw_decoder.h"
#include "title/title_picture.h"
#include "title/title_sequence.h"
#include "tools/title/gif_container.h"

#ifdef QUORVAN_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using namespace quorvan;
namespace fs = std::filesystem;

// Searched in this order. A directory's subdirectories are not entered, which is why icons/small
// has its own entry beside icons.
const char* const kGifDirectories[] = {
    "/usr/share/flags/countries/16x11",   // famfamfam-flag-gif
    "/usr/share/apache2/icons",           // apache2-data
    "/usr/share/apache2/icons/small",
    "/usr/share/tcltk/tk8.6/images",      // libtk8.6
};

// The GIF file with the most pixels in its first image; empty when none is installed.
std::string largestGif() {
    std::string best;
    size_t bestPixels = 0;
    for (const char* directory : kGifDirectories) {
        std::error_code error;
        // With an error code passed in, a missing directory yields an empty range instead of an
        // exception, so a package that is not installed is simply passed over.
        for (const auto& entry : fs::directory_iterator(directory, error)) {
            if (entry.path().extension() != ".gif") continue;
            const auto image = title_build::readFirstGifImage(title_build::readFileBytes(entry.path().string()));
            if (!image) continue;
            // Widened before multiplying, so the product is formed in size_t.
            const size_t pixels = static_cast<size_t>(image->width) * image->height;
            // Strictly greater, so the first of several equally large pictures stays, and a
            // picture of no pixels is never chosen.
            if (pixels > bestPixels) {
                bestPixels = pixels;
                best = entry.path().string();
            }
        }
    }
    return best;
}

// The directories are scanned on the first call only. The benchmarks of the largest GIF all take
// the path from here, so they time the same file.
const std::string& largestGifPath() {
    static const std::string path = largestGif();
    return path;
}

// Into a buffer of the picture's size, as a decoder that hands back a raster would.
size_t decodeInto(TitleCells& t, const uint8_t* stream, size_t length, uint8_t minimumCodeSize,
                  std::vector<uint8_t>& out) {
    // The last argument is the highest value that fits in minimumCodeSize bits: a size of 4 gives
    // (1 << 4) - 1 = 15.
    startCodeStream(t, stream, static_cast<uint32_t>(length), minimumCodeSize,
                    static_cast<uint16_t>((1u << minimumCodeSize) - 1));
    size_t fill = 0;
    // An empty string from decodeNextCode ends the loop.
    for (auto string = decodeNextCode(t); !string.empty(); string = decodeNextCode(t)) {
        // Clamped to the room left, so a stream with more pixels than the buffer cannot write past
        // it. With 100 bytes of room and 98 filled, a string of 5 copies 2; after that n is 0, but
        // decoding goes on to the end of the stream.
        const size_t n = std::min(string.size(), out.size() - fill);
        std::memcpy(out.data() + fill, string.data(), n);
        fill += n;
    }
    return fill;
}

// The decoder's cells and the output buffer are allocated once, before the loop, so only decoding
// is timed.
void BM_TitleStream_Ours(benchmark::State& st) {
    auto t = std::make_unique<TitleCells>();
    std::vector<uint8_t> out(kTitleWidth * kTitleRows);
    for (auto _ : st) {
        const size_t n = decodeInto(*t, titlePicture + kTitleCodeStreamOffset,
                                    titlePictureSize - kTitleCodeStreamOffset, kTitleMinimumCodeSize, out);
        // Keeps the compiler from dropping a decode whose result nothing else reads.
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    // One item is one pixel, so the rates of the benchmarks can be compared directly.
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_TitleStream_Ours);

// The program's own path: rows onto the screen through the pixel writes.
void BM_TitleStream_OntoScreen(benchmark::State& st) {
    // State is built on the machine, so the machine is declared first and destroyed last.
    HeadlessMachine machine(".");
    auto s = std::make_unique<State>(machine);
    machine.setVideoMode(kGraphicsMode);
    // Rows start 80 bytes apart: row 3 begins at offset 240. Filled once, outside the timing.
    for (uint16_t r = 0; r < kTitleRows; ++r) s->title.rowOffsetTable[r] = static_cast<uint16_t>(r * 80);
    for (auto _ : st) {
        // The header is read again in each round, so its cost is part of the time.
        readTitleHeader(s->title, titlePicture, titlePictureSize);
        decodeTitlePicture(*s);
        benchmark::DoNotOptimize(machine.video.pixels.data());
    }
    st.SetItemsProcessed(st.iterations() * kTitleWidth * kTitleRows);
}
BENCHMARK(BM_TitleStream_OntoScreen);

// The file is read and its sub-blocks are joined before the loop, which leaves only the code
// stream's decoding in the time.
void BM_LargestGif_Ours(benchmark::State& st) {
    const std::string& path = largestGifPath();
    const auto image = path.empty() ? std::nullopt : title_build::readFirstGifImage(title_build::readFileBytes(path));
    if (!image) {
        st.SkipWithError("no GIF files installed (famfamfam-flag-gif, apache2-data, libtk8.6)");
        return;
    }
    auto t = std::make_unique<TitleCells>();
    std::vector<uint8_t> out(static_cast<size_t>(image->width) * image->height);
    for (auto _ : st) {
        const size_t n = decodeInto(*t, image->codeStream.data(), image->codeStream.size(), image->minimumCodeSize, out);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(out.size()));
    // The chosen file depends on what is installed, so the report names it.
    st.SetLabel(fs::path(path).filename().string());
}
BENCHMARK(BM_LargestGif_Ours);

// Reading the file and joining its sub-blocks too, as DGifSlurp on the file does.
void BM_LargestGif_OursFromFile(benchmark::State& st) {
    const std::string& path = largestGifPath();
    if (path.empty()) {
        st.SkipWithError("no GIF files installed (famfamfam-flag-gif, apache2-data, libtk8.6)");
        return;
    }
    auto t = std::make_unique<TitleCells>();
    size_t pixels = 0;
    for (auto _ : st) {
        // Dereferenced below without a test: largestGif only returns a path whose first image it
        // could read, so the file must stay unchanged during the run.
        const auto image = title_build::readFirstGifImage(title_build::readFileBytes(path));
        // Allocated in each round, since DGifSlurp also allocates its raster each time.
        std::vector<uint8_t> out(static_cast<size_t>(image->width) * image->height);
        const size_t n = decodeInto(*t, image->codeStream.data(), image->codeStream.size(), image->minimumCodeSize, out);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
        pixels = out.size();
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(pixels));
    st.SetLabel(fs::path(path).filename().string());
}
BENCHMARK(BM_LargestGif_OursFromFile);

#ifdef QUORVAN_HAVE_GIFLIB
// Read cursor over bytes that it does not own; the vector must outlive the giflib handle.
struct MemoryFile {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

// giflib's read callback. Near the end it hands over what is left and returns that count: 10 bytes
// left and 255 asked for gives 10, then 0. The position never passes the size, so the subtraction
// cannot wrap.
int readFromMemory(GifFileType* gif, GifByteType* to, int count) {
    auto* file = static_cast<MemoryFile*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(count), file->bytes->size() - file->position);
    std::memcpy(to, file->bytes->data() + file->position, n);
    file->position += n;
    return static_cast<int>(n);
}

// The title picture with its stream cut into sub-blocks, decoded by giflib from memory.
void BM_TitleStream_Giflib(benchmark::State& st) {
    const std::vector<uint8_t> layout(titlePicture, titlePicture + titlePictureSize);
    // Built once, before the loop, so cutting the stream into sub-blocks is not timed.
    const std::vector<uint8_t> gif = title_build::gifWithSubBlocks(layout, kTitleCodeStreamOffset);
    for (auto _ : st) {
        // A new cursor each round, so giflib starts again at the first byte.
        MemoryFile file{&gif, 0};
        int error = 0;
        GifFileType* g = DGifOpen(&file, readFromMemory, &error);
        if (!g || DGifSlurp(g) != GIF_OK) {
            st.SkipWithError("giflib cannot read the title picture");
            // When opening failed there is no handle; when only the decoding failed, it still has
            // to be closed.
            if (g) DGifCloseFile(g, &error);
            return;
        }
        benchmark::DoNotOptimize(g->SavedImages[0].RasterBits);
        // Closing frees SavedImages, so the raster is used before this call.
        DGifCloseFile(g, &error);
    }
    st.SetItemsProcessed(st.iterations() * kTitleWidth * kTitleRows);
}
BENCHMARK(BM_TitleStream_Giflib);

// Opening and reading the file are inside the loop, as in BM_LargestGif_OursFromFile.
void BM_LargestGif_Giflib(benchmark::State& st) {
    const std::string& path = largestGifPath();
    if (path.empty()) {
        st.SkipWithError("no GIF files installed (famfamfam-flag-gif, apache2-data, libtk8.6)");
        return;
    }
    size_t pixels = 0;
    for (auto _ : st) {
        int error = 0;
        GifFileType* g = DGifOpenFileName(path.c_str(), &error);
        if (!g || DGifSlurp(g) != GIF_OK) {
            st.SkipWithError("giflib cannot read the picture");
            if (g) DGifCloseFile(g, &error);
            return;
        }
        benchmark::DoNotOptimize(g->SavedImages[0].RasterBits);
        // Taken before the close, which frees the image description.
        pixels = static_cast<size_t>(g->SavedImages[0].ImageDesc.Width) * g->SavedImages[0].ImageDesc.Height;
        DGifCloseFile(g, &error);
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(pixels));
    st.SetLabel(fs::path(path).filename().string());
}
BENCHMARK(BM_LargestGif_Giflib);
#endif

} // namespace

// Defines main, so it stands outside the unnamed namespace.
BENCHMARK_MAIN();
