#!/usr/bin/env bash
# A private, headless Wayland session with screen sharing, for the tests and benchmarks that
# record a Wayland screen:
#   session D-Bus -> sway (headless output, pixman renderer, no GPU needed) -> PipeWire ->
#   WirePlumber -> xdg-desktop-portal-wlr -> xdg-desktop-portal
#
#   wayland-session.sh start FOLDER [WIDTHxHEIGHT]   prints "export NAME='value'" lines
#   wayland-session.sh stop FOLDER
#
# FOLDER is created (it must not exist or be empty) and holds the runtime folder, the logs
# (FOLDER/log) and the file the portal's output chooser answers from (FOLDER/chooser-answer:
# the output to share, "HEADLESS-1" at start; empty means the user refused). Each call of the
# chooser adds a line to FOLDER/chooser-calls, so a test can tell whether the picker was shown.
# With TESSARY_PORTAL_BACKEND=none the desktop portal runs without any back-end (a desktop whose
# portal has none for it): it answers, but offers no screen casting.
# With TESSARY_XWAYLAND=1 sway runs XWayland from the start, and the X display it serves is
# exported as DISPLAY; otherwise the session has no X server.
# Everything runs in its own process group; stop ends exactly the processes start recorded.
# The packages come from scripts/setup-deps.sh.
set -euo pipefail

command=${1:-}
folder=${2:-}
[[ -n $command && -n $folder ]] || { echo "usage: $0 start|stop FOLDER [WIDTHxHEIGHT]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
pids=$folder/pids

say() { echo "wayland-session: $*" >&2; }

# The waits below poll many times a second while a session starts, and a test run starts dozens
# of sessions: each poll costs no process of its own where the shell can tell by itself (a
# process spawned for every check took more of the processor than the session's own programs).

# A pause of $1 seconds without a sleep process: a read that times out on a pipe nobody writes to.
exec {tick}<> <(:)
pause() { read -rt "$1" -u "$tick" _ || true; }

# Running and not a zombie (the state follows the command's name in parentheses).
running() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [[ -n $stat && ${stat%% *} != Z && ${stat%% *} != X ]]
}

stop_session() {
  [[ -f $pids ]] || return 0
  local lines line name pid
  mapfile -t lines < <(tac "$pids")
  for line in "${lines[@]}"; do
    read -r name pid <<<"$line"
    running "$pid" && { kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true; }
  done
  for _ in $(seq 50); do
    local left=0
    for line in "${lines[@]}"; do
      read -r name pid <<<"$line"
      running "$pid" && left=1
    done
    ((left)) || break
    pause 0.1
  done
  for line in "${lines[@]}"; do
    read -r name pid <<<"$line"
    running "$pid" && { kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true; }
  done
  rm -f "$pids"
  if [[ -f $folder/sway-runtime ]]; then
    rm -rf "$(cat "$folder/sway-runtime")"
    rm -f "$folder/sway-runtime"
  fi
}

if [[ $command == stop ]]; then
  stop_session
  exit 0
fi
[[ $command == start ]] || { echo "usage: $0 start|stop FOLDER [WIDTHxHEIGHT]" >&2; exit 2; }

size=${3:-1280x720}
width=${size%x*}
height=${size#*x}

for program in dbus-daemon sway swaymsg pipewire wireplumber pw-cli cc \
  /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr; do
  command -v "$program" >/dev/null || { say "missing $program (scripts/setup-deps.sh installs it)"; exit 1; }
done
if [[ -e $folder && -n $(ls -A "$folder" 2>/dev/null) ]]; then
  say "$folder is not empty"
  exit 1
fi
mkdir -p "$folder/log"
folder=$(cd "$folder" && pwd)
pids=$folder/pids
logs=$folder/log
: >"$pids"
trap 'status=$?; if ((status != 0)); then stop_session; fi' EXIT
# Traversable by the compositor's user when it runs apart from root (below).
chmod 711 "$folder"

export XDG_RUNTIME_DIR=$folder/runtime
export HOME=$folder/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_STATE_HOME=$HOME/.local/state
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_CURRENT_DESKTOP=sway XDG_SESSION_DESKTOP=sway XDG_SESSION_TYPE=wayland
export WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET SWAYSOCK PIPEWIRE_REMOTE PULSE_SERVER || true

# launch NAME COMMAND...: in a session of its own (its children go with it), logged.
launch() {
  local name=$1
  shift
  setsid "$@" >"$logs/$name.log" 2>&1 </dev/null {tick}<&- &
  last_launched="$name $!"
  echo "$last_launched" >>"$pids"
}

# await SECONDS WHAT COMMAND...: until COMMAND succeeds; fails at once when the last launched
# process died.
await() {
  local seconds=$1 what=$2 last
  shift 2
  local deadline=$((SECONDS + seconds))
  last=$last_launched
  until "$@" >/dev/null 2>&1; do
    if ! running "${last#* }"; then
      say "${last% *} exited while waiting for $what:"
      tail -n 5 "$logs/${last% *}.log" >&2
      exit 1
    fi
    ((SECONDS < deadline)) || { say "no $what after $seconds s (logs in $logs)"; exit 1; }
    pause 0.05
  done
}

# replies TEXT COMMAND...: the command succeeds and its output holds TEXT.
replies() {
  local text=$1 out
  shift
  out=$("$@" 2>/dev/null) && [[ $out == *"$text"* ]]
}

bus_has() {
  replies "boolean true" dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1"
}

# The first entry of folder $1 whose name matches the regular expression $2 whole, printed.
first_entry() {
  local entry
  for entry in "$1"/*; do
    [[ ${entry##*/} =~ ^$2$ ]] && { echo "$entry"; return 0; }
  done
  return 1
}

