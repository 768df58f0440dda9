#pragma once

#include "platform/vision/TextRecognizer.h"

#include <QStringView>

#include <vector>

namespace tesseract {
class ResultIterator;
}

namespace tessary {

// The other characters Tesseract's LSTM engine weighed for the symbol `symbol` at the result
// iterator `it`, the character at `at` of its line, appended to `out`: each one of a single
// UTF-16 unit, other than `symbol`, with the probability the engine gave it. The engine keeps
// them only while "lstm_choice_mode" is 2 during recognition; otherwise nothing is added.
void addGlyphAlternatives(const tesseract::ResultIterator& it, qsizetype at, QStringView symbol,
                          std::vector<RecognizedLine::Alternative>& out);

}  // namespace tessary
