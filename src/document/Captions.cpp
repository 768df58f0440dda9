#include "document/Captions.h"

namespace tessary {

namespace {
constexpr JsonNumber wordFields[] = {
    {"start", 0, maximumStoredSeconds},
    {"end", 0, maximumStoredSeconds},
};
// A word with its punctuation, as a transcript gives it or a person retypes it; a caption page
// draws a few of them, and far longer text is damage that would take the drawing for ever.
constexpr JsonBound wordTextBound{"text", 1000};
// Nine hours of talk; every word is a row of the caption list and a hit of each caption lookup.
constexpr JsonBound wordListBound{"words", 100000};
constexpr JsonBound languageBound{"language", 100};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const CaptionWord&) { return wordFields; }

Json toJson(const CaptionWord& word) {
    return JsonObjectWriter().add("id", word.id).add("text", word.text).add("start", word.start).add("end", word.end).take();
}

void fromJson(const Json& json, CaptionWord& word) {
    JsonObjectReader r(json);
    word.id = r.required<Uuid>("id");
    word.text = r.required<std::string>(wordTextBound);
    word.start = r.required<double>(wordFields[0]);
    word.end = r.required<double>(wordFields[1]);
    if (!(word.end >= word.start)) throwJson(JsonError::Kind::invalidValue, "a word cannot end before it starts", "end");
}

Json toJson(const Captions& captions) {
    return JsonObjectWriter()
        .add("words", captions.words)
        .add("language", captions.language)
        .add("style", captions.style)
        .add("enabled", captions.enabled)
        .take();
}

void fromJson(const Json& json, Captions& captions) {
    JsonObjectReader r(json);
    captions.words = r.required<std::vector<CaptionWord>>(wordListBound);
    captions.language = r.required<std::string>(languageBound);
    captions.style = r.required<CaptionStyle>("style");
    captions.enabled = r.required<bool>("enabled");
}

}  // namespace tessary
