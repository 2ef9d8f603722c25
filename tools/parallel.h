#pragma once
// Work on many items at once, on threads of their own.
#include <cstddef>
#include <functional>
#include <string>

namespace quorvan {

// work(i) for each i below `count`, `jobs` at a time (fewer when no more threads are to be
// had); an item whose work throws gets failed(i, why), "out of memory" or "an unexpected
// failure". Returns when every item is done.
void forEach(size_t count, unsigned jobs, const std::function<void(size_t)>& work,
             const std::function<void(size_t, const std::string&)>& failed);

} // namespace quorvan
