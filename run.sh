#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on a shipped example.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
exec build/src/app/qorvtem1d "$PWD/examples/line1.tdf"
