/*
 * Each function returns a copy of the document with one setting replaced and leaves the given one
 * alone. Cursor, look, divider and aspect are stored as absent when they hold their plain value,
 * so setting one back gives the same document as never having set it. Captions, music and desktop
 * are stored as given.
 */
#include "editor/SettingEdits.h"

#include <cmath>

namespace tessary::SettingEdits {

EditDocument withCaptions(const EditDocument& document, std::optional<Captions> captions) {
    EditDocument next = document;
    next.captions = std::move(captions);
    return next;
}

EditDocument withCursor(const EditDocument& document, const CursorSettings& cursor) {
    EditDocument next = document;
    next.cursor = cursor == CursorSettings{} ? std::nullopt : std::optional(cursor);
    return next;
}

std::optional<EditDocument> withMusic(const EditDocument& document, std::optional<MusicSettings> music) {
    // No music passes, as does volume 0; NaN, infinity and negative volumes are refused.
    if (music && (!std::isfinite(music->volume) || music->volume < 0)) return std::nullopt;
    EditDocument next = document;
    next.music = std::move(music);
    return next;
}

EditDocument withDesktop(const EditDocument& document, const DesktopStyle& desktop) {
    EditDocument next = document;
    next.desktop = desktop;
    return next;
}

EditDocument withLook(const EditDocument& document, const CameraLook& look) {
    EditDocument next = document;
    next.look = look.isNeutral() ? std::nullopt : std::optional(look);
    return next;
}

EditDocument withDivider(const EditDocument& document, const DividerSettings& divider) {
    EditDocument next = document;
    // Style none drops the whole record, including the divider's other fields.
    next.divider = divider.style == DividerStyle::none ? std::nullopt : std::optional(divider);
    return next;
}

EditDocument withAspect(const EditDocument& document, OutputAspect aspect) {
    EditDocument next = document;
    next.aspect = aspect == OutputAspect::automatic ? std::nullopt : std::optional(aspect);
    return next;
}

}  // namespace tessary::SettingEdits
