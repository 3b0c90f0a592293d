#!/bin/sh
# Builds the fuzz targets with clang in build-fuzz and runs each of them for
# the given number of seconds (default 60), seeded from fuzz/corpus/<target>/.
# New interesting inputs are kept in build-fuzz/corpus/<target>/; a crashing
# input is copied to tests/data/reliability/crashes/ and the run fails.
#   fuzz/run.sh [seconds] [target ...]
# FUZZ_JOBS sets the build's parallel jobs (4); FUZZ_BUILD_DIR the build
# directory (build-fuzz).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${FUZZ_BUILD_DIR:-"$root/build-fuzz"}
seconds=${1:-60}
[ $# -gt 0 ] && shift
jobs=${FUZZ_JOBS:-4}

if ! command -v clang++ >/dev/null 2>&1 ||
   ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz/run.sh: installing clang and its runtime libraries" >&2
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y clang libclang-rt-14-dev
fi

# FUZZ_NO_BUILD=1 runs what is built (for several runs side by side).
if [ -z "${FUZZ_NO_BUILD:-}" ]; then
  CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWINX_FUZZ=ON \
    -DTWINX_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$jobs" --target all >/dev/null
fi

targets=${*:-$(cd "$build/fuzz" && ls fuzz_* | grep -v '\.' || true)}
crashes="$root/tests/data/reliability/crashes"
failed=0
for target in $targets; do
  name=${target#fuzz_}
  seeds="$here/corpus/$name"
  found="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$seeds" "$found" "$artifacts"
  echo "== $target: $seconds s"
  if ! (cd "$build" && "$build/fuzz/$target" "$found" "$seeds" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=256 -max_len=65536 \
        -artifact_prefix="$artifacts/" -print_final_stats=1 2>"$build/$target.log"); then
    failed=1
    tail -n 40 "$build/$target.log" >&2
    mkdir -p "$crashes"
    for f in "$artifacts"/*; do
      [ -f "$f" ] && cp "$f" "$crashes/$name-$(basename "$f")"
    done
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/$target.log" || true
done
exit $failed
