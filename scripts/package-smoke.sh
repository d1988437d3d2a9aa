#!/usr/bin/env bash
# Checks the installed package as an administrator and an operator meet it:
# - lintian on the .deb reports no error and no warning;
# - every program is on the PATH, finds its libraries and files in /usr/lib/korvel, has a manual
#   page that man shows, and answers --help and --version without a display;
# - the desktop entries, the icons and the AppStream metadata are valid, Qt's Japanese texts
#   come with a dependency, and the manual is in /usr/share/doc/korvel with its pictures;
# - the tools reach the installed controller-sim; an operator's files go to the operator's
#   configuration folder and nothing is written into /usr/lib/korvel, not even by root;
# - the administrator's defaults in /etc/korvel are read while an operator has none, kept across
#   an upgrade (the same package installed again), kept by a removal and gone after a purge.
# The package is installed again at the end, and /etc/korvel given back as it was found.
#
#   package-smoke.sh [PACKAGE.deb]    (default: build-pkg/korvel_*.deb of this repository)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deb="${1:-}"
if [ -z "$deb" ]; then
    debs=("$root"/build-pkg/korvel_*.deb)
    deb="${debs[0]}"
fi
[ -f "$deb" ] || { echo "package check: no package $deb (scripts/package.sh builds it)" >&2; exit 1; }
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
app=/usr/lib/korvel
etc=/etc/korvel
programs=(korvel baxwin korvel-cli baxwin-cli controller-sim)
SUDO=()
[ "$(id -u)" -eq 0 ] || SUDO=(sudo)

