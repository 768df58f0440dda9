#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Starts a virtual X display (Xvfb) and a PulseAudio daemon with a null sink for the tests that
# need them, and stops both afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup-deps.sh

# The sources keep the one format of .clang-format from the commit that applied it to the whole
# tree on; that commit is listed in .git-blame-ignore-revs, and until it is, nothing is checked.
# Fails before the build, naming the files to format with scripts/format.sh.
if grep -qE '^[0-9a-f]{40}' .git-blame-ignore-revs 2>/dev/null; then
  bash scripts/format.sh --check
fi

build=${TESSARY_BUILD_DIR:-build}
jobs=${TESSARY_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TESSARY_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"

# TESSARY_TEST_LOAD=N runs the tests beside N busy processes on the processors this run may use
# (pinned as the run is, e.g. under `taskset -c 6,7`), stopped when the run ends: the suite must
# pass on a machine that is doing something else.
load=${TESSARY_TEST_LOAD:-0}
cpus=$(taskset -pc $$ | sed 's/.*: //')
busy=()
stop_load() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
}

# Every time limit of the tests is lengthened by one factor (tests/support/TimeScale.h), set once
# for the run: at least 1, 2 when CI=true, and twice the load per processor of the run (the
# 1-minute load average and the busy processes started here, over the processors it may use).
if [[ -z ${TESSARY_TEST_TIME_SCALE:-} ]]; then
  TESSARY_TEST_TIME_SCALE=$(awk -v load="$(cut -d' ' -f1 /proc/loadavg)" -v busy="$load" -v cores="$(nproc)" \
    -v ci="${CI:-}" 'BEGIN { s = 1; if (ci == "true") s = 2; l = 2 * (load + busy) / cores; if (l > s) s = l;
      if (s > 10) s = 10; printf "%.1f", s }')
fi
export TESSARY_TEST_TIME_SCALE
# CTest's limit for one suite grows with the same factor.
timeout=$(awk -v s="$TESSARY_TEST_TIME_SCALE" 'BEGIN { printf "%d", 600 * s + 0.5 }')
echo "run-tests: time limits scaled by $TESSARY_TEST_TIME_SCALE; $load busy processes on processors $cpus"

source scripts/test-services.sh
start_test_services
# The setup script installed the headless Wayland session: a test that cannot start it fails.
export TESSARY_WAYLAND_REQUIRED=1
trap 'stop_load; stop_test_services' EXIT

for _ in $(seq 1 "$load"); do
  taskset -c "$cpus" sh -c 'while :; do :; done' &
  busy+=($!)
done

# One slot a processor for the tests that work, one more for the recordings, which run one at a
# time and mostly wait on real time, and one for the desktop sessions that record nothing, which
# wait on real time too (cmake/TestList.cmake): neither keeps a processor idle nor crowds the
# others, and a session does not hold the recordings up.
cd "$build"
cat >test-resources.json <<EOF
{"version": {"major": 1, "minor": 0},
 "local": [{"processors": [{"id": "0", "slots": $jobs}], "recordings": [{"id": "0", "slots": 1}],
            "sessions": [{"id": "0", "slots": 1}]}]}
EOF
status=0
ctest --output-on-failure -j "$((jobs + 2))" --resource-spec-file test-resources.json --timeout "$timeout" "$@" ||
  status=$?
[[ $status == 0 ]] || bash "$here/scripts/failure-summary.sh" . || true
exit "$status"
