#!/usr/bin/env bash
# Sets up, builds and runs Quorvan on Debian; see usage below. Every Debian package the project
# needs is listed here, and only here.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
    cat <<'USAGE'
Usage: ./dev.sh VERB
  start   install what is missing, build, start plate-editor in build/plates/ (copies
          of the sample plates, made the first time and kept after that)
  build   install what is missing and build the release programs into build/release/
  test    install what is missing, build twice (release with -Werror; debug with
          AddressSanitizer and UndefinedBehaviorSanitizer) and run every test
  web     install what is missing and build the web edition into build/web/
  serve   build the web edition and serve it on 127.0.0.1 (PORT, default 8000)
  site    build, publish the samples as a chart set into build/site/ and serve it there
  fuzz    build the fuzz targets and run each for SECONDS (default 60): ./dev.sh fuzz 300
  ci      what CI runs on a fresh machine: test, then every fuzz target for 45 seconds
USAGE
}

# The programs and plate-tool: SDL2 (the window), libdeflate (compresses its PNG pictures),
# nettle (the SHA-256 that names a published set's plates), dtl (diff), nlohmann-json (JSON).
packages=(cmake g++ ninja-build pkg-config libsdl2-dev libdeflate-dev nettle-dev libdtl-dev nlohmann-json3-dev)
# The tests and benchmarks: GoogleTest and Google Benchmark; libpng to read the pictures back;
# giflib as the title decoder's referee, and GIF pictures that Debian ships, made by nobody here;
# optipng, the yardstick of the pictures' sizes (bench/picture_bench.cpp); the desktop entries,
# the file type of plates (shared-mime-info, xdg-mime, gio), the man pages and the package's
# dependencies; poppler and librsvg to read back plate-tool's PDF booklets and SVG pictures;
# jing to check a published set's Atom feed against the format's RELAX NG schema; a real window
# under Xvfb, driven by xdotool; strace to see that render flushes each file it writes once and
# each folder once.
test_packages=(libgtest-dev libbenchmark-dev libpng-dev libgif-dev famfamfam-flag-gif apache2-data libtk8.6 optipng
    desktop-file-utils man-db dpkg-dev poppler-utils libpoppler-cpp-dev librsvg2-bin jing shared-mime-info
    xdg-utils libglib2.0-bin xvfb xdotool python3 git strace)
# The web edition: Debian's emscripten (no downloads at build time) and the acorn its optimiser
# loads; its tests and those of a published chart set drive Debian's Chromium through WebDriver,
# and parse the set's pages with an HTML5 parser.
web_packages=(emscripten node-acorn cmake ninja-build)
web_test_packages=(chromium chromium-driver python3-selenium python3-html5lib)
# The fuzz targets: clang with libFuzzer and the sanitizers' runtime.
fuzz_packages=(clang libclang-rt-14-dev cmake ninja-build)

install_packages() { # packages...
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

configure_and_build() { # dir, cmake options...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

build_release() { configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DQUORVAN_WERROR=ON "$@"; }
# Everything, tests and benchmarks too: a folder the quick start configured without them gets them.
build_all() { build_release -DQUORVAN_TESTS=ON -DQUORVAN_BENCH=ON "$@"; }
# The page's icons are the desktop icon, drawn by a tool of the native build.
build_web() { install_packages "${packages[@]}" "${web_packages[@]}"; web/build.sh; }
# The page tests load axe-core into the page: from npm, as tests/web/package-lock.json pins it.
install_web_test_npm() {
    command -v npm >/dev/null || install_packages npm
    npm ci --prefix tests/web --no-audit --no-fund
}

run_tests() {
    install_packages "${packages[@]}" "${test_packages[@]}" "${web_test_packages[@]}"
    install_web_test_npm
    build_web
    # The release build's tests include the page in a browser, against the native programs.
    build_all -DQUORVAN_WEB_PAGE="$PWD/build/web"
    configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DQUORVAN_WERROR=ON -DQUORVAN_SANITIZE=ON -DQUORVAN_TESTS=ON \
        -DQUORVAN_BENCH=OFF
    export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    ctest --test-dir build/release --output-on-failure -j "$jobs"
    ctest --test-dir build/asan --output-on-failure -j "$jobs"
}

run_fuzz() { # seconds
    install_packages "${packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}"
    tests/fuzz/run.sh "$1"
}

case "${1:-}" in
start)
    install_packages "${packages[@]}"
    build_release -DQUORVAN_BENCH=OFF -DQUORVAN_TESTS=OFF
    # A folder of one's own, so that drafts and UNSAVED files stay out of the tracked samples
    # (and out of the web edition and the package, which take them): copies of the sample
    # plates the first time, then kept as the user left it.
    if [ ! -d build/plates ]; then
        rm -rf build/plates.new
        mkdir -p build/plates.new
        for script in samples/scripts/*.keys; do
            cp "samples/$(basename "$script" .keys).KDR" build/plates.new/
        done
        mv build/plates.new build/plates
    fi
    exec build/release/plate-editor --dir build/plates
    ;;
build)
    install_packages "${packages[@]}" "${test_packages[@]}"
    build_all
    ;;
web)
    build_web
    ;;
serve)
    build_web
    port=${PORT:-8000}
    echo "Serving the web edition at http://127.0.0.1:$port/ (Ctrl+C ends)"
    exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web
    ;;
site)
    # The chart set of the samples, with the web edition for "Open in the viewer".
    install_packages "${packages[@]}"
    build_web
    build_release -DQUORVAN_BENCH=OFF -DQUORVAN_TESTS=OFF -DQUORVAN_WEB_PAGE="$PWD/build/web"
    build/release/plate-tool publish samples -o build/site --title "Hartwick Valley charts (samples)"
    port=${PORT:-8000}
    echo "Serving the chart set at http://127.0.0.1:$port/ (Ctrl+C ends)"
    exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build/site
    ;;
test)
    run_tests
    ;;
fuzz)
    run_fuzz "${2:-60}"
    ;;
ci)
    run_tests
    run_fuzz 45
    ;;
*)
    usage
    exit 2
    ;;
esac
