/*
 * Works out the next caption state on a copy of the edit, so the caller's document stays as it
 * was.
 */
#include "editor/CaptionEdits.h"

#include <algorithm>

namespace tessary::CaptionEdits {

std::optional<WordEdit> setWord(const EditDocument& document, const Uuid& word, const QString& text) {
    if (!document.captions) return std::nullopt;
    WordEdit edit{document, {}};
    auto& words = edit.document.captions->words;
    auto it = std::find_if(words.begin(), words.end(), [&](const CaptionWord& w) { return w.id == word; });
    if (it == words.end()) return std::nullopt;
    const std::string trimmed = text.trimmed().toStdString();
    // Text made only of spaces trims to nothing, so entering "  " deletes the word just as an
    // empty text does.
    if (trimmed.empty()) {
        words.erase(it);
        edit.action = QStringLiteral("Delete Word");
        return edit;
    }
    if (it->text == trimmed) return std::nullopt;
    it->text = trimmed;
    edit.action = QStringLiteral("Edit Word");
    return edit;
}

EditDocument withTranscript(const EditDocument& document, std::vector<CaptionWord> words, const std::string& language) {
    Captions captions;
    captions.words = std::move(words);
    captions.language = language;
    // Only the style carries over: the old words are replaced, and captions that were switched off
    // come back on.
    if (document.captions) captions.style = document.captions->style;
    captions.enabled = true;
    EditDocument next = document;
    next.captions = std::move(captions);
    return next;
}

}  // namespace tessary::CaptionEdits
