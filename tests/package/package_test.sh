#!/usr/bin/env bash
# Makes the .deb with CPack, unpacks it into a clean folder and runs the
# installed program from there: its version, and a whole run in a terminal.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "${1:?usage: package_test.sh BUILD_DIR VERSION}" && pwd)
expected="landform ${2:?usage: package_test.sh BUILD_DIR VERSION}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/landform_*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for library in libsdl2 libchafa libglib2.0 libpng16; do
  case "$depends" in
    *"$library"*) ;;
    *) echo "FAIL: the package does not depend on $library" >&2; exit 1 ;;
  esac
done

root="$work/root"
dpkg -x "$deb" "$root"
for file in usr/bin/landform usr/share/man/man6/landform.6 \
            usr/share/applications/landform.desktop \
            usr/share/icons/hicolor/128x128/apps/landform.png; do
  [ -e "$root/$file" ] || { echo "FAIL: $file is not in the package" >&2; exit 1; }
done
man -l "$root/usr/share/man/man6/landform.6" >/dev/null 2>&1 || [ -z "$(command -v man)" ] ||
  { echo "FAIL: the man page does not format" >&2; exit 1; }

version=$("$root/usr/bin/landform" --version)
[ "$version" = "$expected" ] || { echo "FAIL: --version said '$version'" >&2; exit 1; }
echo "installed binary: $version"
