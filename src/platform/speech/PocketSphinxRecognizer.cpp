#include "platform/speech/PocketSphinxRecognizer.h"

#include "platform/log/Log.h"

#include <QFileInfo>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

const QString installedModel = QStringLiteral("/usr/share/pocketsphinx/model/en-us");
constexpr double framesPerSecond = 100;  // the engine's default frame rate

// Filler and marker words of the model (<s>, </s>, <sil>, [NOISE], ++UM++): no speech.
bool isFiller(const char* word) { return !word || !*word || word[0] == '<' || word[0] == '[' || word[0] == '+'; }

// A dictionary word with its alternative pronunciation number, "the(2)", is the word "the".
std::string spelling(const char* word) {
    std::string text(word);
    if (const auto paren = text.find('('); paren != std::string::npos && paren > 0 && text.back() == ')') text.resize(paren);
    return text;
}

}  // namespace

const std::vector<PocketSphinxRecognizer::Setting>& PocketSphinxRecognizer::searchSettings(Sound sound) {
    // Clear speech: the engine's own search (tree pass, flat second pass, best path, its beams)
    // and limits under which no voice of our flite benchmark (bench_transcript_accuracy) lost a
    // word: at most 10 words end a frame, the flat pass looks for a word's successors within
    // 15 frames of the tree pass's lattice instead of 25 and takes the words that end there in
    // 2 frames instead of 4, and at most 10000 models are active a frame (the engine allows
    // 30000). Together they save a twentieth of the decoder's instructions and gave fewer
    // errors on two voices. The search's bigger costs could not be cut: fewer mixture
    // components a frame (-topn 3), narrower beams (-beam, -pbeam 1e-40; -wbeam 1e-25), a
    // 10-frame successor window or a 10-frame phone look-ahead each lost words on a voice, as
    // did a cap on active models of 5000 and the tree pass alone.
    // In noise the uncapped search grows to tens of thousands of models a frame and slows to
    // about real time, so it is capped, with the same word end and flat pass limits as clear
    // speech, which save a sixth of the decoder's instructions there, where the flat pass and the
    // language model's lookups weigh more. The sound is cleaned before the engine hears it.
    // Noisy speech (about 20 dB SNR): the engine's own noise subtraction is off, since on cleaned
    // sound it took away more of the voice than of what noise was left (6 words in 100 more
    // heard on one voice, 1 on another, 1 to 2 fewer on the other two), and the language weighs
    // 5.5 against the sound instead of 6.5, since in noise the words the model finds likely won
    // too often over what was said (8 lost 2 to 8 words in 100 on every voice; 6 and 5 did about
    // as well as 5.5). The search is capped at 2500 models a frame: it heard as many words in
    // all as 3000 and ran about a twentieth faster (2000 lost 16 words more of the 1168 the four
    // voices read, all on one voice; fewer mixture components a frame, -topn 2, lost 20 more).
    // Together 37 % fewer errors than the one-pass search used before and fewer than the
    // engine's own search on every voice.
    // Very noisy speech (about 10 dB SNR), where the uncleaned noise left makes every pass
    // costly and most words are lost whatever the search: the engine subtracts noise and the
    // language weighs as it comes (without them the search took a third longer and heard about
    // as many words), and there is no flat second pass: that ran at 1.5 times the speed and lost
    // 1 word in 100 or fewer on each voice, all still ahead of the engine's own search (without
    // the flat pass and the engine's noise subtraction two voices fell behind it).
    // Speech in a coloured noise (brown) is not cleaned and heard with the engine's own search
    // capped at 7000 active models a frame: that lost no word against the uncapped search and
    // ran a third to twice as fast. Tighter limits lost words on a voice (5000 models 6 in 300;
    // 3000, or the limits for clear speech, 2 to 12 on three voices).
    // Speech over other voices is not cleaned either, and is searched as the engine comes. What
    // the other voices say competes with the speech word for word, and every search narrower
    // than the engine's own lost words against it on some voice over two voices at 15 or 10 dB
    // SNR or four at 10 dB (1 to 14 in 100 of 292): a cap of 7000 models a frame (4 to 7 on one
    // voice), 2000 to 5000, the limits for clear speech, narrower beams, fewer mixture
    // components a frame (-topn 2), a wider phone look-ahead, no flat pass, and the language
    // weighing more against the sound (-lw 7 to 10, which helped the voices heard worst by 2 to
    // 5 words in 100 and cost the one heard best as many). Those that ran three times as fast as
    // real time lost the most, so captions there take about as long as the recording.
    // Sound of which nothing is known is searched as the engine comes: the pass a transcript falls
    // back on when one set up for the measured sound heard nothing.
    // Each utterance is decoded whole, which keeps the engine's cepstral mean per utterance.
    static const std::vector<Setting> clear = {
        {"-maxwpf", "10"}, {"-fwdflatsfwin", "15"}, {"-fwdflatefwid", "2"}, {"-maxhmmpf", "10000"}};
    static const std::vector<Setting> noisy = {{"-maxwpf", "10"},     {"-fwdflatsfwin", "15"}, {"-fwdflatefwid", "2"},
                                               {"-maxhmmpf", "2500"}, {"-remove_noise", "no"}, {"-lw", "5.5"}};
    static const std::vector<Setting> veryNoisy = {{"-maxwpf", "10"}, {"-maxhmmpf", "3000"}, {"-fwdflat", "no"}};
    static const std::vector<Setting> coloured = {{"-maxhmmpf", "7000"}};
    static const std::vector<Setting> engineOwn;
    switch (sound) {
    case Sound::unknown:
    case Sound::babble: return engineOwn;
    case Sound::colouredNoise: return coloured;
    case Sound::noisy: return noisy;
    case Sound::veryNoisy: return veryNoisy;
    case Sound::clear: break;
    }
    return clear;
}

