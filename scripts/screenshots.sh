#!/usr/bin/env bash
# Makes the manual's pictures (doc/images/*.png) from the real windows: Korvel and Baxwin in
# English on their own X server with a window manager, against controller-sim on COM1. Not part
# of the tests (it takes a minute or two); run it when the windows change, look at the pictures
# and commit them.
#
#   ./scripts/screenshots.sh             # builds (scripts/build.sh) and uses build/app
#   ./scripts/screenshots.sh APP_DIR     # the programs of another build, e.g. build-ci/app
#
# The programs run from a copy of the application directory, so their com.cfg, typ.cfg and
# ports.cfg are the script's own; the user's configuration folder is a temporary one too.
# Needs Xvfb, openbox, xdotool and ImageMagick's import (installed when missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/doc/images"

need=()
for tool in Xvfb:xvfb openbox:openbox xdotool:xdotool import:imagemagick xprop:x11-utils; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || need+=("${tool##*:}")
done
if [ ${#need[@]} -gt 0 ]; then
    SUDO=()
    [ "$(id -u)" -eq 0 ] || SUDO=(sudo)
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${need[@]}"
fi

if [ $# -ge 1 ]; then
    built="$(cd "$1" && pwd)"
else
    "$root/scripts/build.sh"
    built="$root/build/app"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/korvel-shots.XXXXXX")"
pids=()
cleanup() {
    local status=$?
    if [ "$status" -ne 0 ]; then
        for log in "$work"/korvel.log "$work"/baxwin.log "$work"/sim.err; do
            [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
        done
    fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null || true
        wait "${pids[$i]}" 2>/dev/null || true
    done
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

app="$work/app"
cp -a "$built" "$app"
rm -f "$app"/{com,typ,ports}.cfg
mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
# The programs of a sanitizer build are slower, and their leak report is of no use here.
export ASAN_OPTIONS="detect_leaks=0"
unset KORVEL_PORTS_CFG QT_QPA_PLATFORM

# The X server, in the size the pictures should have, and the window manager.
Xvfb -displayfd 3 -screen 0 1024x700x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
export QT_QPA_PLATFORM=xcb

# The controller on COM1, with a program in channel 2 to show.
cat >"$work/sim-state.json" <<'EOF'
{"axes": 3, "channels": {"02": {"state": "L", "steps": ["AGO:A1000|AGO:B2000|U00:",
 "D:A10,600000,100|U00:|U00:", "#:first corner", "H:A|H:B|H:C"]}}}
EOF
"$app/controller-sim" --axes 3 --link "$work/controller" --state "$work/sim-state.json" \
    >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
for _ in $(seq 1 50); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
done
[ -s "$work/sim.out" ] || { cat "$work/sim.err" >&2; exit 1; }
printf 'COM1=%s\n' "$work/controller" >"$app/ports.cfg"
printf '12121\r\n' >"$app/com.cfg"
printf '3\r\n' >"$app/typ.cfg"

# An example program to open.
cat >"$work/pick-and-place.txt" <<'EOF'
AXIS=3
#:pick and place,#:pick and place,#:pick and place
D:10:600000:100,D:10:400000:100,D:10:200000:100
H:,H:,H:
AGO:12000,AGO:8000,U00:
U01:1,U00:,U00:
W:5,U00:,U00:
AGO:0,AGO:0,AGO:2500
U03:2:10,U00:,U00:
U99:,U00:,U00:
EOF
sed -i 's/$/\r/' "$work/pick-and-place.txt"

# Waits for a visible window whose title matches and that the window manager has taken on (it
# has a name to give back); prints its id.
window() {
    local id=""
    for _ in $(seq 1 150); do
        for candidate in $(xdotool search --onlyvisible --name "$1" 2>/dev/null || true); do
            if xdotool getwindowname "$candidate" >/dev/null 2>&1; then
                id="$candidate"
            fi
        done
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "screenshots: no window '$1'" >&2; exit 1; }
    sleep 0.3
    echo "$id"
}
# A picture of one colour was taken before anything was drawn.
drawn() {
    [ "$(identify -format '%[fx:standard_deviation > 0.01]' "$1")" = 1 ] ||
        { echo "screenshots: $1 shows nothing" >&2; exit 1; }
    echo "$1"
}
# Saves the window with its frame, once it has been drawn.
shot() {
    sleep 0.8
    import -silent -window "$1" -frame -strip "$out/$2"
    drawn "$out/$2"
}
screen() {
    sleep 0.8
    import -silent -window root -strip "$out/$1"
    drawn "$out/$1"
}
keys() {
    xdotool key --delay 120 "$@"
    sleep 0.5
}

mkdir -p "$out"
cd "$work"
"$app/korvel" 1 >"$work/korvel.log" 2>&1 &
pids+=($!)
start="$(window '^Controller selection')"
xdotool windowactivate --sync "$start"
shot "$start" start.png
keys Return

main="$(window '^Korvel$')"
xdotool windowactivate --sync "$main" windowsize --sync "$main" 1000 660 windowmove "$main" 0 0
keys ctrl+o
w="$(window '^Open')"
xdotool type --delay 20 "$work/pick-and-place.txt"
# The first Return may only take the completer's proposal.
for _ in 1 2 3; do
    xdotool search --onlyvisible --name '^Open' >/dev/null 2>&1 || break
    keys Return
    sleep 0.5
done
sleep 1
xdotool windowactivate --sync "$main"
# Tile: the one program window fills the child area.
keys alt+w t
screen korvel-main.png

# The dialogs of the Communication menu, each closed again with Escape.
keys alt+c s
w="$(window '^Communication settings')"
shot "$w" serial-settings.png
keys Escape
keys alt+c d
w="$(window '^Download')"
shot "$w" download.png
keys Escape
keys alt+c c
w="$(window '^Controller control')"
shot "$w" run-control.png
keys Escape
keys alt+c u
w="$(window '^Upload')"
shot "$w" upload.png
keys Escape
# A whole-controller backup into a new folder, shown with its summary.
keys alt+c b
w="$(window '^New folder for the backup')"
xdotool key ctrl+a
xdotool type --delay 20 "$work/backup-press-7"
keys Return
w="$(window '^Back up controller')"
for _ in $(seq 1 150); do
    [ -s "$work/backup-press-7/backup.json" ] && break
    sleep 0.1
done
sleep 1
shot "$w" backup.png
keys Escape

# Baxwin alone, reading from the controller.
"$app/baxwin" 1 >"$work/baxwin.log" 2>&1 &
pids+=($!)
source_dialog="$(window '^Source of the parameters')"
xdotool windowactivate --sync "$source_dialog"
shot "$source_dialog" baxwin-source.png
keys Return
wait_dialog="$(window '^Read parameters')"
xdotool windowactivate --sync "$wait_dialog"
keys alt+s
# The read of 99 parameters ends with a message box that takes the focus (its title, the
# program's name, is not one a search by name finds).
for _ in $(seq 1 150); do
    [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "Baxwin" ] && break
    sleep 0.1
done
keys Return
for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name '^Read parameters' >/dev/null 2>&1 || break
    sleep 0.1
done
editor="$(window '^Parameter settings')"
xdotool windowactivate --sync "$editor" windowsize --sync "$editor" 900 640 windowmove "$editor" 40 20
shot "$editor" baxwin.png

ls -l "$out"
