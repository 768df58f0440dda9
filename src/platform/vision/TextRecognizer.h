#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/image/Frame.h"
#include "platform/vision/VisionError.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// One line of text read off a picture, with where each of its characters lies.
//
// The text is what is on the screen, secrets included: callers keep a line only while they
// look at it, never log or store it, and keep rectangles instead.
struct RecognizedLine {
    QString text;  // the line's words joined by single spaces
    // One box per UTF-16 unit of `text`, in the picture's unit square (top-left origin); the
    // units of a character share its box, a space between words has an empty box.
    std::vector<Rect> boxes;
    // Another character the engine weighed for the one at `at` of `text`, and how likely it
    // found it (0 to 1; a character's choices add up to about 1). Only a line read again gives
    // them, and only for characters the engine was not sure of.
    struct Alternative {
        qsizetype at = 0;
        QChar character;
        float probability = 0;
    };
    std::vector<Alternative> alternatives;

    // The smallest rectangle around the characters in [from, from + length), skipping spaces;
    // nothing when the range is outside the line or holds no boxed character.
    std::optional<Rect> boundingBox(qsizetype from, qsizetype length) const;
};

// Reads the lines of text on a still picture (a screen, a document). Slow: seconds per large
// picture. Not thread-safe: one recognizer per thread; make several to read stills in parallel.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    // The lines found, in reading order; empty for a picture without text. Never fails: a
    // picture the engine cannot read gives no lines.
    virtual std::vector<RecognizedLine> recognize(const Frame& picture) = 0;

    // The ways of reading one line again when its first reading is in doubt (a number that
    // fails its check digit may hold one misread digit): larger, larger and reduced to black
    // and white, or larger with the digits alone allowed.
    enum class Rereading { enlarged, binarized, digitsOnly };
    // The text inside `region` (in the picture's unit square) read as a single line the given
    // way, enlarged `scale` times (1 to 6), with boxes in the picture's unit square as
    // recognize() gives them and the other characters the engine weighed where it was unsure.
    // Empty when the region holds nothing readable or lies outside the picture.
    virtual std::vector<RecognizedLine> reread(const Frame& picture, const Rect& region, Rereading how, double scale) = 0;

    // The best engine of this computer for English text, or why there is none.
    static Result<std::unique_ptr<TextRecognizer>, VisionError> create();
};

}  // namespace tessary
