// What the compositor says of its outputs, asked on a private headless sway session: an output
// at a fractional scale has its own pixels beside its place in the desktop's units (which Qt
// cannot tell), and a turned one its mode as its panel lies with the turn.
#include "platform/desktop/WaylandOutputs.h"

#include "support/EventWait.h"
#include "support/WaylandSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace tessary {
namespace {

// The session's Wayland display for this process while it lives.
class SessionDisplay {
public:
    explicit SessionDisplay(const test::WaylandSession& session) {
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
            m_kept.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, session.value(QString::fromLatin1(name)).toLocal8Bit());
        }
    }
    ~SessionDisplay() {
        for (const Kept& k : m_kept)
            if (k.set) qputenv(k.name, k.value);
            else qunsetenv(k.name);
    }

private:
    struct Kept {
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Kept> m_kept;
};

std::optional<WaylandOutput> named(const std::vector<WaylandOutput>& outputs, const QString& name) {
    const auto it = std::find_if(outputs.begin(), outputs.end(), [&](const WaylandOutput& o) { return o.name == name; });
    return it == outputs.end() ? std::nullopt : std::optional(*it);
}

TEST(WaylandOutputsTest, EachOutputHasItsPlaceItsPixelsAndItsTurn) {
    test::WaylandSession session(QStringLiteral("1920x1080"));
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    const QString scaled = session.addOutput(QStringLiteral("2880x1620"), QStringLiteral("#30a050"));
    ASSERT_FALSE(scaled.isEmpty());
    session.swaymsg({QStringLiteral("output %1 scale 1.5 position 1920 0").arg(scaled)});
    const QString turned = session.addOutput(QStringLiteral("1920x1080"), QStringLiteral("#a05030"));
    ASSERT_FALSE(turned.isEmpty());
    session.swaymsg({QStringLiteral("output %1 transform 90 position 3840 0").arg(turned)});

    const SessionDisplay display(session);
    std::vector<WaylandOutput> outputs;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            outputs = WaylandOutputs::list();
            const auto t = named(outputs, turned);
            return outputs.size() == 3 && t && t->frame == QRect(3840, 0, 1080, 1920) &&
                   named(outputs, scaled)->frame == QRect(1920, 0, 1920, 1080);
        },
        10000))
        << outputs.size() << " outputs";
    const WaylandOutput plain = *named(outputs, QStringLiteral("HEADLESS-1"));
    EXPECT_EQ(plain.frame, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(plain.pixelsAsSeen(), QSize(1920, 1080));
    const WaylandOutput fractional = *named(outputs, scaled);
    EXPECT_EQ(fractional.pixels, QSize(2880, 1620));
    EXPECT_EQ(fractional.transform, 0);
    const WaylandOutput portrait = *named(outputs, turned);
    EXPECT_EQ(portrait.pixels, QSize(1920, 1080)) << "the mode as the panel lies";
    EXPECT_EQ(portrait.pixelsAsSeen(), QSize(1080, 1920));
    EXPECT_EQ(portrait.transform & 1, 1);
}

// Without a compositor to ask (an X session) nothing is listed, and no socket is guessed.
TEST(WaylandOutputsTest, WithoutAWaylandDisplayNothingIsAsked) {
    const QByteArray kept = qgetenv("WAYLAND_DISPLAY");
    const bool wasSet = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    EXPECT_TRUE(WaylandOutputs::list().empty());
    if (wasSet) qputenv("WAYLAND_DISPLAY", kept);
}

}  // namespace
}  // namespace tessary
