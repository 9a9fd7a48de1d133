#!/usr/bin/env bash
# Installs what is missing, configures and builds into build/ (Release).
#   scripts/build.sh            everything: the program, the tests, the benchmarks
#   scripts/build.sh TARGET...  only those targets and what they need
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
if [ $# -gt 0 ]; then
  cmake --build build --target "$@"
else
  cmake --build build
fi
