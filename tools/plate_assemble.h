#pragma once
// Plates as text: the text plate-tool dump prints (with or without its offsets) or dump --json,
// back into the plate file's bytes. assemble(dump(P)) is P for every plate that dumps without
// damage and holds nothing after its end byte.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvan {

struct Assembled {
    std::vector<uint8_t> bytes; // the plate file, when `error` is empty
    std::string error;          // one line: "line 7, column 12: expected ..."
    bool ok() const { return error.empty(); }
};

// The stream positions, the file's size and the position of the end that dump prints are not
// read: records are laid one after another as the text lists them. In the text form, blank
// lines and lines beginning with '#' are passed over.
Assembled assemblePlate(std::string_view text);

} // namespace quorvan
