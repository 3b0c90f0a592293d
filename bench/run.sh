#!/bin/sh
# Builds the benchmarks (Release, in build-bench) and runs them for each
# size given (records; default 10000 and 1000000), printing the table of
# figures. Generated tables live under $TWINX_BENCH_TMP (default /tmp) and
# are deleted afterwards. REPEAT (default 3) runs of every figure, medians
# printed; SLOW_REPEAT (default 1) runs of the slow tools (sqlite3, pandas);
# LARGE_REPEAT (default REPEAT) runs of every figure at sizes above
# 5000000 records.
# Then the index build and search once more through the real program on a
# real terminal (tmux), REPEAT times, to be read beside the headless figures.
#
#   bench/run.sh 1000000 5000000
#   ONLY=journal bench/run.sh 5000000   (the record-order search with and
#                                        without its journal, nothing else)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build-bench"

cmake -S "$root" -B "$build" -DTWINX_BENCH=ON -DCMAKE_BUILD_TYPE=Release -DTWINX_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target twinx twinx_bench twinx_gendbf twinx_dupref keymill >/dev/null

# DuckDB comes from the npm registry with its own native binary.
node_dir="$build/node"
if [ ! -d "$node_dir/node_modules/@duckdb/node-api" ] && command -v npm >/dev/null 2>&1; then
  npm install --silent --prefix "$node_dir" @duckdb/node-api >/dev/null 2>&1 ||
    echo "note: @duckdb/node-api could not be installed; DuckDB is skipped"
fi
export TWINX_BENCH_NODE_MODULES="$node_dir/node_modules"
command -v sqlite3 >/dev/null 2>&1 || echo "note: sqlite3 missing (apt-get install sqlite3); skipped"
/usr/bin/python3 -c 'import pandas, dbfread' 2>/dev/null ||
  echo "note: python3-pandas or python3-dbfread missing (apt-get install python3-pandas python3-dbfread); skipped"

scratch="${TWINX_BENCH_TMP:-/tmp}/twinx-bench.$$"
results="$scratch.figures"
trap 'rm -rf "$scratch" "$results"' EXIT INT TERM
mkdir -p "$results"
[ $# -gt 0 ] || set -- 10000 1000000
for records in "$@"; do
  repeat=${REPEAT:-3}
  [ "$records" -le 5000000 ] || repeat=${LARGE_REPEAT:-$repeat}
  rm -rf "$scratch"
  mkdir -p "$scratch/data" "$scratch/work"
  "$build/bench/twinx_gendbf" "$scratch/data" "$records" 1
  "$build/bench/twinx_bench" "$scratch/data" "$scratch/work" \
    --repeat "$repeat" --slow-repeat "${SLOW_REPEAT:-1}" ${ONLY:+--only "$ONLY"} | tee "$results/$records"
  [ -z "${ONLY:-}" ] || continue
  # The same index build and search through the presenter on a terminal.
  for run in $(seq "$repeat"); do
    "$here/terminal.sh" "$build" "$scratch/data" "$scratch/terminal"
    rm -rf "$scratch/terminal"
  done
  rm -rf "$scratch"
done

# Growth between the sizes, beside n log n: the wall time of each twinx
# figure at the larger size over the smaller one.
set -- $(ls "$results" | sort -n)
while [ $# -ge 2 ]; do
  awk -v small="$1" -v large="$2" '
    FNR == 1 { file++ }
    /^twinx / {
      # The name runs into the figures when it is longer than its column:
      # it ends where the records/s, wall, CPU and peak columns begin.
      if (!match($0, / +[0-9]+ +[0-9.]+ +[0-9.]+ +[0-9.]+/)) next
      name = substr($0, 1, RSTART - 1); sub(/ +$/, "", name)
      split(substr($0, RSTART), f, " ")
      if (file == 1) a[name] = f[2]; else { b[name] = f[2]; order[++n] = name }
    }
    END {
      nlogn = (large * log(large)) / (small * log(small))
      printf "\n-- growth from %d to %d records (n log n: %.2f)\n", small, large, nlogn
      for (k = 1; k <= n; ++k) {
        name = order[k]
        if (a[name] > 0)
          printf "%-55s %6.2f  %s\n", name, b[name] / a[name], b[name] / a[name] <= nlogn * 1.1 ? "" : "worse than n log n"
      }
    }' "$results/$1" "$results/$2"
  shift
done
