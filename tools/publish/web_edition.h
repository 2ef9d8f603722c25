#pragma once
// The web edition in a published set: "Open in the viewer" runs plate-viewer in the reader's
// browser on the plate. plate-tool finds the built page (web/build.sh) beside itself, as the
// build puts it (BUILD/web/), or installed with the package (PREFIX/share/quorvan/web/).
#include <string>
#include <vector>

namespace quorvan {

// The files a published set takes of the web edition.
extern const std::vector<std::string> kWebEditionFiles;

// The folder holding them, or "" when there is none.
std::string findWebEdition();

} // namespace quorvan
