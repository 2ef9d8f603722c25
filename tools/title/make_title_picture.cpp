// Draws the title picture and writes it, encoded, as a C++ source file of constant data:
//   make-title-picture OUTPUT.cpp
// With --preview PNG it also writes the picture as the title first shows it and, with a second
// PNG, as it stands after the fade.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#ifndef QUORVAN_NO_PNG // the web build makes the picture without libpng, and so without previews
#include "platform/headless/png_snapshot.h"
#endif
#include "platform/video_memory.h"
#include "tools/title/title_artwork.h"
#include "tools/title/title_file.h"

namespace {

using namespace quorvan;

bool writeSource(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << "// Made by make-title-picture from tools/title/title_artwork.cpp at build time.\n"
           "#include \"title/title_picture.h\"\n\n"
           "namespace quorvan {\n\n"
           "const uint8_t titlePicture["
        << bytes.size() << "] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out << "\n   ";
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X,", bytes[i]);
        out << hex;
    }
    out << "\n};\nconst size_t titlePictureSize = " << bytes.size() << ";\n\n} // namespace quorvan\n";
    return static_cast<bool>(out);
}

#ifndef QUORVAN_NO_PNG
// The picture under the title palette: the start of the fade when `faded` is false, its last
// step when it is true.
bool writePreview(const std::string& path, const std::vector<uint8_t>& pixels, bool faded) {
    auto video = std::make_unique<VideoMemory>();
    resetForMode(*video, kGraphicsMode);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < kScreenWidth; ++x) storePixel(*video, x, y, pixels[y * kScreenWidth + x]);
    video->dac[dacRegisterOf(4)] = {0, 0, static_cast<uint8_t>(faded ? 9 : 63)};
    video->dac[dacRegisterOf(9)] = {63, 0, 0};
    video->dac[dacRegisterOf(11)] = {0, 0, static_cast<uint8_t>(faded ? 1 : 55)};
    return writeSnapshotPng(*video, 0, 480, path);
}
#endif

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc >= 4 && std::string(argv[2]) == "--preview")) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp [--preview START.png [FADED.png]]\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> pixels = title_build::drawTitleArtwork();
    const std::vector<uint8_t> bytes = title_build::makeTitlePicture(pixels);
    if (!writeSource(argv[1], bytes)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
#ifdef QUORVAN_NO_PNG
    if (argc > 2) {
        std::fprintf(stderr, "%s: this build writes no previews\n", argv[0]);
        return 2;
    }
#else
    for (int i = 3; i < argc && i < 5; ++i)
        if (!writePreview(argv[i], pixels, i == 4)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[i]);
            return 1;
        }
#endif
    return 0;
}
