#!/usr/bin/env bash
# Checks that every library, pkg-config file, CMake package and build tool a
# configured build uses comes from a Debian package that scripts/install_deps.sh
# installs, itself or through the Depends of a package it lists. A library that
# some other -dev package happened to bring onto this machine would link here
# and fail on a clean Debian 12, where only the script's packages are present.
#   scripts/check_build_deps.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }

# The packages the script installs, read from its own list.
mapfile -t listed < <(sed -n '/^packages=(/,/)/p' "$src/scripts/install_deps.sh" |
  sed -e 's/^packages=(//' -e 's/)//' | tr -s ' \t' '\n' | sed '/^$/d')
[ ${#listed[@]} -gt 0 ] || { echo "FAIL: no package list in scripts/install_deps.sh" >&2; exit 1; }

# Everything those packages pull in: the closure of Depends and Pre-Depends
# over the installed packages (every alternative of "a | b" counts, and a
# virtual name stands for every installed package that provides it).
declare -A deps provides reached
while IFS=$'\t' read -r pkg dep prov; do
  deps[$pkg]=$dep
  IFS=',' read -ra names <<<"$prov"
  for n in "${names[@]}"; do
    n=${n%%(*}; n=${n// /}; n=${n%%:*}
    [ -n "$n" ] && provides[$n]+=" $pkg"
  done
done < <(dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Depends}, ${Pre-Depends}\t${Provides}\n' |
  awk -F'\t' '$1 ~ /^ii/ { print $2 "\t" $3 "\t" $4 }')
queue=("${listed[@]}")
while [ ${#queue[@]} -gt 0 ]; do
  name=${queue[-1]}
  unset 'queue[-1]'
  [ -n "${reached[$name]:-}" ] && continue
  reached[$name]=1
  for p in ${provides[$name]:-}; do queue+=("$p"); done
  IFS=',|' read -ra names <<<"${deps[$name]:-}"
  for n in "${names[@]}"; do
    n=${n%%(*}; n=${n// /}; n=${n%%:*}
    [ -n "$n" ] && [ -z "${reached[$n]:-}" ] && queue+=("$n")
  done
done

# The files to trace to their packages, with what the build uses them for.
declare -A what
need() {  # need FILE WHAT
  case "$1" in /usr/* | /lib/* | /bin/*) ;; *) return 0 ;; esac  # the build's own or a local install
  [ -n "${what[$1]:-}" ] || what[$1]=$2
}

# The libraries of every link line: full paths, and -l names found where the
# compiler's linker looks for them.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
while read -r item; do
  case "$item" in
    -l*)
      name=${item#-l}
      path=$("$cxx" -print-file-name="lib$name.so")
      [ "${path#/}" != "$path" ] || path=$("$cxx" -print-file-name="lib$name.a")
      if [ "${path#/}" = "$path" ]; then
        problem "library $name is linked but not installed (the link stops at -l$name)"
      else
        need "$path" "library $name"
      fi
      ;;
    /*) need "$item" "library $(basename "$item")" ;;
  esac
done < <(sed -n 's/^  LINK_LIBRARIES = //p' "$build/build.ninja" | tr ' ' '\n' | sort -u)

# The pkg-config modules the configuration read, and the libraries they name.
while IFS='=' read -r key module; do
  prefix=${key%_MODULE_NAME:INTERNAL}
  grep -q "^${prefix}_FOUND:INTERNAL=1$" "$build/CMakeCache.txt" || continue
  for m in $module $(pkg-config --print-requires --print-requires-private "$module" 2>/dev/null | awk '{print $1}'); do
    pc=$(pkg-config --path "$m" 2>/dev/null) || { problem "pkg-config module $m not found"; continue; }
    need "$pc" "pkg-config module $m"
  done
done < <(grep -E '^[A-Za-z0-9_]+_MODULE_NAME:INTERNAL=.+' "$build/CMakeCache.txt")
while IFS='=' read -r key path; do
  case "$path" in
    *-NOTFOUND) problem "library ${key#pkgcfg_lib_} of a pkg-config module is not installed" ;;
    *) need "$path" "library $(basename "$path")" ;;
  esac
done < <(grep -E '^pkgcfg_lib_[A-Za-z0-9_]+:FILEPATH=' "$build/CMakeCache.txt" | sed 's/:FILEPATH//')

# The CMake packages find_package() found, and the tools the build runs.
while IFS='=' read -r key dir; do
  [ -d "$dir" ] || continue
  config=$(find "$dir" -maxdepth 1 \( -name '*Config.cmake' -o -name '*-config.cmake' \) | sort | head -1)
  [ -n "$config" ] && need "$config" "CMake package ${key%_DIR:PATH}"
done < <(grep -E '^[A-Za-z0-9_]+_DIR:PATH=/' "$build/CMakeCache.txt")
for key in CMAKE_CXX_COMPILER CMAKE_MAKE_PROGRAM PKG_CONFIG_EXECUTABLE QORV_MOLD; do
  tool=$(sed -n "s/^$key:[A-Z]*=//p" "$build/CMakeCache.txt")
  [ -n "$tool" ] && [ -e "$tool" ] && need "$tool" "$key"
done

# Their owners, looked up in one go (dpkg -S reads its whole file database
# each time); a file not found under its own name is tried as the file the
# link points to and, for the merged /usr, under /lib.
declare -A owner
lookup() {
  local line pkgs path
  while IFS= read -r line; do
    case "$line" in "diversion by"* | *": "*"/"* ) ;; *) continue ;; esac
    pkgs=${line%%: /*}
    path=${line#*: }
    owner[$path]=${pkgs%%,*}
  done < <(dpkg -S "$@" 2>/dev/null || true)
}
lookup "${!what[@]}"
declare -A alias
for f in "${!what[@]}"; do
  [ -n "${owner[$f]:-}" ] && continue
  for candidate in "$(readlink -f "$f")" "${f#/usr}"; do
    [ "$candidate" != "$f" ] && alias[$candidate]=$f
  done
done
if [ ${#alias[@]} -gt 0 ]; then
  lookup "${!alias[@]}"
  for candidate in "${!alias[@]}"; do
    f=${alias[$candidate]}
    [ -z "${owner[$f]:-}" ] && [ -n "${owner[$candidate]:-}" ] && owner[$f]=${owner[$candidate]}
  done
fi
for f in $(printf '%s\n' "${!what[@]}" | LC_ALL=C sort); do
  pkg=${owner[$f]:-}
  pkg=${pkg%%:*}
  if [ -z "$pkg" ]; then
    problem "${what[$f]} ($f) belongs to no Debian package"
  elif [ -z "${reached[$pkg]:-}" ]; then
    problem "${what[$f]} ($f) comes from $pkg, which scripts/install_deps.sh does not install"
  fi
done

if [ "$fail" -ne 0 ]; then
  echo "Add the packages named above to scripts/install_deps.sh." >&2
  exit 1
fi
echo "every library, module and tool of the build comes from a package scripts/install_deps.sh installs (${#what[@]} files)"
