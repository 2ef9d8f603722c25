#pragma once
// Writing a file that a reader sees whole or not at all.
#include <string>

namespace quorvan {

// Writes `bytes` to a new file beside `path` and then gives it that name, replacing what was
// there. False with `error` naming the reason; nothing is left behind then.
bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& error);

} // namespace quorvan