# sway's outputs, white space removed, hold $1.
outputs_hold() {
  local out
  out=$(swaymsg -t get_outputs -r 2>/dev/null) || return 1
  out=${out//[[:space:]]/}
  [[ $out == *"$1"* ]]
}

# 1. The session bus; what it activates inherits this environment.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
launch dbus dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS"
await 10 "session bus" test -S "$XDG_RUNTIME_DIR/bus"

# 2. The compositor. The test windows float at a known place.
mkdir -p "$XDG_CONFIG_HOME/sway"
sway_config=$XDG_CONFIG_HOME/sway/config
xwayland=disable
[[ ${TESSARY_XWAYLAND:-0} == 1 ]] && xwayland=force
cat >"$sway_config" <<EOF
xwayland $xwayland
output HEADLESS-1 mode ${width}x${height}@60Hz position 0 0 bg #204060 solid_color
default_border none
default_floating_border none
focus_follows_mouse no
for_window [app_id="brimvo-test-window"] floating enable, move position 100 100
EOF
# sway refuses to run as root: as root it runs as "nobody" in a runtime folder of its own
# (outside FOLDER, whose parents that user may not enter), and its sockets are linked into ours.
sway_runtime=$XDG_RUNTIME_DIR
if [[ $(id -u) == 0 ]]; then
  sway_user=${TESSARY_SWAY_USER:-nobody}
  sway_runtime=$(mktemp -d /tmp/brimvo-sway.XXXXXX)
  echo "$sway_runtime" >"$folder/sway-runtime"
  cp "$sway_config" "$sway_runtime/sway.config"
  chown -R "$sway_user": "$sway_runtime"
  chmod 700 "$sway_runtime"
  launch sway env XDG_RUNTIME_DIR="$sway_runtime" HOME="$sway_runtime" XDG_CONFIG_HOME="$sway_runtime" \
    setpriv --reuid="$sway_user" --regid="$(id -g "$sway_user")" --clear-groups sway -c "$sway_runtime/sway.config"
else
  launch sway sway -c "$sway_config"
fi
await 15 "Wayland socket" first_entry "$sway_runtime" 'wayland-[0-9]*'
WAYLAND_DISPLAY=$(first_entry "$sway_runtime" 'wayland-[0-9]*')
WAYLAND_DISPLAY=${WAYLAND_DISPLAY##*/}
await 10 "sway's control socket" first_entry "$sway_runtime" 'sway-ipc\..*\.sock'
SWAYSOCK=$(first_entry "$sway_runtime" 'sway-ipc\..*\.sock')
if [[ $sway_runtime != "$XDG_RUNTIME_DIR" ]]; then
  ln -sf "$sway_runtime/$WAYLAND_DISPLAY" "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
  ln -sf "$SWAYSOCK" "$XDG_RUNTIME_DIR/sway-ipc.sock"
  SWAYSOCK=$XDG_RUNTIME_DIR/sway-ipc.sock
fi
export WAYLAND_DISPLAY SWAYSOCK
# Headless outputs come up at 1280 × 720: set the asked mode and wait until it holds.
await 10 "the headless output" outputs_hold '"HEADLESS-1"'
swaymsg "output HEADLESS-1 mode ${width}x${height}@60Hz" >/dev/null
await 10 "the ${width}x${height} mode" outputs_hold "\"current_mode\":{\"width\":${width},\"height\":${height}"

# XWayland's display is in sway's environment once the X server is ready (sway sets DISPLAY for
# what it runs from then on): a command run by sway writes it down, and an X client checks that
# it answers. The X server lets in only its own user; where sway runs as another, a command run
# by sway lets ours in too.
DISPLAY=
if [[ $xwayland == force ]]; then
  for program in Xwayland xhost xdpyinfo; do
    command -v "$program" >/dev/null || { say "missing $program (scripts/setup-deps.sh installs it)"; exit 1; }
  done
  x_display_file=$sway_runtime/x-display
  display_known() {
    swaymsg "exec sh -c 'test -n \"\$DISPLAY\" && xhost +si:localuser:$(id -un) && echo \"\$DISPLAY\" >$x_display_file.part && mv $x_display_file.part $x_display_file'" \
      >/dev/null 2>&1
    for _ in {1..20}; do
      [[ -s $x_display_file ]] && return 0
      pause 0.05
    done
    return 1
  }
  await 20 "XWayland's display" display_known
  DISPLAY=$(cat "$x_display_file")
  await 20 "XWayland answering on $DISPLAY" env DISPLAY="$DISPLAY" xdpyinfo
fi

# 3. PipeWire, and WirePlumber, without which a stream never leaves "paused".
launch pipewire pipewire
await 10 "PipeWire socket" test -S "$XDG_RUNTIME_DIR/pipewire-0"
launch wireplumber wireplumber
clients_hold_wireplumber() {
  local out
  out=$(pw-cli ls Client 2>/dev/null) || return 1
  [[ ${out,,} == *wireplumber* ]]
}
await 10 "WirePlumber" clients_hold_wireplumber

# 4. The portals. The wlr back-end's chooser answers from a file instead of asking a person.
dbus-update-activation-environment WAYLAND_DISPLAY SWAYSOCK XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
  XDG_RUNTIME_DIR HOME XDG_CONFIG_HOME >/dev/null 2>&1
echo HEADLESS-1 >"$folder/chooser-answer"
: >"$folder/chooser-calls"
cat >"$folder/chooser" <<EOF
#!/bin/sh
echo called >>'$folder/chooser-calls'
cat '$folder/chooser-answer'
EOF
chmod 755 "$folder/chooser"
mkdir -p "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr"
cat >"$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config" <<EOF
[screencast]
chooser_type=simple
chooser_cmd=$folder/chooser
max_fps=${TESSARY_PORTAL_MAX_FPS:-0}
EOF
# Debian 12's xdg-desktop-portal-wlr 0.7 starts a capture only when the compositor offers a
# DMA-BUF format, which wlroots does only with a GPU renderer. A small preload library makes
# the shared-memory format count as one; the buffers stay shared memory (MemFd). It also makes
# the portal answer a consumer's request for a picture, as GNOME's does, and holds each cast's
# first picture back until asked when TESSARY_PORTAL_HOLDS_FIRST_PICTURE=1.
if [[ ${TESSARY_PORTAL_BACKEND:-wlr} == none ]]; then
  mkdir -p "$folder/no-portals"
  launch portal env XDG_DESKTOP_PORTAL_DIR="$folder/no-portals" /usr/libexec/xdg-desktop-portal --verbose
  await 15 "the desktop portal on the bus" bus_has org.freedesktop.portal.Desktop
else
  # Built once for its source and PipeWire's headers, not once a session (a test run starts
  # dozens): kept in a folder only this user may write, named after what it was built from.
  preload_dir=${TMPDIR:-/tmp}/brimvo-wayland-session-$(id -u)
  mkdir -p -m 700 "$preload_dir"
  [[ -O $preload_dir && ! -L $preload_dir ]] || { say "$preload_dir is not this user's own"; exit 1; }
  cflags=$(pkg-config --cflags libpipewire-0.3)
  key=$({ cat "$here/wayland/screencopy-format.c"; echo "$cflags"; pkg-config --modversion libpipewire-0.3; } | sha1sum)
  preload=$preload_dir/screencopy-format-${key:0:16}.so
  if [[ ! -f $preload ]]; then
    cc -O2 -shared -fPIC $cflags -o "$preload.$$" "$here/wayland/screencopy-format.c" -ldl
    mv -f "$preload.$$" "$preload"
  fi
  launch portal-wlr env LD_PRELOAD="$preload" /usr/libexec/xdg-desktop-portal-wlr -l INFO \
    -c "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config"
  await 10 "the wlr portal on the bus" bus_has org.freedesktop.impl.portal.desktop.wlr
  launch portal /usr/libexec/xdg-desktop-portal --verbose
  await 15 "the desktop portal on the bus" bus_has org.freedesktop.portal.Desktop
  await 10 "the ScreenCast portal" replies uint32 dbus-send --session --print-reply \
    --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop org.freedesktop.DBus.Properties.Get \
    string:org.freedesktop.portal.ScreenCast string:version
fi

cat <<EOF
export XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR'
export DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS'
export WAYLAND_DISPLAY='$WAYLAND_DISPLAY'
export SWAYSOCK='$SWAYSOCK'
export XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=sway
EOF
[[ -z $DISPLAY ]] || echo "export DISPLAY='$DISPLAY'"
