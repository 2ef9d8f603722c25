#pragma once
// A name (of a file, a folder, an argument) as a message shows it: in single quotes, always on
// one line, and never able to steer the terminal it is printed on.
#include <string>
#include <string_view>

namespace quorvan {

// `name` in single quotes. Printable ASCII and well-formed UTF-8 stay as they are; a backslash
// and a single quote get a backslash before them; newline, tab and carriage return are shown as
// \n, \t and \r; every other control character (C0, DEL and the C1 range) and every byte that
// is not part of well-formed UTF-8 are shown as \xHH, byte by byte. So 'bad\nplate.KDR' and
// '\x1b[2J' are what a user reads, and no two different names look the same.
std::string quotedName(std::string_view name);

// `text` escaped as a name is, but neither quoted nor with its quotes and backslashes escaped:
// for a text that is not a name (a parser's account of what it met, say) on one line.
std::string shownText(std::string_view text);

} // namespace quorvan
