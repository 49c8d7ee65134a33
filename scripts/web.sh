#!/usr/bin/env bash
# The browser build and its test.
#
#   scripts/web.sh build    install what it needs, build build/web/ (html, js, wasm, data), print sizes
#   scripts/web.sh test     build, then play it in headless Chromium (web/test/browser_test.js)
#   scripts/web.sh ci       as test, but built at -O0 (faster to build; the page players get is
#                           -O2) and skipped with a message where emscripten or Chromium cannot be
#                           installed (CI on a machine without them)
#   scripts/web.sh serve    build, then serve it on HOST:PORT (default 127.0.0.1:8080)
#
# JOBS sets the build's parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
JOBS=${JOBS:-$(nproc)}
OUT=build/web

sizes() {
  local total=0 totalGz=0
  for f in "$OUT"/tarnvale.html "$OUT"/tarnvale.js "$OUT"/tarnvale.wasm "$OUT"/tarnvale.data; do
    local raw gz
    raw=$(stat -c %s "$f")
    gz=$(gzip -9 -c "$f" | wc -c)
    total=$((total + raw))
    totalGz=$((totalGz + gz))
    printf 'web: %-22s %9d bytes, %9d gzipped\n' "$(basename "$f")" "$raw" "$gz"
  done
  printf 'web: %-22s %9d bytes, %9d gzipped\n' "download" "$total" "$totalGz"
}

# build [OPT]: the page at -O2 (what players get), or at OPT for CI's browser test only.
build() {
  bash scripts/install-deps.sh --web
  local opt="${1:--O2}"
  cmake --preset web -DCMAKE_CXX_FLAGS_RELEASE="$opt -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="$opt -DNDEBUG" >/dev/null
  echo "web: building at $opt"
  local TIMEFORMAT="web: built in %R s (CPU: %U s user, %S s system)"
  time cmake --build --preset web -j "$JOBS"
  sizes
}

case "${1:-}" in
  build) build ;;
  test)
    build
    node web/test/browser_test.js
    ;;
  ci)
    if ! bash scripts/install-deps.sh --web; then
      echo "web: SKIPPED: emscripten or Chromium cannot be installed on this machine, so the browser build is not tested"
      exit 0
    fi
    # CI checks that the page builds and plays, not how fast it plays: -O0 builds in a third of the
    # time of -O2 and passes the same browser test in the same time (the frame's cost is the
    # software rasteriser's). The page players get (make web) is built at -O2.
    build -O0
    TIMEFORMAT="web: browser test ran in %R s (CPU of this shell's children: %U s user, %S s system)"
    time node web/test/browser_test.js
    ;;
  serve)
    build
    node web/serve.js --root "$OUT" --host "${HOST:-127.0.0.1}" --port "${PORT:-8080}"
    ;;
  *)
    echo "usage: scripts/web.sh build|test|ci|serve" >&2
    exit 2
    ;;
esac
