#pragma once
// The web edition in a published set: "Open in the viewer" runs plate-viewer in the reader's
// browser on the plate. plate-tool finds the built page (web/build.sh) beside itself, as the
// build puts it (BUILD/web/), or installed with the package (PREFIX/share/quorvan/web/).
#include <string>
#include <vector>

namespace quorvan {

// The folder of the built page (its index.html, chart-set.html, quorvan.js and quorvan.wasm
// there), or "".
std::string findWebEdition();

// Every file of the web edition in `folder` but its service worker, by its path there, in
// order: what a published set takes of it, as it is.
std::vector<std::string> webEditionFiles(const std::string& folder);

} // namespace quorvan