PocketSphinxRecognizer::PocketSphinxRecognizer(ps_decoder_s* decoder) : m_decoder(decoder) {}

PocketSphinxRecognizer::~PocketSphinxRecognizer() {
    if (m_decoder) ps_free(m_decoder);
}

Result<std::unique_ptr<PocketSphinxRecognizer>, SpeechError> PocketSphinxRecognizer::create(const Options& options) {
    const QString folder = options.modelFolder.isEmpty() ? installedModel : options.modelFolder;
    const QString hmm = folder + QStringLiteral("/en-us");
    const QString lm = folder + QStringLiteral("/en-us.lm.bin");
    const QString dict = folder + QStringLiteral("/cmudict-en-us.dict");
    for (const QString& path : {hmm + QStringLiteral("/mdef"), lm, dict}) {
        if (!QFileInfo::exists(path)) {
            qCWarning(logPlatform) << "speech model file missing:" << path;
            return SpeechError{SpeechError::Code::modelMissing, path};
        }
    }
    const QByteArray hmmPath = hmm.toLocal8Bit(), lmPath = lm.toLocal8Bit(), dictPath = dict.toLocal8Bit();
    // The engine logs every step to stderr by default; none of it is for the user. Silence
    // removal stays off: the splitter has already dropped the pauses, and removing frames
    // inside the engine would shift every word time after them.
    err_set_logfp(nullptr);
    std::vector<const char*> arguments = {
        "-hmm", hmmPath.constData(), "-lm",  lmPath.constData(), "-dict", dictPath.constData(), "-remove_silence",
        "no",   "-samprate",         "16000"};
    for (const Setting& setting : options.search ? *options.search : searchSettings(options.sound)) {
        arguments.push_back(setting.first.c_str());
        arguments.push_back(setting.second.c_str());
    }
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), int(arguments.size()), const_cast<char**>(arguments.data()), TRUE);
    if (!config) return SpeechError{SpeechError::Code::engineFailed, QStringLiteral("configuration refused")};
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);  // the decoder holds its own reference
    if (!decoder) {
        qCWarning(logPlatform) << "PocketSphinx refused the model in" << folder;
        return SpeechError{SpeechError::Code::engineFailed, QStringLiteral("ps_init failed for ") + folder};
    }
    return std::unique_ptr<PocketSphinxRecognizer>(new PocketSphinxRecognizer(decoder));
}

Status<SpeechError> PocketSphinxRecognizer::accept(std::span<const float> samples, const ResultHandler& handler) {
    m_splitter.accept(samples, [&](const UtteranceSplitter::Utterance& u) {
        if (m_failure) m_failure = decode(u, handler);
    });
    return std::exchange(m_failure, Status<SpeechError>());
}

Status<SpeechError> PocketSphinxRecognizer::finish(const ResultHandler& handler) {
    m_splitter.finish([&](const UtteranceSplitter::Utterance& u) {
        if (m_failure) m_failure = decode(u, handler);
    });
    return std::exchange(m_failure, Status<SpeechError>());
}

Status<SpeechError> PocketSphinxRecognizer::decode(const UtteranceSplitter::Utterance& utterance,
                                                   const ResultHandler& handler) {
    m_pcm.resize(utterance.samples.size());
    std::transform(utterance.samples.begin(), utterance.samples.end(), m_pcm.begin(),
                   [](float s) { return std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)); });
    if (ps_start_utt(m_decoder) < 0)
        return SpeechError{SpeechError::Code::engineFailed, QStringLiteral("cannot start an utterance")};
    const bool processed = ps_process_raw(m_decoder, m_pcm.data(), m_pcm.size(), FALSE, TRUE) >= 0;
    if (ps_end_utt(m_decoder) < 0 || !processed)
        return SpeechError{SpeechError::Code::engineFailed, QStringLiteral("decoding an utterance failed")};

    const double offset = double(utterance.firstSample) / sampleRate;
    SpeechResult result;
    result.start = offset;
    result.end = offset + double(utterance.samples.size()) / sampleRate;
    for (ps_seg_t* seg = ps_seg_iter(m_decoder); seg; seg = ps_seg_next(seg)) {
        const char* word = ps_seg_word(seg);
        if (isFiller(word)) continue;
        int first = 0, last = 0;
        ps_seg_frames(seg, &first, &last);
        SpeechRun run;
        run.text = (result.runs.empty() ? std::string() : std::string(" ")) + spelling(word);
        run.range = SpeechRun::Range{offset + first / framesPerSecond, offset + (last + 1) / framesPerSecond};
        result.runs.push_back(std::move(run));
    }
    if (!result.runs.empty()) handler(result);
    return {};
}

}  // namespace tessary
