#!/usr/bin/env bash
# The engine beside what bounds it, in one run: a straightforward program
# making the same landscapes (bench/straightforward_landscape.h: our extended
# type throughout, and the x87's long double), the random draws of one
# landscape alone (the floor), and the engine built for the web under node.
# Checks first that the straightforward program makes the engine's
# landscapes; then times each in rounds, the order turned every round, and
# prints the medians of the times and of the rounds' ratios, with the load
# of the machine before and after.
#
# Usage: bench/compare_engine.sh [--rounds N] [--no-web]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=21
web=yes
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --no-web) web=no; shift ;;
    *) echo "usage: bench/compare_engine.sh [--rounds N] [--no-web]" >&2; exit 2 ;;
  esac
done
jobs=${JOBS:-6}

echo "compare_engine: building" >&2
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target landform_bench landform_engine_time >/dev/null
bench=build/release/bench/landform_bench
native_time=build/release/bench/landform_engine_time
web_time=build/web/bench/landform_engine_time.js
if [ $web = yes ]; then
  cmake --workflow --preset web >/dev/null
fi
"$bench" --check 20

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

time_of() {
  "$bench" --benchmark_filter="^$1\$" --benchmark_min_time=0.05 --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="\"$1\"" '$1 == name { print $4 }'
}
web_of() { node --no-experimental-fetch "$web_time" 40; }
# One round: every figure once, in this order or its reverse.
figures=(WholeLandscape StraightforwardExtendedReal StraightforwardLongDouble RandomDrawsOfOneLandscape)
for ((round = 0; round < rounds; round++)); do
  order=(0 1 2 3 4 5)
  ((round % 2 == 1)) && order=(5 4 3 2 1 0)
  declare -A got=()
  for i in "${order[@]}"; do
    case $i in
      [0-3]) got[$i]=$(time_of "${figures[$i]}") ;;
      4) got[4]=$("$native_time" 40) ;;
      5) got[5]=$([ $web = yes ] && web_of || echo 0) ;;
    esac
  done
  echo "${got[0]} ${got[1]} ${got[2]} ${got[3]} ${got[4]} ${got[5]}" >>"$work/times"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$1" '{ print $c }' "$work/times" | median; }
ratio() { awk -v a="$1" -v b="$2" '$b > 0 { print $a / $b }' "$work/times" | median; }
engine=$(column 1)
awk -v r="$rounds" -v e="$engine" -v x="$(column 2)" -v l="$(column 3)" -v f="$(column 4)" \
  -v xr="$(ratio 2 1)" -v lr="$(ratio 3 1)" -v fr="$(ratio 1 4)" \
  -v n="$(column 5)" -v w="$(column 6)" -v wr="$(ratio 6 5)" -v web="$web" \
  -v before="$load_before" -v after="$load_after" 'BEGIN {
  printf "one landscape, CPU time, medians of %d rounds (ratios: the median of the rounds'"'"'):\n", r
  printf "  %-44s %8.3f ms\n", "the engine", e
  printf "  %-44s %8.3f ms  the engine is %5.2f x faster\n", "straightforward, our extended type", x, xr
  printf "  %-44s %8.3f ms  the engine is %5.2f x faster\n", "straightforward, x87 long double", l, lr
  printf "  %-44s %8.3f ms  the engine takes %4.2f x that\n", "floor: the 127,997 draws alone", f, fr
  if (web == "yes")
    printf "  %-44s %8.3f ms  %4.2f x native (%.3f ms, wall time)\n", "the engine in WebAssembly, under node", w, wr, n
  printf "load average (1, 5, 15 min): %s before, %s after\n", before, after
}'
