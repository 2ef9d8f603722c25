#include "tools/plate_thumbnail.h"

#include <sys/stat.h>

#include <memory>

#include "document/plate_buffer.h"
#include "platform/headless/png_snapshot.h"
#include "tools/input_file.h"
#include "tools/plate_dump.h"
#include "tools/plate_render.h"

namespace quorvan {

bool writePlateThumbnail(const std::string& plate, int size, Palette palette, const std::string& png,
                         std::string& error) {
    InputFile file;
    if (!readPlateInput(plate, file, error)) return false;
    if (file.longer || file.bytes.size() < kHeaderSize + 1u) {
        error = plate + ": not a plate file: " +
                (file.longer ? "longer than 12,006 bytes" : std::to_string(file.bytes.size()) + " bytes, fewer than 6");
        return false;
    }
    std::string dumped;
    if (dumpPlate(file.bytes, false, dumped) != DumpStatus::Sound) {
        // A picture of the records before the damage would look like a whole plate.
        error = plate + ": a damaged plate file (plate-tool dump shows where)";
        return false;
    }
    // A FIFO or a device as the picture's name would block the write or feed a device.
    struct stat target {};
    if (::stat(png.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
        error = plate + ": cannot write '" + png + "': it is not a regular file";
        return false;
    }
    auto video = std::make_unique<VideoMemory>();
    if (!renderPlateBytes(plate, file.bytes, nullptr, RenderOptions{}, *video, error)) return false;
    showIn(*video, palette);
    int width = 0, height = 0;
    fitInSquare(kScreenWidth, kPlateRows, size, width, height);
    const RgbaPicture picture = scalePlateRows(*video, width, height);
    if (!writeRgbaPng(picture.rgba.data(), picture.width, picture.height, png)) {
        error = plate + ": cannot write '" + png + "'";
        return false;
    }
    return true;
}

} // namespace quorvan
