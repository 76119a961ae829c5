#!/usr/bin/env bash
# The engine beside the code it started from. Builds the engine benchmark and
# the run digest of a baseline commit (7763e09 unless told otherwise) in a
# folder of their own under build/, and those of this tree in build/release;
# checks that both make the same runs, moment by moment, for a few thousand
# clock seeds; then times both benchmarks in pairs, in one run, and prints the
# medians, their ratio and the floor (the random draws of one landscape alone).
# Both are built with the release preset for the baseline x86-64 target.
#
# Usage: bench/compare_engine.sh [--baseline COMMIT] [--seeds N] [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/.."

baseline=7763e09
seeds=3000
rounds=30
while [ $# -gt 0 ]; do
  case $1 in
    --baseline) baseline=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "usage: bench/compare_engine.sh [--baseline COMMIT] [--seeds N] [--rounds N]" >&2; exit 2 ;;
  esac
done
jobs=${JOBS:-6}

commit=$(git rev-parse --verify "$baseline^{commit}")
old=build/baseline-${commit:0:12}/src
if [ ! -f "$old/CMakeLists.txt" ]; then
  rm -rf "$old"
  mkdir -p "$old"
  git archive "$commit" | tar -x -C "$old"
fi
# The digest is this tree's, built against the baseline's engine.
cp bench/engine_digest.cpp "$old/bench/engine_digest.cpp"
if ! grep -q landform_engine_digest "$old/bench/CMakeLists.txt"; then
  cat >>"$old/bench/CMakeLists.txt" <<'CMAKE'
add_executable(landform_engine_digest engine_digest.cpp)
target_link_libraries(landform_engine_digest PRIVATE landform_scripted landform_core landform_pc)
CMAKE
fi

build() {
  (cd "$1" && shift && cmake --preset release "$@" >/dev/null &&
    cmake --build --preset release -j "$jobs" --target landform_bench landform_engine_digest >/dev/null)
}
echo "compare_engine: building ${commit:0:7} and this tree" >&2
build "$old" -DLANDFORM_TESTS=OFF
build .
old_bench=$old/build/release/bench/landform_bench
new_bench=build/release/bench/landform_bench

# Same runs: the digests of every seed, in chunks side by side.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chunk=$(((seeds + jobs - 1) / jobs))
for tree in old new; do
  digest=$old/build/release/bench/landform_engine_digest
  [ $tree = new ] && digest=build/release/bench/landform_engine_digest
  for ((first = 0; first < seeds; first += chunk)); do
    count=$((seeds - first < chunk ? seeds - first : chunk))
    "$digest" "$first" "$count" >"$work/$tree.$first" &
  done
done
wait
cat "$work"/old.* | sort -n >"$work/old"
cat "$work"/new.* | sort -n >"$work/new"
if ! cmp -s "$work/old" "$work/new" || [ "$(wc -l <"$work/new")" -ne "$seeds" ]; then
  echo "compare_engine: the runs differ for these seeds:" >&2
  diff "$work/old" "$work/new" | grep '^>' | head -20 >&2
  exit 1
fi
echo "same runs: $seeds clock seeds, every moment, height, shade, pixel and palette entry"

# Time in pairs, the order swapped every round: each round gives one ratio,
# from two runs close together in time, so that the load of the machine
# changes little between them. Medians of CPU time and of the ratios.
time_of() {
  "$1" --benchmark_filter="^$2\$" --benchmark_min_time=0.05 --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="\"$2\"" '$1 == name { print $4 }'
}
for ((round = 0; round < rounds; round++)); do
  if ((round % 2 == 0)); then
    old_ms=$(time_of "$old_bench" WholeLandscape)
    new_ms=$(time_of "$new_bench" WholeLandscape)
  else
    new_ms=$(time_of "$new_bench" WholeLandscape)
    old_ms=$(time_of "$old_bench" WholeLandscape)
  fi
  echo "$old_ms $new_ms $(time_of "$new_bench" RandomDrawsOfOneLandscape)" >>"$work/times"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
old_ms=$(awk '{ print $1 }' "$work/times" | median)
new_ms=$(awk '{ print $2 }' "$work/times" | median)
floor_ms=$(awk '{ print $3 }' "$work/times" | median)
ratio=$(awk '{ print $1 / $2 }' "$work/times" | median)
awk -v o="$old_ms" -v n="$new_ms" -v f="$floor_ms" -v q="$ratio" -v c="${commit:0:7}" -v r="$rounds" 'BEGIN {
  printf "one landscape, CPU time, medians of %d rounds in pairs:\n", r
  printf "  %-34s %7.3f ms\n", "baseline " c, o
  printf "  %-34s %7.3f ms\n", "this tree", n
  printf "  %-34s %7.2f x (the median of the rounds'"'"' ratios)\n", "ratio", q
  printf "  %-34s %7.3f ms (this tree takes %.1f x that)\n", "floor: the 127,997 draws alone", f, n / f
}'
