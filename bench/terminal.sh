#!/bin/sh
# The index build and the automatic index-order search of the benchmark
# driven through the real program on a real terminal (tmux, 80x25): prints
# the seconds from the last key of each command to the text that ends it,
# to be read beside the headless figures.
#
#   bench/terminal.sh BUILD DATA WORK     (BUILD holds twinx and keymill/)
set -eu
build=$1 data=$2 work=$3
command -v tmux >/dev/null 2>&1 || { echo "note: tmux missing; terminal figures skipped"; exit 0; }
rm -rf "$work" && mkdir -p "$work"
cp "$data/T.DBF" "$work/T.DBF"
sock="twinx-bench-$$"
t() { tmux -L "$sock" "$@"; }
trap 't kill-server 2>/dev/null || true' EXIT INT TERM
cp "$build/bin/keymill" "$build/bin/twinx" "$build/bin/TWINX.MSG" "$work/" 2>/dev/null || true
# The whole process's CPU time, to be read beside the headless end-to-end
# figure (the wall times below also hold the waits of a shared machine).
timer=""
[ -x /usr/bin/time ] && timer="/usr/bin/time -o '$work/cpu.txt' -f '%U %S'"
t -f /dev/null new-session -d -x 80 -y 25 -e TERM=tmux-256color -e LC_ALL=C.UTF-8 \
  "cd '$work' && unset LINES COLUMNS && exec $timer ./twinx"
now() { date +%s.%N; }
# wait TEXT: until the screen shows TEXT (at most 10 minutes)
wait_for() {
  end=$(( $(date +%s) + 600 ))
  while ! t capture-pane -p 2>/dev/null | grep -qF -- "$1"; do
    [ "$(date +%s)" -lt "$end" ] || { echo "terminal: \"$1\" did not appear" >&2; t capture-pane -p >&2; exit 1; }
    sleep 0.05
  done
}
key() { t send-keys "$@"; }
wait_for "Hit Any Key"; key x
wait_for "File   Search"; key F; wait_for "Use    Info"; key U
wait_for "Enter File Name"; key -l T.DBF; key Enter
wait_for "(File: T.DBF"
key n; wait_for "File to create"; key -l NAMES; key Enter
wait_for "Index on what field"; sleep 0.3; key Down; sleep 0.3; key Enter
wait_for "Soundex"; key n
sleep 0.3
start=$(now); key n
wait_for "Index complete"; index_end=$(now)
key x; wait_for "This index is in"; key o
sleep 0.5; key P; wait_for "1st Search Field"; key T; wait_for "Search Type     : Automatic"
key Escape; sleep 0.5; key R; wait_for "File   Search"
sleep 0.3
search_start=$(now); key S
wait_for "Press Any Key to Continue"; search_end=$(now)
key x; sleep 0.3; key q
for _ in $(seq 100); do [ -s "$work/cpu.txt" ] || [ -z "$timer" ] && break; sleep 0.1; done
cpu=$(cat "$work/cpu.txt" 2>/dev/null | awk '{ printf "%.3f", $1 + $2 }')
echo "$start $index_end $search_start $search_end ${cpu:--}" |
  awk '{ printf "terminal (tmux 80x25): Index NAME (keymill) %.3f s, Search Automatic, index order %.3f s, whole process CPU %s s\n", $2 - $1, $4 - $3, $5 }'
