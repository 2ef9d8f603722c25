/*
 * Tells from a plate file's header and records which text pages are worth showing, and names their
 * pictures. The page search first asks whether the plate's kind has text pages at all, and walks
 * the records only if so.
 */
#include "tools/text_pages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "format/record_walk.h"

namespace quorvan {

bool hasTextPages(const std::vector<uint8_t>& plateFile) {
    // The size test comes first, so the kind is never read from a file shorter than its header.
    return plateFile.size() >= kHeaderSize && hasTextPages(plateKindOf(plateFile.data()));
}

std::vector<int> pagesHoldingText(const std::vector<uint8_t>& plateFile) {
    if (!hasTextPages(plateFile)) return {};
    constexpr size_t kCount = fieldNamed(RecordType::Text, "count"), kPage = fieldNamed(RecordType::Text, "page");
    // The programs hold at most a whole plate buffer of the file.
    const std::span<const uint8_t> held(plateFile.data(), std::min(plateFile.size(), static_cast<size_t>(kPlateBufferSize)));
    std::array<bool, kTextPages + 1> holds{};
    for (RecordWalk walk(streamOf(held)); walk.next();) {
        const Record& r = walk.record();
        if (r.type() != RecordType::Text) continue;
        const uint16_t page = r.field(kPage);
        // A text record with a count of 0 does not make its page count as holding text.
        if (r.field(kCount) > 0 && page >= 1 && page <= kTextPages) holds[page] = true;
    }
    std::vector<int> pages;
    for (int page = 1; page <= kTextPages; ++page)
        if (holds[page]) pages.push_back(page);
    return pages;
}

std::string pagePictureName(const std::string& picture, int page) {
    std::filesystem::path p(picture);
    // Only the last extension is split off: a.b.png, page 3, becomes a.b-p3.png.
    p.replace_filename(p.stem().string() + "-p" + std::to_string(page) + p.extension().string());
    return p.string();
}

} // namespace quorvan
