#!/usr/bin/env bash
# Makes the Debian package from a finished build folder and checks what it
# holds, then installs the build into a scratch DESTDIR and checks the
# launcher and the file types with the desktop's own tools.
#   packaging/check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
deb=$(ls "$work"/out/*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/qorvtem1d \
    ./usr/share/applications/qorvtem1d.desktop \
    ./usr/share/icons/hicolor/scalable/apps/qorvtem1d.svg \
    ./usr/share/icons/hicolor/48x48/apps/qorvtem1d.png \
    ./usr/share/icons/hicolor/256x256/apps/qorvtem1d.png \
    ./usr/share/mime/packages/qorvtem1d.xml \
    ./usr/share/qorvtem1d/manual.html \
    ./usr/share/qorvtem1d/examples/line1.tdf \
    ./usr/share/doc/qorvtem1d/LICENSE \
    ./usr/share/doc/qorvtem1d/THIRD-PARTY-NOTICES; do
  grep -qxF "$f" <<<"$contents" || fail "$f is not in the package"
done
# Only the program: no test, benchmark or build tool.
if grep -E '(^|/)(test_|bench_)|make_example_line|qorv_render_icon|\.a$|/include/' <<<"$contents"; then
  fail "the package holds files that are not the program's"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6svg6 libalglib libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = qorvtem1d ] || fail "package name"

# The install tree: the launcher and the mime package pass the desktop's checks.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
share="$work/root/usr/share"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$share/applications/qorvtem1d.desktop" || fail "desktop-file-validate"
fi
if command -v update-mime-database >/dev/null; then
  update-mime-database "$share/mime" 2>"$work/mime.log" || { cat "$work/mime.log" >&2; fail "update-mime-database"; }
  grep -q 'application/x-qorvtem1d-tdf:\*\.tdf' "$share/mime/globs2" || fail "no .tdf glob in the mime cache"
fi
"$work/root/usr/bin/qorvtem1d" --version | grep -q '^qorvtem1d ' || fail "installed program --version"
echo "package $(basename "$deb"): $(grep -c . <<<"$contents") entries; Depends: $depends"
