#pragma once
// What a plate file holds, record by record, as text or as one JSON document.
#include <cstdint>
#include <string>
#include <vector>

namespace quorvan {

enum class DumpStatus : int {
    Sound = 0,
    Damaged = 1,  // dumped as far as it goes
    NotAPlate = 2 // shorter than 5 bytes or without the magic; `out` holds the message
};

DumpStatus dumpPlate(const std::vector<uint8_t>& file, bool json, std::string& out);

} // namespace quorvan
