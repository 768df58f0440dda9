/*
 * Finds the rectangle around a run of a line's characters, and hands out the Tesseract recognizer
 * with its default options as the engine behind the interface.
 */
#include "platform/vision/TextRecognizer.h"

#include "platform/vision/TesseractTextRecognizer.h"

namespace tessary {

std::optional<Rect> RecognizedLine::boundingBox(qsizetype from, qsizetype length) const {
    // The range may end exactly at the last box: with 5 boxes, from 3 and length 2 pass.
    if (from < 0 || length <= 0 || from + length > qsizetype(boxes.size())) return std::nullopt;
    std::optional<Rect> box;
    for (qsizetype i = from; i < from + length; ++i) {
        const Rect& b = boxes[std::size_t(i)];
        if (b.isEmpty()) continue;
        box = box ? box->unionWith(b) : b;
    }
    return box;
}

Result<std::unique_ptr<TextRecognizer>, VisionError> TextRecognizer::create() {
    auto engine = TesseractTextRecognizer::create({});
    if (!engine) return engine.error();
    return std::unique_ptr<TextRecognizer>(std::move(*engine));
}

}  // namespace tessary
