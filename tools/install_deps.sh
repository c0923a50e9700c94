#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing.
set -eu
pkgs=(cmake ninja-build g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
      liblua5.1-0-dev lua5.1 libjpeg62-turbo-dev libtinyxml-dev ccache clang libclang-rt-14-dev
      libbullet-dev libopenal-dev clang-format-14 lld
      libsdl2-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgl-dev libopengl-dev glslang-dev glslang-tools
      libspirv-cross-c-shared-dev libpng-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
