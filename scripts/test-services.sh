# Sourced by the test scripts: a virtual X display and a PulseAudio daemon with a null sink,
# private to this run (own display number, own runtime folder).
#
# The tests that record a Wayland screen each start a private headless Wayland session of
# their own (scripts/wayland-session.sh: session bus, sway, PipeWire, WirePlumber and the
# desktop portal) and stop it when they end; a test that cannot start it fails when
# TESSARY_WAYLAND_REQUIRED=1 (set by scripts/run-tests.sh, after the setup script installed the
# session's packages) or CI=true, and is skipped with the reason otherwise.

start_test_services() {
  TEST_SERVICES_DIR=$(mktemp -d /tmp/brimvo-test-services.XXXXXX)
  chmod 700 "$TEST_SERVICES_DIR"

  # X display: Xvfb picks a free display number itself and writes it to the file, so that
  # several runs on one machine never share (or kill) one display. -noreset: without it the
  # server resets whenever its last client leaves, and a test connecting just then fails.
  Xvfb -displayfd 3 -noreset -screen 0 2560x1440x24 -nolisten tcp +extension RANDR +extension XFIXES \
    +extension Composite +extension XInputExtension 3>"$TEST_SERVICES_DIR/display" \
    >"$TEST_SERVICES_DIR/xvfb.log" 2>&1 &
  TEST_XVFB_PID=$!
  for _ in $(seq 1 200); do
    [[ -s "$TEST_SERVICES_DIR/display" ]] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$TEST_SERVICES_DIR/display")"

  # PulseAudio: a user-mode daemon on a private socket with a null sink as the default sink.
  export XDG_RUNTIME_DIR="$TEST_SERVICES_DIR/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse-native"
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse-native auth-anonymous=1" \
    --load="module-null-sink sink_name=tessary_null sink_properties=device.description=TestSink" \
    --load="module-always-sink" \
    >"$TEST_SERVICES_DIR/pulse.log" 2>&1 &
  TEST_PULSE_PID=$!
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
  done
  pactl set-default-sink tessary_null >/dev/null 2>&1 || true
  export QT_QPA_PLATFORM=xcb
}

stop_test_services() {
  [[ -n "${TEST_PULSE_PID:-}" ]] && kill "$TEST_PULSE_PID" 2>/dev/null || true
  [[ -n "${TEST_XVFB_PID:-}" ]] && kill "$TEST_XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  [[ -n "${TEST_SERVICES_DIR:-}" ]] && rm -rf "$TEST_SERVICES_DIR"
}
