// plate-tool thumbnail, the thumbnailer of file managers: its size, its pixels against the
// render of the same plate (thin ink kept visible), in both palettes, and what a file that is
// no sound plate gets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/plate_bytes.h"
#include "support/plate_tool_run.h"
#include "support/png_read.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::PalettePicture;
using test::plateTool;
using test::quoted;
using test::RgbaPicture;
using test::TemporaryDirectory;
using test::ToolRun;

constexpr int kWidth = 640, kRows = 751; // the viewer's picture of a plate, rows 0 to 750

// The folder comes from a macro that the build must define as a string; the samples are read in
// place, not copied into the temporary directory.
std::string sample(const std::string& name) { return std::string(QUORVAN_SAMPLES_DIR) + "/" + name; }

// 8 bits a channel, red, green, blue and alpha: the bit depth and colour type of the header.
bool isRgbaPng(const std::string& path) {
    // A PNG file starts with an 8-byte signature that has "PNG" at offset 1, then the header
    // chunk: its length at 8, its name at 12, width at 16, height at 20, bit depth at 24 and
    // colour type at 25, where 6 means red, green, blue and alpha. The size is tested first so
    // that bytes 24 and 25 exist.
    const std::string bytes = test::readFile(path);
    return bytes.size() > 25 && bytes.compare(1, 3, "PNG") == 0 && bytes.compare(12, 4, "IHDR") == 0 &&
           bytes[24] == 8 && bytes[25] == 6;
}

// The colour of render pixel (x, y), channel k.
double channel(const PalettePicture& p, int x, int y, int k) { return p.palette.at(p.at(x, y))[k]; }

// How much of [from, from + 1) lies in [begin, end).
double overlap(double from, double begin, double end) {
    // The result is 1 for a pixel wholly inside, a fraction at an edge and 0 outside. For the
    // range 2.94 to 5.87, pixel 2 gives 0.06, pixels 3 and 4 give 1, and pixel 5 gives 0.87.
    return std::max(0.0, std::min(from + 1, end) - std::max(from, begin));
}

struct SizeCase {
    int size;
    int width, height; // 640 x 751 fitted into size x size, aspect kept
};

// A plate is taller than wide, so the height takes the full size and the width follows from it.
// From 751 upwards the size no longer matters and the thumbnail keeps the render's own size.
const SizeCase kSizes[] = {
    {128, 109, 128},  // 640 * 128 / 751 = 109.08
    {256, 218, 256},  // 218.16
    {500, 426, 500},  // 426.10
    {1024, 640, 751}, // never enlarged
};

// The least share of its ink a thumbnail pixel shows where any ink falls in it.
constexpr double kLeastInkShare = 0.25;