work="$(mktemp -d "${TMPDIR:-/tmp}/korvel-smoke.XXXXXX")"
sim_pid=""
# The administrator's files as found, given back at the end.
mkdir "$work/etc-before"
[ -d "$etc" ] && cp -a "$etc/." "$work/etc-before/"
cleanup() {
    local status=$?
    if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    if ! dpkg-query -W -f='${Status}' korvel 2>/dev/null | grep -q 'install ok installed'; then
        "${SUDO[@]}" dpkg -i "$deb" >/dev/null </dev/null || true
    fi
    if [ -d "$etc" ]; then
        "${SUDO[@]}" cp -a "$work/etc-before/." "$etc/" || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

fail() {
    echo "package check: $*" >&2
    exit 1
}

# Runs a command and expects exit status $1; the output is shown only on a failure.
expect() {
    local want=$1
    shift
    local rc=0
    timeout 30 "$@" >"$work/last.out" 2>&1 || rc=$?
    if [ "$rc" -ne "$want" ]; then
        cat "$work/last.out" >&2
        fail "'$*' exited $rc, expected $want"
    fi
}

# Writes one administrator's file.
admin_file() {
    printf '%b' "$2" | "${SUDO[@]}" tee "$etc/$1" >/dev/null
}

version="$(dpkg-deb -f "$deb" Version)"
dpkg-query -W -f='${Version}' korvel | grep -qx "$version" ||
    fail "the installed korvel is not version $version of $deb"

# --- Debian's own check ---------------------------------------------------------------------
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>"$work/lintian.err"; then
    cat "$work/lintian.out" "$work/lintian.err" >&2
    fail "lintian reports errors or warnings"
fi

# --- programs, files, manual pages, --help and --version ------------------------------------
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
for p in "${programs[@]}"; do
    [ "$(readlink -f "$(command -v "$p")")" = "$app/$p" ] || fail "$p on the PATH is not $app/$p"
    if ldd "$app/$p" | grep -q 'not found'; then
        ldd "$app/$p" >&2
        fail "$p misses a library"
    fi
    [ "$(man -w "$p")" = "/usr/share/man/man1/$p.1.gz" ] || fail "no manual page for $p"
    MANWIDTH=80 MANPAGER=cat man "$p" >"$work/man.out" 2>"$work/man.err" </dev/null
    [ -s "$work/man.err" ] && { cat "$work/man.err" >&2; fail "man $p warns"; }
    grep -q -- '--version' "$work/man.out" || fail "the manual page of $p does not show its options"
    expect 0 "${no_display[@]}" "$p" --version
    [ "$(cat "$work/last.out")" = "$p $version" ] || fail "$p --version: $(cat "$work/last.out")"
    expect 0 "${no_display[@]}" "$p" --help
    grep -q '^Usage: ' "$work/last.out" || fail "$p --help shows no usage"
done
for f in LANG0.DAT LANG1.DAT par0.ini par1.ini; do
    [ -f "$app/$f" ] || fail "$app/$f is missing"
done
doc=/usr/share/doc/korvel
for f in copyright changelog.gz README.md manual.html; do
    [ -f "$doc/$f" ] || fail "$doc/$f is missing"
done
grep -o 'src="images/[^"]*"' "$doc/manual.html" | sed 's/^src="//; s/"$//' >"$work/pictures"
[ -s "$work/pictures" ] || fail "the manual shows no picture"
while read -r picture; do
    [ -f "$doc/$picture" ] || fail "the manual's $picture is missing"
done <"$work/pictures"
# The toolkit's Japanese texts come with a dependency of the package.
dpkg-query -W -f='${Depends}' korvel | grep -q 'qt6-translations-l10n' ||
    fail "the package does not depend on qt6-translations-l10n"
[ -f /usr/share/qt6/translations/qtbase_ja.qm ] || fail "qtbase_ja.qm is missing"
desktop-file-validate /usr/share/applications/korvel.desktop /usr/share/applications/baxwin.desktop
for p in korvel baxwin; do
    for icon in scalable/apps/$p.svg {32x32,48x48,256x256}/apps/$p.png; do
        [ -f "/usr/share/icons/hicolor/$icon" ] || fail "icon $icon is missing"
    done
done

# --- AppStream ------------------------------------------------------------------------------
mapfile -t metainfo < <(dpkg -L korvel | grep '^/usr/share/metainfo/.*\.metainfo\.xml$')
[ ${#metainfo[@]} -eq 2 ] || fail "expected two AppStream files, found: ${metainfo[*]}"
# Offline: the addresses are not fetched (the project's domain is a stand-in until it has one).
appstreamcli validate --strict --pedantic --no-net "${metainfo[@]}" >"$work/appstream.out" 2>&1 ||
    { cat "$work/appstream.out" >&2; fail "appstreamcli validate fails"; }
for p in korvel baxwin; do
    file="$(grep -l "<launchable type=\"desktop-id\">$p.desktop</launchable>" "${metainfo[@]}")" ||
        fail "no AppStream file launches $p.desktop"
    grep -q '<screenshot type="default">' "$file" || fail "$file has no screenshot"
    grep -q "<release version=\"$version\"" "$file" || fail "$file does not name $version"
done

# --- the operator ---------------------------------------------------------------------------
# Root would write anywhere, so root checks as nobody; root's own runs get a scratch home.
home="$work/home"
mkdir -p "$home/.config" "$home/run" "$work/roothome"
chmod 700 "$home/run"
as_operator=(env -u KORVEL_PORTS_CFG -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=C.UTF-8
             HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run")
as_root=(env -u KORVEL_PORTS_CFG HOME="$work/roothome" XDG_CONFIG_HOME="$work/roothome/.config")
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    as_operator=(runuser -u nobody -- "${as_operator[@]}")
fi

controller-sim --axes 2 --link "$work/controller" --state "$work/sim-state.json" \
    >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 1 50); do
    [ -s "$work/sim.out" ] && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.err" >&2; fail "controller-sim did not start"; }
    sleep 0.1
done
device="$(head -n 1 "$work/sim.out")"
[ -n "$device" ] || fail "controller-sim gave no device"
if [ "$(id -u)" -eq 0 ]; then
    chmod o+rw "$(readlink -f "$device")"
fi

expect 0 korvel-cli check-connection --port "$device" --lang 1
printf 'AXIS=2\r\nBGO:250,BGO:-3\r\nAGO:1,U00:\r\nR:5,H:\r\n' >"$work/program.txt"
expect 0 korvel-cli download --port "$device" --channel 4 --lang 1 "$work/program.txt"
expect 0 korvel-cli upload --port "$device" --channel 4 --type 2 --lang 1 \
    --output "$work/back.txt"
korvel-cli steps --type 2 "$work/program.txt" >"$work/sent.txt"
korvel-cli steps --type 2 "$work/back.txt" >"$work/back-steps.txt"
cmp -s "$work/sent.txt" "$work/back-steps.txt" || fail "the uploaded program differs"
expect 0 baxwin-cli read --port "$device" --output "$work/params.txt" --lang 1
[ "$(wc -l <"$work/params.txt")" -eq 99 ] || fail "baxwin-cli read did not write 99 lines"
expect 0 baxwin-cli diff "$work/params.txt" --port "$device" --lang 1
sed 's/^8,[^,]*,/8,12345,/' "$work/params.txt" >"$work/changed.txt"
expect 3 baxwin-cli diff "$work/changed.txt" --port "$device" --lang 1
grep -qx '8,1,12345,[0-9]*' "$work/last.out" || fail "baxwin-cli diff did not name 8,1"

# The administrator's defaults: COM1 is the simulator for everyone, the 2-axis controller the
# type Korvel offers. An operator without files of their own reads them.
before="$(ls -A "$app")"
dpkg-query -W -f='${Conffiles}\n' korvel >"$work/conffiles"
for f in com.cfg ports.cfg typ.cfg; do
    grep -q " $etc/$f " "$work/conffiles" || fail "$etc/$f is not a configuration file of the package"
done
admin_file com.cfg '12121\r\n'
admin_file ports.cfg "COM1=$work/controller\n"
admin_file typ.cfg '2\r\n'
[ "$(id -u)" -ne 0 ] || chown -R nobody "$home"
expect 0 "${as_operator[@]}" korvel-cli check-connection --lang 1
expect 0 "${as_operator[@]}" baxwin-cli read --output "$home/params.txt" --lang 1
# Without --type the upload takes the controller type of typ.cfg.
expect 0 "${as_operator[@]}" korvel-cli upload --channel 4 --lang 1 --output "$home/up.txt"
head -n 1 "$home/up.txt" | grep -q '^AXIS=2' || fail "the upload did not take $etc/typ.cfg's type"
# The operator's own com.cfg wins over the administrator's.
mkdir -p "$home/.config/korvel"
printf '02121\r\n' >"$home/.config/korvel/com.cfg"
[ "$(id -u)" -ne 0 ] || chown -R nobody "$home"
expect 2 "${as_operator[@]}" korvel-cli check-connection --lang 1
grep -q 'no port configured in com.cfg' "$work/last.out" || fail "the operator's com.cfg was not read"
rm "$home/.config/korvel/com.cfg"
# Without --lang the tools follow the locale.
# (message 20, a file of another axis count: in Japanese it speaks of 軸数)
expect 20 "${as_operator[@]}" LANG=ja_JP.UTF-8 korvel-cli check --type 3 "$work/program.txt"
grep -q '軸数' "$work/last.out" || fail "korvel-cli did not follow a Japanese locale"

# Both programs keep running without a display until stopped (124: ended by timeout), so their
# libraries and the platform plugin load; as the operator and as root, and neither writes into
# the application directory.
for who in operator root; do
    pids=()
    for p in korvel baxwin; do
        if [ "$who" = operator ]; then
            "${as_operator[@]}" QT_QPA_PLATFORM=offscreen timeout 3 "$p" 1 >"$work/$p.out" 2>&1 &
        else
            "${as_root[@]}" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen timeout 3 \
                "$p" 1 >"$work/$p.out" 2>&1 &
        fi
        pids+=($!)
    done
    i=0
    for p in korvel baxwin; do
        rc=0
        wait "${pids[$i]}" || rc=$?
        i=$((i + 1))
        if [ "$rc" -ne 124 ]; then
            cat "$work/$p.out" >&2
            fail "$p ended with $rc at start ($who)"
        fi
    done
done
expect 0 "${as_root[@]}" korvel-cli check-connection --lang 1
[ "$(ls -A "$app")" = "$before" ] || fail "a run wrote into $app"

# --- upgrade, removal, purge ----------------------------------------------------------------
"${SUDO[@]}" dpkg -i "$deb" >"$work/dpkg.out" 2>&1 </dev/null ||
    { cat "$work/dpkg.out" >&2; fail "installing the package again failed"; }
[ "$(cat "$etc/typ.cfg")" = "$(printf '2\r')" ] || fail "the upgrade did not keep $etc/typ.cfg"
[ "$(cat "$etc/com.cfg")" = "$(printf '12121\r')" ] || fail "the upgrade did not keep $etc/com.cfg"
grep -q "^COM1=$work/controller\$" "$etc/ports.cfg" || fail "the upgrade did not keep $etc/ports.cfg"
expect 0 "${as_operator[@]}" korvel-cli check-connection --lang 1
"${SUDO[@]}" dpkg -r korvel >"$work/dpkg.out" 2>&1 </dev/null ||
    { cat "$work/dpkg.out" >&2; fail "removing the package failed"; }
[ ! -e "$app" ] || fail "$app is left after the removal"
[ -f "$etc/com.cfg" ] || fail "the removal did not keep the changed $etc/com.cfg"
"${SUDO[@]}" dpkg --purge korvel >"$work/dpkg.out" 2>&1 </dev/null ||
    { cat "$work/dpkg.out" >&2; fail "purging the package failed"; }
[ ! -e "$etc" ] || fail "$etc is left after the purge: $(ls -A "$etc")"
"${SUDO[@]}" dpkg -i "$deb" >"$work/dpkg.out" 2>&1 </dev/null ||
    { cat "$work/dpkg.out" >&2; fail "installing the package after the purge failed"; }
[ "$(cat "$etc/com.cfg")" = "$(printf '02121\r')" ] || fail "a new install has another $etc/com.cfg"
echo "package check passed"
