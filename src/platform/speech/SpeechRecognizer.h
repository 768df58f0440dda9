#pragma once

#include "platform/core/Result.h"
#include "platform/speech/SpeechError.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

// A stretch of recognised text. Engines that know when each word was said give every word its
// own run with a time range; punctuation or words without timing come as runs without one.
struct SpeechRun {
    struct Range {
        double start = 0;  // seconds from the first sample fed to the recognizer
        double end = 0;
    };
    std::string text;  // UTF-8; may start with the white space that separates it from the run before
    std::optional<Range> range;
};

// One phrase the engine has finished with: its runs in spoken order and the stretch of sound it
// covers (seconds from the first sample fed).
struct SpeechResult {
    double start = 0;
    double end = 0;
    std::vector<SpeechRun> runs;
};

// Turns speech into timed text, fed 16 kHz mono samples in order. One recognizer serves one
// stream from start to finish; it is not thread-safe (feed it from one thread). Results come
// through the handler, on the feeding thread, in spoken order, as soon as a phrase is done.
//
//   auto r = SpeechRecognizer::create("en-US");
//   if (!r) show(r.error().message());
//   (*r)->accept(samples, onResult); ... (*r)->finish(onResult);
class SpeechRecognizer {
public:
    static constexpr int sampleRate = 16000;
    // What the stream holds: speech clear of noise, speech in a noise like hiss or barely over a
    // loud one, speech in a steady noise whose low sound outweighs its high (rumble, a room's
    // air), or speech over other voices, for each of which an engine may search differently;
    // unknown: nothing is known of it, and the engine searches as it comes.
    enum class Sound { clear, noisy, veryNoisy, colouredNoise, babble, unknown };
    using ResultHandler = std::function<void(const SpeechResult&)>;

    virtual ~SpeechRecognizer() = default;

    // Feeds the next samples (-1 to 1). May call the handler for phrases that ended in them.
    virtual Status<SpeechError> accept(std::span<const float> samples, const ResultHandler& handler) = 0;
    // The stream has ended: recognises what is still pending and calls the handler for it.
    virtual Status<SpeechError> finish(const ResultHandler& handler) = 0;

    // The locale this computer recognises for `locale` ("en-US" for any English one, written
    // "en", "en_GB", "en-US.UTF-8", ...), or none.
    static std::optional<std::string> supportedLocale(std::string_view locale);
    // The best engine for the locale, set up for the sound: unsupportedLanguage when there is
    // none, modelMissing when its model is not installed. Loading takes a second or two.
    static Result<std::unique_ptr<SpeechRecognizer>, SpeechError> create(std::string_view locale, Sound sound = Sound::clear);
};

}  // namespace tessary
