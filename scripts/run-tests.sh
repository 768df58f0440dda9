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

source scripts/test-services.sh
start_test_services
# The setup script installed the headless Wayland session: a test that cannot start it fails.
export TESSARY_WAYLAND_REQUIRED=1
trap stop_test_services EXIT

cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600 "$@"
