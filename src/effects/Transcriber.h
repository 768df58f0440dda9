#pragma once

#include "document/Captions.h"
#include "effects/TranscriptError.h"
#include "platform/core/Result.h"
#include "platform/speech/SpeechRecognizer.h"

#include <QString>

#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace tessary {

// Turns the sound of a recording into timed words for captions, on this computer.
//
//   Transcriber t;
//   auto words = t.transcribe(moviePath, "en-US", [](const QString& text, std::optional<double> p) { ... }, stop);
//   if (!words) show(words.error().message());
//
// The recording's first sound track is read into a temporary 16 kHz mono file in the private
// temporary folder ("tessary-transcript-<UUID>.wav", 32-bit float WAVE), which exists only while
// the call runs and is deleted on every path out of it. The recogniser then listens to that
// file; each phrase it finishes is split into words (words()).
//
// Threads: transcribe() blocks its caller (run it on a background thread) and calls the status
// handler on that thread. The handler must not block; it hops to the user interface itself.
// Cancellation is looked for between blocks of sound; a cancelled call ends with `cancelled`.
class Transcriber {
public:
    using StatusHandler = std::function<void(const QString& text, std::optional<double> progress)>;
    // Makes the recogniser once the sound has been read and measured, for its kind of sound.
    using RecognizerFactory = std::function<Result<std::unique_ptr<SpeechRecognizer>, SpeechError>(
        std::string_view locale, SpeechRecognizer::Sound sound)>;

    struct Options {
        RecognizerFactory recognizer = SpeechRecognizer::create;
        QString temporaryFolder;  // empty: the private temporary folder
        // Whether noisy sound (loud speech less than noisySpeechDb over the quietest sound) is
        // cleaned (denoiseChain()) before the recogniser hears it. Word times are on the
        // recording's clock either way. The recogniser is made for noisy sound either way.
        bool denoise = true;
    };

    // Cleaning takes words away from clear speech and gives many back in noise: it is done
    // when the loud tenth of the sound stands less than this over its quietest fiftieth (dB).
    // A steady noise holds even the quietest moments at its level, so speech 20 dB over it
    // (in power) stands 25 to 27 dB over them and at 10 dB 15 to 17 dB, while in clear speech
    // the fading ends of words reach 45 dB and more below the loud part. Over the quietest
    // tenth instead, the gaps were 26 dB for one voice in noise and 28 dB for another clear,
    // too close to tell apart.
    static constexpr double noisySpeechDb = 35;
    // Noisy speech standing less than this over its quietest fiftieth (dB) is very noisy: speech
    // 10 dB over a steady noise stands 15 to 17 dB over it, 20 dB over it 25 to 27 dB.
    static constexpr double veryNoisySpeechDb = 21;

    // The FFmpeg filter chain that cleans the sound for the recogniser, for a recording whose
    // noise floor (NoiseFloor) is `noiseFloorDb`.
    static QString denoiseChain(double noiseFloorDb);

    Transcriber();
    explicit Transcriber(Options options);

    // The words in order of their start, never empty. Fails with unsupportedLanguage (a
    // language other than English), needsSpeechModel (the model is not installed), noAudio (no
    // sound track), noSpeech (nothing recognised), cancelled, or the error of the step that
    // failed (reading the movie, writing the temporary file, the recogniser).
    Result<std::vector<CaptionWord>, TranscriptError> transcribe(const QString& moviePath, std::string_view locale,
                                                                 const StatusHandler& status, std::stop_token stop = {}) const;

    // The words of one recognised phrase, each with a new id. Runs are split at white space;
    // a timed run's words share its time range in proportion to their lengths (in user-perceived
    // characters); untimed words wait and are spread over the gap before the next timed run (or
    // up to the phrase's end); an untimed run of punctuation alone, not starting with a space,
    // joins the word before it ("word" + "," gives "word,").
    static std::vector<CaptionWord> words(const SpeechResult& result);

private:
    Options m_options;
};

}  // namespace tessary
