/*
 * Reads the environment variable anew at each call and accepts it only as a whole, plain decimal
 * number.
 */
#include "tools/source_date.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace quorvan {

std::optional<std::time_t> sourceDateEpoch() {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr) return std::nullopt;
    const std::string_view text(epoch);
    long long seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Parsing must reach the end of the text: "12x" stops early and is refused, and an empty value
    // fails to parse.
    if (ec != std::errc() || end != text.data() + text.size() || seconds < 0 || seconds > 253402300799) return std::nullopt;
    return static_cast<std::time_t>(seconds);
}

} // namespace quorvan
