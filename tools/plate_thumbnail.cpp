#include "tools/plate_thumbnail.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "document/plate_buffer.h"
#include "platform/headless/png_snapshot.h"
#include "platform/quoted_name.h"
#include "tools/input_file.h"
#include "tools/output_file.h"
#include "tools/plate_dump.h"
#include "tools/plate_render.h"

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

RgbaPicture averagePlateRows(const VideoMemory& video, int width, int height) {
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
    const std::vector<Cover> columns = coversOf(kScreenWidth, width), rows = coversOf(kPlateRows, height);
    for (int oy = 0; oy < height; ++oy) {
        const Cover& row = rows[static_cast<size_t>(oy)];
        for (int ox = 0; ox < width; ++ox) {
            const Cover& column = columns[static_cast<size_t>(ox)];
            double sum[3] = {0, 0, 0};
            for (size_t j = 0; j < row.weights.size(); ++j) {
                const int y = row.first + static_cast<int>(j);
                for (size_t i = 0; i < column.weights.size(); ++i) {
                    const double w = row.weights[j] * column.weights[i];
                    const double* c = colours[loadPixel(video, static_cast<uint32_t>(column.first + i),
                                                        static_cast<uint32_t>(y)) & 0x0F];
                    for (int k = 0; k < 3; ++k) sum[k] += w * c[k];
                }
            }
            uint8_t* p = out.rgba.data() + (static_cast<size_t>(oy) * width + ox) * 4;
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::clamp(std::lround(sum[k]), 0L, 255L));
            p[3] = 255;
        }
    }
    return out;
}

bool writePlateThumbnail(const std::string& plate, int size, const std::string& png, std::string& error) {
    InputFile file;
    if (!readPlateInput(plate, file, error)) return false;
    if (file.longer || file.bytes.size() < kHeaderSize + 1u) {
        error = quotedName(plate) + ": not a plate file: " +
                (file.longer ? "longer than 12,006 bytes" : std::to_string(file.bytes.size()) + " bytes, fewer than 6");
        return false;
    }
    if (walkPlate(file.bytes).damaged()) {
        // A picture of the records before the damage would look like a whole plate.
        error = quotedName(plate) + ": a damaged plate file (plate-tool dump shows where)";
        return false;
    }
    auto video = std::make_unique<VideoMemory>();
    if (!renderPlateBytes(plate, file.bytes, nullptr, RenderOptions{}, *video, error)) return false;
    int width = 0, height = 0;
    fitInSquare(kScreenWidth, kPlateRows, size, width, height);
    const RgbaPicture picture = averagePlateRows(*video, width, height);
    const OutputResult written = writeOutputFile(png, [&](OutputStream& out) {
        return encodeRgbaPng(picture.rgba.data(), picture.width, picture.height,
                             [&out](const uint8_t* data, size_t count) { return out.write(data, count); });
    });
    error = written.error;
    return written.ok();
}

} // namespace quorvan