TEST(Thumbnail, EverySampleAtEverySizeIsTheAreaAverageOfItsRenderWithThinInkKept) {
    for (const char* palette : {"screen", "paper"})
    for (const char* name : {"BRWSID.KDR", "BRWAPT.KDR", "BRWILS27.KDR"}) {
        TemporaryDirectory dir;
        const ToolRun render =
            plateTool(dir, "render " + quoted(sample(name)) + " -o render.png --palette " + palette);
        ASSERT_EQ(render.status, 0) << render.errors;
        PalettePicture full;
        ASSERT_TRUE(test::readPalettePng(dir.file("render.png"), full));
        ASSERT_EQ(full.width, kWidth);
        ASSERT_EQ(full.height, kRows);
        for (const auto& c : kSizes) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(c.size) + " in the " + palette + " palette");
            const ToolRun run = plateTool(dir, "thumbnail -s " + std::to_string(c.size) + " --palette " + palette +
                                                   " " + quoted(sample(name)) + " thumb.png");
            ASSERT_EQ(run.status, 0) << run.errors;
            EXPECT_TRUE(isRgbaPng(dir.file("thumb.png")));
            RgbaPicture thumb;
            ASSERT_TRUE(test::readRgbaPng(dir.file("thumb.png"), thumb));
            ASSERT_EQ(thumb.width, c.width);
            ASSERT_EQ(thumb.height, c.height);

            // Each thumbnail pixel against the render's pixels it covers, weighted by how much
            // of each it covers: the area average, except that where ink (any colour but 0)
            // covers less than a quarter of it, it lies a quarter of the way from colour 0 to
            // that ink's average colour. And the thumbnail scaled back to the render's size.
            const double sx = static_cast<double>(kWidth) / thumb.width, sy = static_cast<double>(kRows) / thumb.height;
            double worst = 0, backError = 0;
            std::set<uint32_t> colours;
            for (int oy = 0; oy < thumb.height; ++oy) {
                for (int ox = 0; ox < thumb.width; ++ox) {
                    const auto& t = thumb.at(ox, oy);
                    EXPECT_EQ(t[3], 255) << "opaque";
                    colours.insert(static_cast<uint32_t>(t[0] << 16 | t[1] << 8 | t[2]));
                    double ink[3] = {0, 0, 0}, covered = 0;
                    const int x0 = static_cast<int>(ox * sx), y0 = static_cast<int>(oy * sy);
                    for (int y = y0; y < kRows && y < (oy + 1) * sy; ++y) {
                        const double wy = overlap(y, oy * sy, (oy + 1) * sy);
                        for (int x = x0; x < kWidth && x < (ox + 1) * sx; ++x) {
                            if (full.at(x, y) == 0) continue;
                            const double w = wy * overlap(x, ox * sx, (ox + 1) * sx) / (sx * sy);
                            covered += w;
                            for (int k = 0; k < 3; ++k) ink[k] += w * channel(full, x, y, k);
                        }
                    }
                    const double share = covered > 0 ? std::max(covered, kLeastInkShare) : 0;
                    for (int k = 0; k < 3; ++k) {
                        const double paper = full.palette.at(0)[k];
                        const double mean = covered > 0 ? ink[k] / covered : paper;
                        worst = std::max(worst, std::abs(paper + (mean - paper) * share - t[k]));
                    }
                }
            }
            for (int y = 0; y < kRows; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const int ox = std::min(thumb.width - 1, static_cast<int>((x + 0.5) / sx));
                    const int oy = std::min(thumb.height - 1, static_cast<int>((y + 0.5) / sy));
                    const auto& t = thumb.at(ox, oy);
                    for (int k = 0; k < 3; ++k) backError += std::abs(t[k] - channel(full, x, y, k));
                }
            }
            backError /= 3.0 * kWidth * kRows;
            EXPECT_LE(worst, 0.51) << "each channel as above, rounded";
            if (c.size >= kRows) {
                EXPECT_EQ(backError, 0) << "at full size, the render itself";
            } else {
                // Thin lines and letters spread over a thumbnail pixel, and kept at a quarter of
                // their ink: measured 3.5 to 15.5 of 255 on average for these samples at 128 to
                // 500 pixels, in both palettes.
                EXPECT_LE(backError, 17.0) << "scaled back, close to the render on average";
                EXPECT_GT(colours.size(), 16u) << "averaged, not the nearest of the sixteen colours";
            }
        }
    }
}

// An airport plate with one line of one pixel across (row 300) and one down (column 321),
// yellow, well inside the airport panel.
std::string plateWithThinLines() {
    return test::PlateBytes(1).line(60, 300, 580, 300, 14).line(321, 120, 321, 700, 14).withEnd();
}

TEST(Thumbnail, AOnePixelLineStaysAtLeastAQuarterOfItsInkAtEverySize) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("THIN.KDR"), plateWithThinLines());
    for (const char* palette : {"screen", "paper"}) {
        const ToolRun render = plateTool(dir, std::string("render THIN.KDR -o render.png --palette ") + palette);
        ASSERT_EQ(render.status, 0) << render.errors;
        PalettePicture full;
        ASSERT_TRUE(test::readPalettePng(dir.file("render.png"), full));
        ASSERT_EQ(full.at(200, 300), 14);
        ASSERT_EQ(full.at(321, 500), 14);
        const auto paper = full.palette.at(0), yellow = full.palette.at(14);
        for (int size : {32, 64, 128, 256}) {
            SCOPED_TRACE(std::to_string(size) + " pixels in the " + palette + " palette");
            const ToolRun run = plateTool(dir, "thumbnail -s " + std::to_string(size) + " --palette " + palette +
                                                   " THIN.KDR thumb.png");
            ASSERT_EQ(run.status, 0) << run.errors;
            RgbaPicture thumb;
            ASSERT_TRUE(test::readRgbaPng(dir.file("thumb.png"), thumb));
            const double sx = static_cast<double>(kWidth) / thumb.width, sy = static_cast<double>(kRows) / thumb.height;
            // The thumbnail pixels the lines pass through, away from the crossing and the frame.
            std::vector<std::pair<int, int>> onLine;
            for (int x = 100; x < 540; ++x)
                if (std::abs(x - 321) > 2 * sx) onLine.emplace_back(static_cast<int>(x / sx), static_cast<int>(300 / sy));
            for (int y = 140; y < 680; ++y)
                if (std::abs(y - 300) > 2 * sy) onLine.emplace_back(static_cast<int>(321 / sx), static_cast<int>(y / sy));
            for (const auto& [ox, oy] : onLine) {
                const auto& t = thumb.at(ox, oy);
                for (int k = 0; k < 3; ++k) {
                    // A quarter of the way from the paper to the ink, at least.
                    const double least = paper[k] + (yellow[k] - paper[k]) * kLeastInkShare;
                    if (yellow[k] >= paper[k]) {
                        EXPECT_GE(t[k] + 0.5, least) << "pixel " << ox << ", " << oy << " channel " << k;
                    } else {
                        EXPECT_LE(t[k] - 0.5, least) << "pixel " << ox << ", " << oy << " channel " << k;
                    }
                }
            }
        }
    }
}

