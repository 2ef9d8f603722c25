#pragma once
// The static files of every published set (its stylesheet, its script, the service worker and
// the icons), built into plate-tool from tools/publish/assets/ so that a publish needs nothing
// but the installed program.
#include <cstddef>
#include <span>

namespace quorvan {

struct SiteAsset {
    const char* name; // its name in the site
    const unsigned char* bytes;
    size_t size;
};

std::span<const SiteAsset> siteAssets();

} // namespace quorvan
