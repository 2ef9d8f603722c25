#!/usr/bin/env bash
# Builds the web edition into build/web/: index.html, quorvan.js and quorvan.wasm (both
# programs), and the sample plates. Needs Debian's emscripten and node-acorn.
set -euo pipefail
cd "$(dirname "$0")/.."
# Emscripten's optimiser loads acorn from Debian's module folder, where a node of another
# origin does not look.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
emcmake cmake -S . -B build/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVAN_WERROR=ON >/dev/null
cmake --build build/wasm -j "$jobs"
rm -rf build/web
mkdir -p build/web/samples
cp web/page/index.html build/wasm/quorvan.js build/wasm/quorvan.wasm build/web/
cp samples/*.KDR build/web/samples/
echo "The page is in build/web/ ($(du -cb build/web/index.html build/web/quorvan.* build/web/samples/* | tail -1 | cut -f1) bytes)."