TEST(Thumbnail, TheDefaultSizeIs256) {
    TemporaryDirectory dir;
    // The output name has a space and stands in single quotes, so this run also shows that such a
    // name works as one argument.
    const ToolRun run = plateTool(dir, "thumbnail " + quoted(sample("BRWAPT.KDR")) + " 'a thumb.png'");
    ASSERT_EQ(run.status, 0) << run.errors;
    RgbaPicture thumb;
    ASSERT_TRUE(test::readRgbaPng(dir.file("a thumb.png"), thumb));
    EXPECT_EQ(thumb.width, 218);
    EXPECT_EQ(thumb.height, 256);
}

// A status of 1 stands for a plate that cannot be read or a picture that cannot be written, 2 for
// wrong arguments. `message` need only be a part of the error output.
struct FailureCase {
    const char* what;
    std::string arguments;
    int status;
    const char* message; // in standard error
};

TEST(Thumbnail, AFileThatIsNoSoundPlateGetsStatusOneAndNoPicture) {
    const std::string ils = test::readFile(sample("BRWILS27.KDR"));
    const FailureCase cases[] = {
        {"a missing file", "missing.kdr out.png", 1,
         "plate-tool: cannot read the plate file 'missing.kdr': no such file"},
        {"a text file", "notes.kdr out.png", 1, "plate-tool: 'notes.kdr': not a plate file: it does not begin with \"KDR\""},
        {"a header alone", "header.kdr out.png", 1, "plate-tool: 'header.kdr': not a plate file: 5 bytes, fewer than 6"},
        {"one byte too long", "long.kdr out.png", 1, "plate-tool: 'long.kdr': not a plate file: longer than 12,006 bytes"},
        {"a cut record", "cut.kdr out.png", 1, "plate-tool: 'cut.kdr': a damaged plate file"},
        {"a folder", ". out.png", 1, "plate-tool: cannot read the plate file '.': is a folder"},
        {"a picture that cannot be written", "BRWILS27.KDR no-such-dir/out.png", 1, "cannot write"},
        {"a size of 0", "-s 0 BRWILS27.KDR out.png", 2, "thumbnail: -s takes a size in pixels, 1 to 4096, not '0'"},
        {"no size after -s", "BRWILS27.KDR out.png -s", 2, "thumbnail: -s takes a size in pixels, 1 to 4096, but none"},
        {"a third file", "BRWILS27.KDR out.png more.png", 2, "thumbnail: give the plate file"},
        {"an unknown option", "--big BRWILS27.KDR out.png", 2, "thumbnail: unknown option '--big'"},
        {"an unknown palette", "--palette ink BRWILS27.KDR out.png", 2,
         "thumbnail: --palette takes screen or paper, not 'ink'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory dir;
        test::writeFile(dir.file("notes.kdr"), "Some notes, not a plate.\n");
        test::writeFile(dir.file("cut.kdr"), ils.substr(0, 100));
        test::writeFile(dir.file("header.kdr"), ils.substr(0, 5));
        test::writeFile(dir.file("long.kdr"), "KDR" + std::string(12004, '\xFF'));
        test::writeFile(dir.file("BRWILS27.KDR"), ils);
        const ToolRun run = plateTool(dir, "thumbnail " + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(dir.file("out.png"))) << "no picture";
    }
}

} // namespace
} // namespace quorvan
