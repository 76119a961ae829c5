#!/usr/bin/env bash
# Builds the engine's digest with each set of flags a packager might give
# that would change the picture (fast-math, -Ofast, forced contraction, in
# CXXFLAGS as a packager gives them) and checks that the build either stops
# when configured, saying so, or gives the same digests with no
# crtfastmath.o (which flushes subnormal floats to zero) linked in.
#
# Usage: picture_flags_test.sh SOURCE WORK COMPILER DIGEST   (DIGEST: seeds 0 to 299)
set -uo pipefail
source=$1 work=$2 compiler=$3 digest=$4
jobs=${LANDFORM_TOOLCHAIN_JOBS:-2}
failures=0
mkdir -p "$work"

# NAME BUILD-TYPE FLAGS...
check() {
  local name=$1 type=$2
  shift 2
  local dir=$work/$name log=$work/$name.log
  rm -rf "$dir"
  if ! CXXFLAGS="$*" cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
         -DCMAKE_CXX_COMPILER="$compiler" -DLANDFORM_SCREENS=OFF -DLANDFORM_TESTS=OFF \
         >"$log" 2>&1; then
    if grep -q "would change the picture" "$log"; then
      echo "$name: stopped when configured, as it should"
      return 0
    fi
    echo "$name: FAILED: configuring failed for another reason (see $log)"
    return 1
  fi
  if ! cmake --build "$dir" -j "$jobs" --target landform_engine_digest >>"$log" 2>&1; then
    echo "$name: FAILED: the build failed (see $log)"
    return 1
  fi
  local program=$dir/tests/digest/landform_engine_digest
  if nm "$program" 2>/dev/null | grep -q set_fast_math; then
    echo "$name: FAILED: crtfastmath.o is linked in"
    return 1
  fi
  if ! "$program" 0 300 --expect "$digest"; then
    echo "$name: FAILED: other digests"
    return 1
  fi
  echo "$name: built, the same digests, no crtfastmath.o"
}

check fast-math Release -ffast-math || failures=$((failures + 1))
check ofast None -Ofast || failures=$((failures + 1))
check contraction Release -ffp-contract=fast -march=native || failures=$((failures + 1))
exit $((failures > 0))
