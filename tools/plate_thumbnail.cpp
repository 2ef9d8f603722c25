/*
 * Runs the viewer on a plate through renderPlateBytes, scales the rows of its video memory to fit
 * a square and writes them as an RGBA PNG. The checks come first and are stricter than render's: a
 * file that is too long, too short or damaged gets no picture.
 */
#include "tools/plate_thumbnail.h"

#include <memory>

#include "document/plate_buffer.h"
#include "platform/headless/png_snapshot.h"
#include "platform/quoted_name.h"
#include "tools/input_file.h"
#include "tools/output_file.h"
#include "tools/plate_dump.h"
#include "tools/plate_render.h"

namespace quorvan {

bool writePlateThumbnail(const std::string& plate, int size, Palette palette, const std::string& png,
                         std::string& error) {
    InputFile file;
    if (!readPlateInput(plate, file, error)) return false;
    // readPlateInput passes a header of 5 bytes alone; here at least one byte must follow it.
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
    // The default options mean the viewer and text page 1.
    if (!renderPlateBytes(plate, file.bytes, nullptr, RenderOptions{}, *video, error)) return false;
    showIn(*video, palette);
    int width = 0, height = 0;
    fitInSquare(kScreenWidth, kPlateRows, size, width, height);
    const RgbaPicture picture = scalePlateRows(*video, width, height);
    const OutputResult written = writeOutputFile(png, [&](OutputStream& out) {
        return encodeRgbaPng(picture.rgba.data(), picture.width, picture.height,
                             [&out](const uint8_t* data, size_t count) { return out.write(data, count); });
    });
    // Empty after a good write, since true is returned then.
    error = written.error;
    return written.ok();
}

} // namespace quorvan
