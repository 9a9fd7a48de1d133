#!/usr/bin/env bash
# Runs a sample of the test programs as a developer runs one by hand, with a
# HOME of their caller's that already holds a file, and fails when any of them
# changed anything under it or left anything in the temporary folder: each
# program must keep to the home of its own that its main() makes. The sample
# holds the tests that once wrote the settings file and Qt's file-dialog
# settings into the real home.
#   tests/support/check_home_untouched.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.config/qorvtem1d" "$work/tmp"
echo "[Main]" >"$work/home/.config/qorvtem1d/qorvtem1d.in"
snapshot() { (cd "$work/home" && find . -printf '%p %y %s %T@\n' | LC_ALL=C sort); }
before=$(snapshot)
run() {
  if ! env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u XDG_RUNTIME_DIR \
      HOME="$work/home" TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen "$@" >"$work/log" 2>&1; then
    tail -40 "$work/log"
    echo "FAIL: $*" >&2
    exit 1
  fi
}
run "$build/tests/core/test_core" --gtest_filter='FileTypes*:Settings*'
run "$build/tests/charts/test_charts" --gtest_filter='ProfileChart*'
run "$build/tests/app/test_app" --gtest_filter='UnsavedChangesTest.*'
after=$(snapshot)
if [ "$before" != "$after" ]; then
  diff <(echo "$before") <(echo "$after") || true
  echo "FAIL: the test programs changed their caller's HOME" >&2
  exit 1
fi
left=$(ls -A "$work/tmp")
if [ -n "$left" ]; then
  echo "FAIL: the test programs left files in the temporary folder: $left" >&2
  exit 1
fi
echo "HOME and the temporary folder as they were"
