#!/usr/bin/env bash
# Installs what is missing, builds the program (only the program: test.sh
# builds the tests), and starts it on a copy of the shipped example.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh qorvtem1d
# The program keeps its lock, autosave and backups beside the file it opens:
# they go beside a copy in the build folder, never into examples/, whose
# files are installed with the program. A newer example replaces the copy.
mkdir -p build/example
cp -u examples/line1.tdf build/example/line1.tdf
exec build/src/app/qorvtem1d "$PWD/build/example/line1.tdf"
