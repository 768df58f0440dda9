#pragma once

#include "layout/DividerSettings.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tessary {

// The divider section's pure rules: the shadow's effective intensity, the sizes of the style
// tiles' miniatures and the thickness text.
namespace DividerRules {

// The stored intensity, or while none is stored the one that follows the size.
double effectiveIntensity(const DividerSettings& settings);
// Height of the seam line in the 48-high miniature: a twelfth of the thickness, 1.5 to 8.
double diagramLineHeight(double thickness);
// Height of the shadow band in the miniature: 6 at size 0 up to 20 at size 1.
double diagramShadowHeight(double shadowSize);
// The thickness rounded to whole pixels (halves away from zero) and " px".
QString thicknessText(double thickness);

}  // namespace DividerRules

// When typed label text is committed. Each keystroke is shown live at once; the text is
// committed 0.8 s after the last keystroke, at once on Return, and at once when the label
// controls go away with typing still uncommitted, so a word typed just before leaving the
// section is never lost to a cancelled timer. Times are milliseconds of a monotonic clock.
class LabelDebounce {
public:
    static constexpr std::int64_t delayMs = 800;

    void typed(std::int64_t now) { m_due = now + delayMs; }
    // Return, a tile or another committing control: the typing is in that commit.
    void committed() { m_due.reset(); }
    bool pending() const { return m_due.has_value(); }
    std::optional<std::int64_t> dueAt() const { return m_due; }
    // The timer fired: true when the typing must be committed now (and it is then no longer
    // pending); false when a later keystroke moved the commit on or nothing waits.
    bool fire(std::int64_t now);
    // The controls go away: true when typing waits and must be committed now.
    bool close();

private:
    std::optional<std::int64_t> m_due;
};

}  // namespace tessary
