#!/usr/bin/env bash
# Starts Brimvo Studio from this folder: installs the Debian packages that are missing, builds
# the application when it is missing or older than the sources, then runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh

BUILD_DIR=${BUILD_DIR:-build}
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# Ninja builds only what changed; an up-to-date build costs a second.
cmake --build "$BUILD_DIR" --target brimvo-studio -j "$(nproc)"

exec "$BUILD_DIR/src/app/brimvo-studio"
