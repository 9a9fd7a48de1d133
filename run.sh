#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on a shipped example.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
if [ ! -x build/src/app/qorvtem1d ]; then
  echo "The main window is not built yet: use ./test.sh to build and run the tests."
  exit 0
fi
exec build/src/app/qorvtem1d "$PWD/examples/line1.tdf"
