#!/usr/bin/env bash
# Builds the web edition into build/web/: index.html, quorvan.js and quorvan.wasm (both
# programs), the service worker and the manifest with its icons, and the sample plates, which
# the page publishes; and chart-set.html, the page of a published chart set's viewer. Needs Debian's emscripten and node-acorn, and the native build's tools
# for the icons.
set -euo pipefail
cd "$(dirname "$0")/.."
# Emscripten's optimiser loads acorn from Debian's module folder, where a node of another
# origin does not look.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
emcmake cmake -S . -B build/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVAN_WERROR=ON >/dev/null
cmake --build build/wasm -j "$jobs"
# The manifest's icons are the desktop icon, drawn by its tool of the native build.
cmake -S . -B build/host-tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVAN_TESTS=OFF -DQUORVAN_BENCH=OFF >/dev/null
cmake --build build/host-tools -j "$jobs" --target quorvan-make-icon

rm -rf build/web
mkdir -p build/web/samples
for size in 192 512; do build/host-tools/packaging/quorvan-make-icon $size build/web/icon-$size.png; done
cp web/page/manifest.webmanifest build/wasm/quorvan.js build/wasm/quorvan.wasm build/web/
# The sample plates are those the key scripts draw (samples/CMakeLists.txt), not whatever else
# lies in the folder.
for script in samples/scripts/*.keys; do
    cp "samples/$(basename "$script" .keys).KDR" build/web/samples/
done
# The page fetches the published plates at once; the service worker keeps them and every
# other file, under a version that changes with any of them.
published=$(cd build/web/samples && for f in *.KDR; do printf "'%s', " "$f"; done)
sed "s|/\*published\*/|${published%, }|" web/page/index.html >build/web/index.html
# The page of a published chart set's viewer (plate-tool publish makes it the site's
# viewer/index.html): none of the samples, and the list of the set's plates, which publish writes.
sed -e "s|/\*published\*/||" -e 's|<meta name="quorvan-chart-set" content="">|<meta name="quorvan-chart-set" content="plates.json">|' \
    web/page/index.html >build/web/chart-set.html
grep -q 'content="plates.json"' build/web/chart-set.html
files=$(cd build/web && for f in index.html quorvan.js quorvan.wasm manifest.webmanifest icon-*.png samples/*.KDR; do
    printf "'%s', " "$f"; done)
version=$(cd build/web && cat index.html quorvan.js quorvan.wasm manifest.webmanifest icon-*.png samples/*.KDR |
    sha256sum | cut -c1-16)
sed -e "s|/\*version\*/|$version|" -e "s|/\*files\*/|${files%, }|" web/page/sw.js >build/web/sw.js
echo "The page is in build/web/ ($(find build/web -type f -exec cat {} + | wc -c) bytes)."
