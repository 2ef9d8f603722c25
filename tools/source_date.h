#pragma once
// SOURCE_DATE_EPOCH, the agreed way to make the same files again to the byte.
#include <ctime>
#include <optional>

namespace quorvan {

// The moment it names; none when it is not set or not a number of seconds up to 9999-12-31.
std::optional<std::time_t> sourceDateEpoch();

} // namespace quorvan
