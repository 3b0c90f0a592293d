#!/usr/bin/env bash
# Build twinx and keymill, then start twinx on the sample tables or run the tests.
#   ./build.sh run    build, then start twinx on a fresh copy of examples/ (BUILD_DIR/try)
#   ./build.sh test   build, then run every test
#   ./build.sh        build only
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make pkg-config libncurses-dev libgtest-dev tmux)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build_dir=${BUILD_DIR:-build}
install_missing
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

case "${1:-}" in
  run)
    # A fresh copy at each run: the samples in the tree stay as they are.
    build_path=$(cd "$build_dir" && pwd)
    rm -rf "$build_path/try"
    cp -r examples "$build_path/try"
    cd "$build_path/try" && exec "$build_path/bin/twinx" "${@:2}"
    ;;
  test)
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j"$(nproc)"
    ;;
  "") ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
