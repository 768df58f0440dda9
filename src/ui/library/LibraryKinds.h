#pragma once

#include "studio/RecordingKind.h"

#include <QColor>
#include <QString>

#include <array>

namespace tessary {

// The one table of kind names, symbols and badge colours: the filter pills, the search and the
// kind badge all read it, so a kind is called the same everywhere on the library page.
struct LibraryKinds {
    // Every kind in the order of the filter pills.
    static constexpr std::array<RecordingKind, 7> all{RecordingKind::desktop,        RecordingKind::dual,
                                                      RecordingKind::cameraVertical, RecordingKind::cameraLandscape,
                                                      RecordingKind::exported,       RecordingKind::empty,
                                                      RecordingKind::damaged};
    static QString title(RecordingKind kind);
    static QString symbol(RecordingKind kind);
    static QColor color(RecordingKind kind);
};

}  // namespace tessary
