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

class NoiseFloor;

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
        // Whether sound in a hiss-like noise (noisy or very noisy, soundOf()) is cleaned
        // (denoiseChain()) before the recogniser hears it. Word times are on the recording's
        // clock either way. The recogniser is made for the sound either way.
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

    // A steady noise holds the quiet blocks within a few dB of each other (its quietest fiftieth
    // stands 1 to 4 dB under its tenth), while under other voices and in clear speech the
    // quietest tenth spreads over this much and more (dB) ...
    static constexpr double unsteadyNoiseDb = 8;
    // ... but other voices fill the pauses of the speech, so that its quietest tenth and third
    // lie less than this apart (dB; 5 to 12 with two voices at 15 dB SNR), where those of a voice
    // alone, fading into its pauses, lie 15 dB and more apart.
    static constexpr double babbleSpreadDb = 13.5;
    // Cleaning tuned on hiss helps only in the noises it was measured on: white and pink noise,
    // whose quiet blocks lie within this much of each other (dB; their quietest fiftieth stands
    // 0.5 to 2 dB under their tenth) and whose quietest tenth tilts by at least hissTiltDb.
    // The more voices talk under the speech, the steadier their babble: four at 10 dB SNR still
    // spread over 5 to 9 dB; brown noise, whose low sound drifts, over 3.5 to 4.
    static constexpr double steadyNoiseDb = 3;
    // How much stronger (dB) the high sound (over 2 kHz) of a noise's quietest tenth may be than
    // its low (under 500 Hz) for it to be hiss: white and pink noise together tilt by +1 to +2 dB,
    // pink noise alone by -2.8 to -3. Below it lie the noises cleaning takes voice away in or was
    // never measured on: four voices talking at 10 dB SNR tilt by -4.5 to -7.5, brown noise
    // (rumble) by -11 to -14.
    static constexpr double hissTiltDb = -4;
    // A noise darker than hiss that tilts by at least this (dB) is many voices talking, heard as
    // babble; a darker one is rumble, a coloured noise. Four voices at 10 dB SNR tilt by -4.5 to
    // -8.5 and brown noise by -11 to -14.5, while their quiet blocks spread alike (2.5 to 9 dB
    // and 3 to 4).
    static constexpr double rumbleTiltDb = -10;

    // A block of the sound this much (dB) over its noise floor holds a voice: four times the
    // noise's power, which in hiss at 10 dB SNR the loud part of each word reaches.
    static constexpr double voicedOverFloorDb = 6;
    // A pass that hears fewer words than this per second of voiced sound has lost most of the
    // speech: passes that kept it heard 2.9 to 5.1 words a voiced second of four voices in hiss
    // at 10 dB and 3 to 3.5 of short readings, clear and in hiss, where one that lost the first
    // 17 s of a voice heard 5 words in all.
    static constexpr double fewestWordsPerVoicedSecond = 1.0;

    // How the sound measured by `levels` is taken: clear speech, speech in a hiss-like noise
    // (noisy, veryNoisy), in a coloured noise or over other voices. Cleaning tuned on hiss takes
    // voice away with the rest in the last two, so only a noise that is steady and coloured like
    // hiss is taken for hiss and cleaned; a noise that is neither, or not plainly, is not.
    static SpeechRecognizer::Sound soundOf(NoiseFloor& levels);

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
