#pragma once
// Key scripts of the scripted back end: key names, typed strings, repeats and snapshot
// commands, in the order the program is to meet them.
#include <string>
#include <variant>
#include <vector>

#include "platform/keyboard.h"

namespace quorvan {

struct SnapshotCommand {
    enum class Area { ShownWindow, Plate } area; // snap: the 640 x 480 window; shot: rows 0..750
    std::string file;
};

using ScriptEvent = std::variant<KeyPress, SnapshotCommand>;

struct ScriptParse {
    std::vector<ScriptEvent> events;
    std::string error; // empty when the script is sound; else names the token and its place
};

ScriptParse parseKeyScript(const std::string& text);

} // namespace quorvan
