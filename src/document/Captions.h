#pragma once

#include "document/CaptionStyle.h"
#include "layout/ZoomRegion.h"
#include "platform/core/Uuid.h"
#include "platform/json/Json.h"

#include <string>
#include <vector>

namespace tessary {

// One spoken word of a transcript, with the punctuation that follows it.
struct CaptionWord {
    Uuid id;  // a new random one for every word made
    std::string text;
    double start = 0;  // source seconds
    double end = 0;

    friend bool operator==(const CaptionWord&, const CaptionWord&) = default;
};

// The captions of one recording: its timed words (increasing start), the transcript's locale,
// the style and whether they show.
struct Captions {
    std::vector<CaptionWord> words;
    std::string language;
    CaptionStyle style;
    bool enabled = true;

    friend bool operator==(const Captions&, const Captions&) = default;
};

// JSON, every key required: word {"id", "text", "start", "end"};
// captions {"words", "language", "style", "enabled"}.
Json toJson(const CaptionWord& word);
void fromJson(const Json& json, CaptionWord& word);
Json toJson(const Captions& captions);
void fromJson(const Json& json, Captions& captions);
// The stored numbers of a word with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const CaptionWord&);

}  // namespace tessary
