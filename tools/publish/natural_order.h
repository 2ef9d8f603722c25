#pragma once
// The order a reader expects of names that hold numbers: "RWY 2" before "RWY 10", "ASHFORD 2"
// before "ASHFORD 10". The index, the airport pages and the search's ties all keep it.
#include <string_view>

namespace quorvan {

// Numbers by their value (leading zeros aside), everything else by its bytes; names of equal
// value written differently ("RWY 09", "RWY 9") still have one order.
bool naturalLess(std::string_view a, std::string_view b);

} // namespace quorvan
