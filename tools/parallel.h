#pragma once
// Items worked on side by side: the plates of a folder rendered, the plates of a set published.
#include <cstddef>
#include <functional>
#include <string>

namespace quorvan {

// work(i) for each i below `count`, on at most `jobs` threads (this one among them), each
// taking the next item when it is done with one. An item whose work throws gets failed(i, why)
// instead, `why` being "out of memory" or "an unexpected failure". When no more threads can be
// had, the ones there are share the items. Returns when every item is done.
void forEach(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
             const std::function<void(std::size_t, const std::string&)>& failed);

} // namespace quorvan
