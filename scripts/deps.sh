#!/usr/bin/env bash
# Installs the Debian packages that building (run) or testing (test) needs and
# that are not installed yet; uses sudo when not root. Usage: deps.sh run|test
set -euo pipefail

run_pkgs="build-essential cmake pkg-config freeglut3-dev libglu1-mesa-dev libglew-dev libx11-dev
          libyuv-dev libturbojpeg0-dev"
test_pkgs="$run_pkgs xvfb xauth xdotool x11-utils libgtest-dev libbenchmark-dev python3
           clang libclang-rt-14-dev valgrind libv4l-dev"

case "${1:-run}" in
  run)  want=$run_pkgs ;;
  test) want=$test_pkgs ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
