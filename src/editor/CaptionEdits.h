#pragma once

#include "document/EditDocument.h"
#include "platform/core/Uuid.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tessary {

// Document transforms on the captions of an edit: plain functions from one document to the
// next, with no model, undo or saving.
namespace CaptionEdits {

struct WordEdit {
    EditDocument document;
    QString action;  // "Edit Word" or "Delete Word"
};

// Sets the text of the caption word `word`, trimmed; an empty text deletes the word. None when
// the edit has no such word or its text stays the same.
std::optional<WordEdit> setWord(const EditDocument& document, const Uuid& word, const QString& text);

// The edit with a new transcript as its captions: shown, in `language`, keeping the style the
// captions had.
EditDocument withTranscript(const EditDocument& document, std::vector<CaptionWord> words, const std::string& language);

}  // namespace CaptionEdits

}  // namespace tessary
