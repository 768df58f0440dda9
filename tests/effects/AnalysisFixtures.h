#pragma once

// Fixtures for the analysis tests, made by the tests themselves: movies written with our own
// writer from pictures drawn in memory, a drawn face the face detector takes for one, and
// speech spoken by a text-to-speech program, lines of text drawn on a screen-like still.

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"
#include "support/DrawnFace.h"

#include <QString>

#include <functional>
#include <vector>

namespace tessary::fixtures {

struct MovieSpec {
    int width = 320;
    int height = 240;
    int fps = 10;
    double seconds = 1;
    bool video = true;
    // The picture of frame i; none: mid grey.
    std::function<void(const Frame& frame, int index)> paint;
    // Mono 48 kHz sound for one AAC track; empty: no sound track.
    std::vector<float> sound;
};
// Writes the movie (H.264 in MP4); fails the current test on error.
void writeMovie(const QString& path, const MovieSpec& spec);

// `text` spoken in American English at 48 kHz mono, with `pauseBefore` seconds of silence
// first. Fails the current test when no speech could be made.
std::vector<float> speak(const QString& text, double pauseBefore = 0.5);

// A line of text: `value` between the words before and after it.
struct TypedLine {
    QString before, value, after;
};

// Lines drawn one under another on a still of their own, and the ink of each space-separated
// group of each line's value, as rectangles in the unit square.
struct TypedScreen {
    Frame frame;
    std::vector<std::vector<Rect>> groups;  // per line: its value's groups
};

// `lines` in one type face (`family` at `pixels` pixels) on a 1280 × 720 still, or a taller one
// when the lines need it, light or `dark`.
TypedScreen drawTyped(const char* family, int pixels, bool dark, const std::vector<TypedLine>& lines);

}  // namespace tessary::fixtures
