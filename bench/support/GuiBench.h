#pragma once

// What the benchmarks of windows, pages and the live engine share: a GUI application around
// the run, the GUI thread's event loop for a while, and the CPU time of a thread or the process.

#include <functional>

namespace tessary::bench {

// Runs the registered benchmarks inside a QGuiApplication (fonts, windows, the GUI thread's
// event loop); without a display, on the offscreen platform. `beforeRuns`, when given, runs
// once the application exists and before any benchmark: a first-time figure to take, or
// benchmarks to register per value. Returns main's exit code.
int runWithGui(int argc, char** argv, const std::function<void()>& beforeRuns = {});

// Runs the registered benchmarks inside a QCoreApplication, for those that need Qt's event
// loop and types but no fonts or windows. Returns main's exit code.
int runWithoutGui(int argc, char** argv);

// Runs the GUI thread's events for `ms`, sleeping while none come, as the application's own
// loop does: spinning on processEvents would count the spinning as the GUI thread's work.
void runEventsFor(int ms);

// Runs events until `done` holds or `ms` pass; returns done().
bool runEventsUntil(const std::function<bool()>& done, int ms);

// CPU time the calling thread has used, in milliseconds.
double threadCpuMs();

// CPU time the whole process has used so far (all threads), in seconds.
double processCpuSeconds();

}  // namespace tessary::bench
