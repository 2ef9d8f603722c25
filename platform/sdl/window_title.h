#pragma once
// The window's title.
#include <string>

namespace quorvan {

// "NAME – program" while a plate is shown, "program" without one. A name on the disk is bytes
// and a title UTF-8: each byte that does not belong to a UTF-8 character, and each control
// character, shows as U+FFFD.
std::string windowTitle(const char* plateName, const std::string& program);

} // namespace quorvan
