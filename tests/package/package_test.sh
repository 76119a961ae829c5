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

# A whole run of the installed program in a real terminal (tmux), ended by a key.
server="landform-package-$$"
tmux_() { tmux -L "$server" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$server"; rm -rf "$work"' EXIT
tmux_ new-session -d -s t -x 120 -y 40 -e LANG=C.UTF-8 -e TERM=xterm-256color \
  "env -u DISPLAY -u WAYLAND_DISPLAY '$root/usr/bin/landform' --fast; echo \"exit=\$?\"; sleep 30"
for _ in $(seq 1 100); do
  tmux_ capture-pane -p -t t | grep -q "Generating shadows" && break
  sleep 0.1
done
tmux_ capture-pane -p -t t | grep -q "Generating shadows" ||
  { echo "FAIL: the installed program drew no picture in the terminal" >&2; tmux_ capture-pane -p -t t >&2; exit 1; }
sleep 0.5
tmux_ send-keys -t t x
for _ in $(seq 1 100); do
  tmux_ capture-pane -p -t t | grep -q '^exit=' && break
  sleep 0.1
done
screen=$(tmux_ capture-pane -p -t t)
echo "$screen" | grep -q '^exit=0$' || { echo "FAIL: the run did not end with 0" >&2; echo "$screen" >&2; exit 1; }
echo "$screen" | grep -q '^Landform:' || { echo "FAIL: no notice" >&2; echo "$screen" >&2; exit 1; }
echo "installed binary: a whole run in the terminal ended with 0 and the notice"
