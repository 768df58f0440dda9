#!/bin/sh
# Export, GIF, transition, edited-frame and rebuild figures in one run pinned to two cores
# (0 and 1); the load is printed before and after, and the whole run takes under ten minutes.
# Run it under the machine's shared measurement lock, so that no other measurement runs on
# those cores at the same time (the script does not take the lock itself: run inside it, it
# would wait for itself):
#   cmake --build build --target bench_export bench_frame_effects bench_render_frames bench_render
#   flock /tmp/pinned-cores.lock taskset -c 0,1 scripts/bench-figures.sh [build folder]
set -eu
build=${1:-build}
for b in render/bench_export layout/bench_frame_effects render/bench_render_frames render/bench_render; do
  [ -x "$build/bench/$b" ] || { echo "missing $build/bench/$b: build the benchmarks first" >&2; exit 1; }
done
exec sh -c '
  b=$1/bench
  pin() { taskset -c 0,1 "$@" 2>&1 | grep -v -e "XDG_RUNTIME_DIR" -e "^app\.tessary\." ; }
  start=$(date +%s)
  echo "load before: $(uptime)"
  echo "== transitions and per-frame effects, 1080 x 1920"
  pin "$b/layout/bench_frame_effects"
  echo "== edited frames: dual on one core (taskset -c 0, Threads 1)"
  taskset -c 0 "$b/render/bench_render_frames" --benchmark_filter="BM_Dual.*threads:1\$" 2>&1 | grep -v "XDG_RUNTIME_DIR"
  echo "== edited frames on two cores: dual and desktop (two frames in flight: Threads 2)"
  pin "$b/render/bench_render_frames"
  echo "== the player through every transition (frames shown, late, dropped per kind)"
  pin "$b/render/bench_render" --benchmark_filter=PlayTransitions
  echo "== edit rebuild"
  pin "$b/render/bench_render" --benchmark_filter=RebuildComposition
  echo "== export (H.264, ProRes against ffmpeg; edited export; GIF against palettegen/paletteuse)"
  pin "$b/render/bench_export"
  echo "load after: $(uptime)"
  echo "took $(( $(date +%s) - start )) s"
' sh "$build"
