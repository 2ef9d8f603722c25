#include "tools/svg_picture.h"

#include <array>
#include <cstdio>
#include <vector>

namespace quorvan {

namespace {

struct Block {
    int x, y, width, height;
};

struct Run {
    int x, end; // [x, end)
    uint8_t colour;
    size_t block; // the block it belongs to
};

std::string hexColour(uint32_t argb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(argb & 0xFFFFFFu));
    return text;
}

} // namespace

std::string svgOfPicture(const PlatePicture& picture) {
    // Runs of one colour along a row; a run with the same ends and colour as one in the row
    // above makes that run's block one row taller, so that lines and filled areas running
    // down take one rectangle each.
    std::array<std::vector<Block>, 16> blocks;
    std::vector<Run> above, here;
    for (int y = 0; y < picture.rows; ++y) {
        here.clear();
        size_t k = 0;
        for (int x = 0; x < kScreenWidth;) {
            const uint8_t colour = picture.at(x, y) & 0x0F;
            int end = x + 1;
            while (end < kScreenWidth && picture.at(end, y) == colour) ++end;
            if (colour != 0) {
                while (k < above.size() && above[k].x < x) ++k;
                size_t block;
                if (k < above.size() && above[k].x == x && above[k].end == end && above[k].colour == colour) {
                    block = above[k].block;
                    ++blocks[colour][block].height;
                } else {
                    block = blocks[colour].size();
                    blocks[colour].push_back({x, y, end - x, 1});
                }
                here.push_back({x, end, colour, block});
            }
            x = end;
        }
        std::swap(above, here);
    }

    const std::string width = std::to_string(kScreenWidth), height = std::to_string(picture.rows);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width +
                      "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
                      "\" shape-rendering=\"crispEdges\">\n";
    svg += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" + hexColour(picture.argb(0)) + "\"/>\n";
    for (uint8_t colour = 1; colour < 16; ++colour) {
        if (blocks[colour].empty()) continue;
        svg += "<path fill=\"" + hexColour(picture.argb(colour)) + "\" d=\"";
        // Each rectangle starts with a move from where the one before it started (a path's
        // first move counts from 0, 0), which keeps the numbers short.
        char step[64];
        int x = 0, y = 0;
        for (const Block& b : blocks[colour]) {
            std::snprintf(step, sizeof step, "m%d %dh%dv%dh-%dz", b.x - x, b.y - y, b.width, b.height, b.width);
            svg += step;
            x = b.x, y = b.y;
        }
        svg += "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

} // namespace quorvan
