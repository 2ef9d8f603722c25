// Makes the desktop's icons of Quorvan as RGBA PNGs of SIZE x SIZE pixels: the programs' icon,
// or with --plate-file the icon of a plate file (graphics/icons.h draws both).
//
//   quorvan-make-icon [--plate-file] SIZE OUT.png
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/icons.h"
#include "platform/headless/png_snapshot.h"

int main(int argc, char** argv) {
    const bool plateFile = argc > 1 && std::strcmp(argv[1], "--plate-file") == 0;
    const int first = plateFile ? 2 : 1;
    int size = 0;
    if (argc == first + 2) {
        const std::string text = argv[first];
        std::from_chars(text.data(), text.data() + text.size(), size);
    }
    if (size < quorvan::kSmallestIcon || size > quorvan::kLargestIcon) {
        std::fprintf(stderr, "Usage: quorvan-make-icon [--plate-file] SIZE OUT.png  (SIZE %d to %d)\n",
                     quorvan::kSmallestIcon, quorvan::kLargestIcon);
        return 2;
    }
    const std::vector<uint8_t> rgba = plateFile ? quorvan::drawPlateFileIcon(size) : quorvan::drawProgramIcon(size);
    if (!quorvan::writeRgbaPng(rgba.data(), size, size, argv[first + 1])) {
        std::fprintf(stderr, "quorvan-make-icon: cannot write '%s'\n", argv[first + 1]);
        return 1;
    }
    return 0;
}
