#pragma once

#include "platform/speech/SpeechRecognizer.h"
#include "platform/speech/UtteranceSplitter.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ps_decoder_s;

namespace tessary {

// English speech recognition with PocketSphinx and Debian's en-US model (pocketsphinx-en-us:
// acoustic model, the general language model and the CMU dictionary). The stream is cut into
// utterances at its pauses (UtteranceSplitter) and each is decoded whole, so every word's time
// is exact to the 10 ms frame: one result per utterance, one timed run per word, lower case,
// without punctuation.
class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    // An engine argument and its value, as PocketSphinx spells them: {"-beam", "1e-60"}.
    using Setting = std::pair<std::string, std::string>;

    struct Options {
        QString modelFolder;  // holding "en-us/", "en-us.lm.bin", "cmudict-en-us.dict"; empty: the installed one
        // The sound the search is set up for, when `search` is none.
        Sound sound = Sound::clear;
        // The search's settings; none: searchSettings(sound). An empty list leaves the engine's
        // own defaults, which benchmarks compare against.
        std::optional<std::vector<Setting>> search;
    };

    // The search settings this recogniser runs with for a sound, chosen by measured word errors
    // and speed.
    static const std::vector<Setting>& searchSettings(Sound sound);

    // modelMissing when a model file is not there; engineFailed when PocketSphinx refuses them.
    static Result<std::unique_ptr<PocketSphinxRecognizer>, SpeechError> create(const Options& options);
    ~PocketSphinxRecognizer() override;

    Status<SpeechError> accept(std::span<const float> samples, const ResultHandler& handler) override;
    Status<SpeechError> finish(const ResultHandler& handler) override;

private:
    explicit PocketSphinxRecognizer(ps_decoder_s* decoder);
    Status<SpeechError> decode(const UtteranceSplitter::Utterance& utterance, const ResultHandler& handler);

    ps_decoder_s* m_decoder = nullptr;
    UtteranceSplitter m_splitter{sampleRate};
    std::vector<std::int16_t> m_pcm;  // the utterance as the engine takes it, reused
    Status<SpeechError> m_failure;    // the first decoding failure, kept until accept() returns
};

}  // namespace tessary
