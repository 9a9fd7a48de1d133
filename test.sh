#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under a
# virtual X server (the OpenGL and window tests need one). Non-zero on failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
cd build
xvfb-run -a ctest --output-on-failure -j "$(nproc)"
