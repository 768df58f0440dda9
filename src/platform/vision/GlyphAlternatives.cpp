#include "platform/vision/GlyphAlternatives.h"

#include <tesseract/resultiterator.h>

#include <cmath>

namespace tessary {

namespace {
// Choices less likely than this are the engine's noise, not a doubt it had.
constexpr float leastProbability = 0.01f;
// The engine gives each choice a confidence of 100 less 5 times its rating, the sum of the
// negative log probabilities along its path ("lstm_rating_coefficient", 5 by default).
constexpr double ratingCoefficient = 5;
}  // namespace

void addGlyphAlternatives(const tesseract::ResultIterator& it, qsizetype at, QStringView symbol,
                          std::vector<RecognizedLine::Alternative>& out) {
    // The choices' ratings as likelihoods, shared out among the choices the engine kept: the
    // first is the character it chose, the others the best paths once that was left out.
    struct Choice {
        QString text;
        double likelihood;
    };
    std::vector<Choice> choices;
    double total = 0;
    tesseract::ChoiceIterator choice(it);
    do {
        const char* text = choice.GetUTF8Text();
        if (!text) continue;
        const double likelihood = std::exp((choice.Confidence() - 100) / ratingCoefficient);
        choices.push_back({QString::fromUtf8(text), likelihood});
        total += likelihood;
    } while (choice.Next());
    // The engine clips a confidence at 0: when its own choice is clipped, the ratings say
    // nothing of how the choices stand to each other, and a clipped alternative's likelihood
    // is not known (a crisp line read with the digits alone gives such choices, all alike).
    const double floor = std::exp(-100 / ratingCoefficient);
    if (choices.empty() || choices.front().likelihood <= floor) {
        for (Choice& c : choices) c.text.fill(QChar(u' '));
        return;
    }
    for (Choice& c : choices) {
        const auto probability = float(c.likelihood / total);
        if (c.text.size() == 1 && c.text != symbol && probability >= leastProbability && c.likelihood > floor)
            out.push_back({at, c.text[0], probability});
        c.text.fill(QChar(u' '));
    }
}

}  // namespace tessary
