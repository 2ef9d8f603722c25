#include "tools/text_pages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "document/plate_buffer.h"

namespace quorvan {

namespace {

size_t recordSize(uint8_t type) {
    switch (static_cast<RecordType>(type)) {
    case RecordType::Line: return kLineRecordSize;
    case RecordType::Ellipse: return kEllipseRecordSize;
    case RecordType::Symbol: return kSymbolRecordSize;
    case RecordType::Fill: return kFillRecordSize;
    case RecordType::Text: return kTextRecordHeaderSize;
    }
    return 0;
}

} // namespace

bool hasTextPages(const std::vector<uint8_t>& plateFile) {
    return plateFile.size() >= kHeaderSize && plateFile[3] == 0 && plateFile[4] == 0;
}

std::vector<int> pagesHoldingText(const std::vector<uint8_t>& plateFile) {
    if (!hasTextPages(plateFile)) return {};
    // The programs hold at most a whole plate buffer of the file.
    const size_t end = std::min(plateFile.size(), static_cast<size_t>(kPlateBufferSize));
    auto byte = [&](size_t at) { return plateFile[at]; };
    auto word = [&](size_t at) { return static_cast<uint16_t>(byte(at) | byte(at + 1) << 8); };
    std::array<bool, 6> holds{};
    for (size_t at = kHeaderSize; at < end && byte(at) != kEndByte;) {
        size_t size = recordSize(byte(at));
        if (size == 0 || at + size > end) break;
        if (byte(at) == static_cast<uint8_t>(RecordType::Text)) {
            const uint16_t count = word(at + 5), page = word(at + 7);
            size += count;
            if (at + size > end) break; // a cut record is not drawn
            if (count > 0 && page >= 1 && page <= 5) holds[page] = true;
        }
        at += size;
    }
    std::vector<int> pages;
    for (int page = 1; page <= 5; ++page)
        if (holds[page]) pages.push_back(page);
    return pages;
}

std::string pagePictureName(const std::string& picture, int page) {
    std::filesystem::path p(picture);
    p.replace_filename(p.stem().string() + "-p" + std::to_string(page) + p.extension().string());
    return p.string();
}

} // namespace quorvan
