#include "tools/thumbnail_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/headless/png_snapshot.h"

namespace quorvan {

namespace {

// The source pixels an output pixel covers along one axis, with how much of each it covers.
struct Cover {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Cover> coversOf(int sourceSize, int outputSize) {
    std::vector<Cover> covers(static_cast<size_t>(outputSize));
    const double step = static_cast<double>(sourceSize) / outputSize;
    for (int o = 0; o < outputSize; ++o) {
        const double begin = o * step, end = (o + 1) * step;
        Cover& c = covers[static_cast<size_t>(o)];
        c.first = static_cast<int>(std::floor(begin));
        const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int s = c.first; s <= last; ++s)
            c.weights.push_back((std::min<double>(end, s + 1) - std::max<double>(begin, s)) / step);
    }
    return covers;
}

// Whether the `count` pixels from `pixels` on are all colour 0, eight at a time (video memory
// holds eight more bytes after any pixel of a plate's rows).
bool isBlank(const uint8_t* pixels, size_t count) {
    for (size_t at = 0; at < count; at += 8) {
        uint64_t eight;
        std::memcpy(&eight, pixels + at, sizeof eight);
        const size_t left = count - at;
        const uint64_t shown = left >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * left)) - 1;
        if ((eight & shown & 0x0F0F0F0F0F0F0F0FULL) != 0) return false;
    }
    return true;
}

} // namespace

void fitInSquare(int width, int height, int size, int& fittedWidth, int& fittedHeight) {
    size = std::min(size, std::max(width, height));
    if (width >= height) {
        fittedWidth = size;
        fittedHeight = std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * size / width)));
    } else {
        fittedHeight = size;
        fittedWidth = std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * size / height)));
    }
}

RgbaPicture scalePlateRows(const VideoMemory& video, int width, int height) {
    RgbaPicture out;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<size_t>(width) * height * 4);
    double colours[16][3];
    for (uint8_t i = 0; i < 16; ++i) {
        const uint32_t argb = shownArgb(video, i);
        colours[i][0] = (argb >> 16) & 0xFF;
        colours[i][1] = (argb >> 8) & 0xFF;
        colours[i][2] = argb & 0xFF;
    }
    const double* paper = colours[0];
    const std::vector<Cover> columns = coversOf(kScreenWidth, width), rows = coversOf(kPlateRows, height);
    for (int oy = 0; oy < height; ++oy) {
        const Cover& row = rows[static_cast<size_t>(oy)];
        for (int ox = 0; ox < width; ++ox) {
            const Cover& column = columns[static_cast<size_t>(ox)];
            double ink[3] = {0, 0, 0}, covered = 0;
            for (size_t j = 0; j < row.weights.size(); ++j) {
                const uint8_t* pixels = video.pixels.data() +
                                        static_cast<size_t>(row.first + static_cast<int>(j)) * kScreenWidth + column.first;
                // Most of a plate is colour 0, which adds nothing: a stretch of it is passed over
                // at once (a thumbnail is made of every plate a set publishes).
                if (isBlank(pixels, column.weights.size())) continue;
                for (size_t i = 0; i < column.weights.size(); ++i) {
                    const uint8_t colour = pixels[i] & 0x0F;
                    if (colour == 0) continue;
                    const double w = row.weights[j] * column.weights[i];
                    covered += w;
                    for (int k = 0; k < 3; ++k) ink[k] += w * colours[colour][k];
                }
            }
            // A thin line covers a small share of each pixel it crosses: shown at that share
            // it would all but vanish, so it gets at least kLeastInkShare.
            const double share = covered > 0 ? std::max(covered, kLeastInkShare) : 0;
            uint8_t* p = out.rgba.data() + (static_cast<size_t>(oy) * width + ox) * 4;
            for (int k = 0; k < 3; ++k) {
                const double mean = covered > 0 ? ink[k] / covered : paper[k];
                const double value = paper[k] + (mean - paper[k]) * share;
                p[k] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
            }
            p[3] = 255;
        }
    }
    return out;
}

} // namespace quorvan
