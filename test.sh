#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under a
# virtual X server (the OpenGL and window tests need one). Non-zero on failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
cd build
# Every test program works in a scratch home of its own (tests/support/
# scratch_home.h), so the run leaves the user's home as it was: anything
# under HOME written during the run fails it. A compiler cache filled by a
# build running beside the suite is not the suite's doing.
# Arguments go to ctest (./test.sh -R build_dependencies runs one test).
stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT
status=0
xvfb-run -a ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
if [ -n "${HOME:-}" ] && [ -d "$HOME" ]; then
  # The clone itself may lie under HOME: ctest writes its own files into the
  # build folder (Testing/, the test lists), which are not the suite's doing.
  home=$(cd "$HOME" && pwd -P)
  build=$(pwd -P)
  # (head ends the listing after 20 names: find's broken pipe is no error.)
  changed=$(find "$home" -xdev \( -path "$build" -o -path "$home/.cache/ccache" \) -prune \
    -o -newer "$stamp" -print 2>/dev/null | head -20) || true
  if [ -n "$changed" ]; then
    echo "FAIL: the test run changed files under $HOME:" >&2
    echo "$changed" >&2
    status=1
  fi
fi
exit "$status"
