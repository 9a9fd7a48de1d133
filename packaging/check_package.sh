#!/usr/bin/env bash
# Makes the Debian package from a finished build folder and checks what it
# holds, then installs the build into a scratch DESTDIR and checks the
# launcher and the file types with the desktop's own tools.
#   packaging/check_package.sh BUILD_DIR [HARDENING]
# HARDENING is what the build was made with: "full" (the default), "checking"
# (the sanitizer build: no fortified calls) or "none" (QORV_HARDEN off).
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
hardening=${2:-full}
case "$hardening" in full | checking | none) ;; *) echo "FAIL: unknown hardening $hardening" >&2; exit 1 ;; esac
work=$(mktemp -d)
# The example as a user leaves it after opening it in place: the program's
# lock, its autosave copy and an editor's backup lie beside it while the
# package is made. Only what this script put there is removed again.
# The folder keeps its time stamp too: a clone under HOME is left as it was
# (test.sh fails a run that changed anything under HOME outside build/).
strays=()
touch -r "$src/examples" "$work/examples-time"
cleanup() {
  if [ ${#strays[@]} -gt 0 ]; then
    rm -f "${strays[@]}"
    touch -r "$work/examples-time" "$src/examples"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
for f in .line1Temp.tdp.lock line1Temp.tdp line1.tdf~; do
  if [ ! -e "$src/examples/$f" ]; then
    echo "left by a run" >"$src/examples/$f"
    strays+=("$src/examples/$f")
  fi
done
fail() { echo "FAIL: $*" >&2; exit 1; }
# Only the example's data files, whatever else lies in its folder.
only_example_data() {  # only_example_data WHAT LISTING
  local found
  found=$(grep -E '/share/qorvtem1d/examples/.' <<<"$2" | sed 's|.*/examples/||' | LC_ALL=C sort | tr '\n' ' ')
  [ "$found" = "line1.tdf " ] || fail "$1 holds in share/qorvtem1d/examples: $found(only line1.tdf belongs there)"
}

# The same commit makes the same package, byte for byte, whenever it is made
# (SOURCE_DATE_EPOCH comes from the commit unless the caller sets one).
make_deb() {
  env -u SOURCE_DATE_EPOCH cpack --config "$build/CPackConfig.cmake" -G DEB -B "$1" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
}
make_deb "$work/out"
deb=$(ls "$work"/out/*.deb)
sleep 1
make_deb "$work/again"
cmp "$deb" "$work/again/$(basename "$deb")" || fail "two packages of the same build differ"
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
only_example_data "the package" "$contents"
if grep -E '/\.[^/]+$|~$|\.lock$|Temp\.tdp$' <<<"$contents"; then
  fail "the package holds hidden, backup, lock or autosave files"
fi
for f in ./usr/bin/qorvtem1d \
    ./usr/share/applications/qorvtem1d.desktop \
    ./usr/share/icons/hicolor/scalable/apps/qorvtem1d.svg \
    ./usr/share/icons/hicolor/48x48/apps/qorvtem1d.png \
    ./usr/share/icons/hicolor/256x256/apps/qorvtem1d.png \
    ./usr/share/mime/packages/qorvtem1d.xml \
    ./usr/share/metainfo/org.qorvtem1d.qorvtem1d.metainfo.xml \
    ./usr/share/qorvtem1d/manual.html \
    ./usr/share/qorvtem1d/examples/line1.tdf \
    ./usr/share/doc/qorvtem1d/LICENSE \
    ./usr/share/doc/qorvtem1d/THIRD-PARTY-NOTICES \
    ./usr/share/doc/qorvtem1d/copyright \
    ./usr/share/doc/qorvtem1d/changelog.gz \
    ./usr/share/man/man1/qorvtem1d.1.gz; do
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

# The version grows with every commit, so that installing a later build's
# package replaces an earlier one: it is the release number, the commit's
# time (UTC) and the commit, the same in a shallow clone that holds only the
# last commit, and sorts above what the commit before would have made.
version=$(dpkg-deb -f "$deb" Version)
commit_version() {  # commit_version RELEASE COMMIT
  echo "$1+git$(TZ=UTC git -C "$src" log -1 --date=format-local:%Y%m%d.%H%M%S --format=%cd "$2").g$(git -C "$src" rev-parse --short=8 "$2")"
}
if git -C "$src" rev-parse HEAD >/dev/null 2>&1; then
  release=${version%%+*}
  expected=$(commit_version "$release" HEAD)
  [ "$version" = "$expected" ] || fail "version $version is not that of the last commit ($expected)"
  if git -C "$src" rev-parse -q --verify HEAD~1 >/dev/null; then
    before=$(commit_version "$release" HEAD~1)
    # Two commits of the same second sort by their hashes: only the time counts.
    dpkg --compare-versions "$version" gt "$before" || [ "${version%.g*}" = "${before%.g*}" ] ||
      fail "version $version does not sort above the one before ($before)"
  fi
  # A commit hash that sorts low must not matter: the date and time decide.
  # The versions of earlier builds, which held a count of commits, sort below.
  dpkg --compare-versions "$release+git20261218.000001.g00000000" gt "$release+git20261217.235959.gffffffff" ||
    fail "later commit times do not sort above earlier ones"
  dpkg --compare-versions "$release+git20261218.000001.g00000000" gt "$release+git99999.gffffffff" ||
    fail "a version with the commit's time does not sort above one with a commit count"
fi
"$build/src/app/qorvtem1d" --version | grep -qxF "qorvtem1d $version" || fail "--version does not say $version"

# Debian's package checker: no error (it is installed with the build's tools).
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
else
  echo "lintian is not installed: the package's lint check is skipped"
fi

# The binary is hardened as Debian's packages are: position independent, full
# RELRO with immediate binding, stack protector and fortified libc calls (the
# checking build leaves out the fortified calls, a build without hardening
# all of it).
dpkg-deb -x "$deb" "$work/unpacked"
binary="$work/unpacked/usr/bin/qorvtem1d"
if [ "$hardening" = none ]; then
  echo "the build is not hardened (QORV_HARDEN off): its hardening is not checked"
else
  readelf -h "$binary" | grep -q 'Type:.*DYN' || fail "not a position-independent executable"
  readelf -lW "$binary" | grep -q 'GNU_RELRO' || fail "no RELRO segment"
  readelf -dW "$binary" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || fail "not bound immediately (-z now)"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
  if [ "$hardening" = full ]; then
    grep -Eq '__[a-z_]+_chk(@| )' <<<"$symbols" || fail "no fortified libc call"
  else
    echo "the checking build has no fortified libc calls (the address sanitizer checks those calls)"
  fi
fi

# The install tree: the launcher and the mime package pass the desktop's checks.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
share="$work/root/usr/share"
only_example_data "cmake --install" "$(cd "$work/root" && find . -mindepth 1)"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$share/metainfo/org.qorvtem1d.qorvtem1d.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$share/applications/qorvtem1d.desktop" || fail "desktop-file-validate"
fi
if command -v update-mime-database >/dev/null; then
  update-mime-database "$share/mime" 2>"$work/mime.log" || { cat "$work/mime.log" >&2; fail "update-mime-database"; }
  grep -q 'application/x-qorvtem1d-tdf:\*\.tdf' "$share/mime/globs2" || fail "no .tdf glob in the mime cache"
fi
"$work/root/usr/bin/qorvtem1d" --version | grep -q '^qorvtem1d ' || fail "installed program --version"
echo "package $(basename "$deb"): $(grep -c . <<<"$contents") entries; Depends: $depends"
