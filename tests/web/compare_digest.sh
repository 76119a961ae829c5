#!/bin/sh
# The engine's digest of seeds FIRST .. FIRST + COUNT - 1 from the native
# build and from the web build under node: the same lines, or the first seeds
# that differ.
# Usage: compare_digest.sh NATIVE_DIGEST WEB_DIGEST_JS FIRST COUNT
set -eu
native=$("$1" "$3" "$4")
web=$(node --no-experimental-fetch "$2" "$3" "$4")
lines=$(printf '%s\n' "$native" | wc -l)
if [ "$lines" -ne "$4" ]; then
  echo "the native digest gave $lines lines for $4 seeds" >&2
  exit 1
fi
if [ "$native" != "$web" ]; then
  echo "the web build's digest differs from the native one:" >&2
  kept=$(mktemp)
  printf '%s\n' "$native" >"$kept"
  printf '%s\n' "$web" | diff "$kept" - | head -20 >&2 || true
  rm -f "$kept"
  exit 1
fi
echo "$4 seeds from $3: the same digest"
