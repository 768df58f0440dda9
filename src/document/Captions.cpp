#include "document/Captions.h"

namespace tessary {

Json toJson(const CaptionWord& word) {
    return JsonObjectWriter().add("id", word.id).add("text", word.text).add("start", word.start).add("end", word.end).take();
}

void fromJson(const Json& json, CaptionWord& word) {
    JsonObjectReader r(json);
    word.id = r.required<Uuid>("id");
    word.text = r.required<std::string>("text");
    word.start = r.required<double>("start");
    word.end = r.required<double>("end");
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
    captions.words = r.required<std::vector<CaptionWord>>("words");
    captions.language = r.required<std::string>("language");
    captions.style = r.required<CaptionStyle>("style");
    captions.enabled = r.required<bool>("enabled");
}

}  // namespace tessary
