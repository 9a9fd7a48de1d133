#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only when some
# are missing. Runs apt-get as root, or through sudo otherwise. A -dev package
# does not always depend on the -dev packages its pkg-config file names
# (xlsxwriter.pc links -lz): scripts/check_build_deps.sh, run by the tests,
# checks that this list brings everything the build uses.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-svg-dev libalglib-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  libgl1-mesa-dri fonts-dejavu-core ffmpeg mold
  libxlsxwriter-dev zlib1g-dev python3-segyio python3-openpyxl python3-ezdxf
  dpkg-dev file desktop-file-utils shared-mime-info poppler-utils lintian appstream)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
