/*
 * Chooses the recogniser for a locale: the language is cut out and lower-cased, English alone is
 * accepted, and the PocketSphinx engine is then built for the given sound.
 */
#include "platform/speech/SpeechRecognizer.h"

#include "platform/speech/PocketSphinxRecognizer.h"

#include <algorithm>
#include <cctype>

namespace tessary {

std::optional<std::string> SpeechRecognizer::supportedLocale(std::string_view locale) {
    // The language is the part before the first "-", "_", "." or "@" (BCP 47 and POSIX forms).
    const auto end = locale.find_first_of("-_.@");
    // Without a separator end is npos and substr takes everything, so "en" stays whole while
    // "EN_gb" is cut to "EN".
    std::string language(locale.substr(0, end));
    std::transform(language.begin(), language.end(), language.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (language == "en") return std::string("en-US");
    return std::nullopt;
}

Result<std::unique_ptr<SpeechRecognizer>, SpeechError> SpeechRecognizer::create(std::string_view locale, Sound sound) {
    if (!supportedLocale(locale))
        return SpeechError{SpeechError::Code::unsupportedLanguage, QString::fromUtf8(locale.data(), qsizetype(locale.size()))};
    PocketSphinxRecognizer::Options options;
    options.sound = sound;
    auto engine = PocketSphinxRecognizer::create(options);
    // The engine's error goes on unchanged, so a missing model stays distinct from an unsupported
    // language.
    if (!engine) return engine.error();
    return std::unique_ptr<SpeechRecognizer>(std::move(*engine));
}

}  // namespace tessary
