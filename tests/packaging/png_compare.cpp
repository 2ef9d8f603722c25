// png_compare COMMITTED-DIR NEW-DIR: every *.png of the one folder must be in the other, with
// the same size, the same palette and the same colour index at every pixel (the compressed bytes
// may differ between libpng versions). Exit status 0 when they all agree, 1 otherwise.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "support/png_read.h"

namespace fs = std::filesystem;

namespace {

// Collects bare file names without their folder, so the sets of two folders can be compared
// directly. With the error code, a folder that cannot be opened gives an empty set instead of an
// exception. Subfolders are not entered.
std::set<std::string> pictures(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error))
        if (entry.is_regular_file() && entry.path().extension() == ".png") names.insert(entry.path().filename().string());
    return names;
}

// Empty when the pictures agree, else what differs.
std::string difference(const std::string& a, const std::string& b) {
    quorvan::test::PalettePicture first, second;
    if (!quorvan::test::readPalettePng(a, first)) return "not a palette PNG: " + a;
    if (!quorvan::test::readPalettePng(b, second)) return "not a palette PNG: " + b;
    // Sizes must be compared before pixels, because the loop below indexes the second picture with
    // the length of the first.
    if (first.width != second.width || first.height != second.height)
        return "size " + std::to_string(first.width) + " x " + std::to_string(first.height) + " against " +
               std::to_string(second.width) + " x " + std::to_string(second.height);
    if (first.palette != second.palette) return "the palettes differ";
    size_t differing = 0, firstAt = 0;
    // The count goes up only on a mismatch, and its old value is 0 just once, so firstAt keeps the
    // first differing pixel.
    for (size_t i = 0; i < first.indices.size(); ++i)
        if (first.indices[i] != second.indices[i] && differing++ == 0) firstAt = i;
    if (differing == 0) return "";
    // Pixels are stored row by row: with width 640, index 1290 is x 10, y 2.
    const int x = static_cast<int>(firstAt % static_cast<size_t>(first.width));
    const int y = static_cast<int>(firstAt / static_cast<size_t>(first.width));
    return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(x) + ", " +
           std::to_string(y) + "): colour " + std::to_string(first.at(x, y)) + " against " +
           std::to_string(second.at(x, y));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: png_compare COMMITTED-DIR NEW-DIR\n");
        // A wrong call has its own status, apart from the 1 for differing pictures.
        return 2;
    }
    const fs::path committed = argv[1], made = argv[2];
    const auto old = pictures(committed), now = pictures(made);
    int failures = 0;
    // Without this check, two empty or unreadable folders would count as agreeing.
    if (old.empty()) {
        std::printf("no pictures in %s\n", committed.string().c_str());
        ++failures;
    }
    for (const auto& name : old) {
        if (!now.count(name)) {
            std::printf("%s: committed, but no longer made\n", name.c_str());
            ++failures;
            continue;
        }
        const std::string why = difference((committed / name).string(), (made / name).string());
        if (!why.empty()) {
            std::printf("%s: %s\n", name.c_str(), why.c_str());
            ++failures;
        }
    }
    // Names found in both folders were compared above, so this pass looks only for pictures that
    // are new.
    for (const auto& name : now) {
        if (!old.count(name)) {
            std::printf("%s: made, but not committed\n", name.c_str());
            ++failures;
        }
    }
    if (failures > 0) {
        std::printf("%d of the pictures differ; if the change is meant, run the target regenerate-images,"
                    " look at the pictures and commit them\n",
                    failures);
        return 1;
    }
    // With no failure both sets hold the same names, so the size of one is the number of pictures
    // compared.
    std::printf("%zu pictures agree\n", old.size());
    return 0;
}
