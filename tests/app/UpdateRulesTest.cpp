/*
 * Checks what the updater decides before it replaces anything: which feed it asks, which build it
 * takes as running, whether the install can be replaced and what a check reports. The first three
 * tests need no fixture. The UpdateRules tests set up settings, app info and server answers first,
 * then ask an updater built on the fixture's environment. Reports that need the network arrive
 * through the event loop, so those tests wait for them; refusals decided beforehand are read
 * straight after the call.
 */
#include "UpdateFixture.h"

#include "app/AppInfo.h"
#include "app/UpdateManifest.h"
#include "app/UpdaterEnvironment.h"
#include "platform/files/Files.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>

namespace tessary::test {
namespace {

// Builds waiting to be put in place share the application's one cache folder with its
// other caches.
TEST(UpdateStagingFolder, IsInTheApplicationsCacheFolder) {
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    EXPECT_EQ(UpdaterEnvironment::forRunningApplication(settings).stagingFolder,
              files::cacheFolder() + QStringLiteral("/Updates"));
}

// An optional sign and decimal digits that fit in 64 bits, with nothing trimmed or guessed. The
// twenty-digit number is past INT64_MAX and must give no value, not the nearest one that fits.
TEST(BuildNumber, SignAndDigitsOnly) {
    const struct {
        const char* text;
        std::optional<std::int64_t> build;
    } cases[] = {
        {"57", 57},
        {"+5", 5},
        {"-3", -3},
        {"0", 0},
        {"1.2", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x10", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"99999999999999999999", std::nullopt},
    };
    // The case's text goes into the failure message, as one assertion serves the whole table.
    for (const auto& c : cases) EXPECT_EQ(parseBuildNumber(QString::fromLatin1(c.text)), c.build) << c.text;
}

TEST(UpdateManifestDecode, RequiredKeysAndTypes) {
    // The unknown key "extra" must not make decoding fail, and the absent signature leaves an
    // empty field, not an error.
    const QByteArray good = R"({"version": "1.1", "build": 57, "url": "https://example.test/a.zip", "sha256": "ab", "extra": 1})";
    auto manifest = UpdateManifest::decode(good);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->build, 57);
    EXPECT_EQ(manifest->url.host(), "example.test");
    EXPECT_TRUE(manifest->signature.isEmpty());

    // An absent signature is accepted above, but one that is present and unreadable, "@@", is
    // refused. The last three texts are not a JSON object at all.
    for (const char* bad :
         {R"({"version": "1.1", "build": 57, "url": "https://e.test/a.zip"})",                    // no sha256
          R"({"version": "1.1", "build": "57", "url": "https://e.test/a.zip", "sha256": "ab"})",  // build as text
          R"({"version": "1.1", "build": 57.5, "url": "https://e.test/a.zip", "sha256": "ab"})",
          R"({"version": "1.1", "build": 57, "url": "not an address", "sha256": "ab"})",
          R"({"version": 1, "build": 57, "url": "https://e.test/a.zip", "sha256": "ab"})",
          R"({"version": "1.1", "build": 57, "url": "https://e.test/a.zip", "sha256": "ab", "signature": "@@"})",
          R"([1, 2])", "{", ""}) {
        auto decoded = UpdateManifest::decode(bad);
        // ASSERT rather than EXPECT: the lines below read the error, which is there only when
        // decoding failed.
        ASSERT_FALSE(decoded) << bad;
        EXPECT_EQ(decoded.error().code, UpdateError::Code::decoding) << bad;
        EXPECT_FALSE(decoded.error().description().isEmpty());
    }
    // Blank text is no manifest either, so badFeed instead of decoding shows that the size, 71680
    // bytes, is judged before the content is parsed.
    EXPECT_EQ(UpdateManifest::decode(QByteArray(70 * 1024, ' ')).error().code, UpdateError::Code::badFeed);
}

using UpdateRules = UpdateFixture;

TEST_F(UpdateRules, FeedComesFromTheSettingThenTheInstall) {
    // A development build (no install folder) has no feed unless the setting names one.
    UpdaterEnvironment dev = environment();
    dev.installFolder.clear();
    AppUpdater development(dev);
    EXPECT_FALSE(development.feed());
    QString reported;
    // Without a feed there is nothing to wait for: the callback must run inside checkNow, as the
    // next line reads the text without running the event loop.
    development.checkNow([&](const QString& text) { reported = text; });
    EXPECT_EQ(reported, "Updates aren't set up in this build.");

    m_settings->setString("updateFeed", "https://feed.test/manifest.json");
    // This updater was made before the setting was written, so the feed has to be looked up at
    // each call, not kept from construction.
    EXPECT_EQ(development.feed()->host(), "feed.test");

    // A setting that is no address is ignored; then the install's own feed, when not empty.
    m_settings->setString("updateFeed", "no address");
    EXPECT_FALSE(updater().feed());
    writeAppInfo(m_install, kId, "56", "");
    EXPECT_FALSE(updater().feed());
    // The unusable setting is still in place here, so this host shows that it is passed over and
    // does not block the install's feed.
    writeAppInfo(m_install, kId, "56", "https://built.test/f.json");
    EXPECT_EQ(updater().feed()->host(), "built.test");
}

TEST_F(UpdateRules, RunningBuildIsZeroUnlessAPlainInteger) {
    EXPECT_EQ(updater().currentBuild(), 56);
    // "1.2" is no plain integer, so the build becomes 0, not 1.
    writeAppInfo(m_install, kId, "1.2");
    EXPECT_EQ(updater().currentBuild(), 0);
}

TEST_F(UpdateRules, InstallUnderUsrOrWithoutFolderIsNotReplaceable) {
    EXPECT_TRUE(updater().replaceable());
    UpdaterEnvironment system = environment();
    system.installFolder = "/usr/lib/brimvo-studio";
    AppUpdater packaged(system);
    EXPECT_FALSE(packaged.replaceable());
    // With a feed set, the check cannot end at the missing-feed message, so the text below comes
    // from the install's place.
    m_settings->setString("updateFeed", "https://feed.test/m.json");
    QString reported;
    packaged.checkNow([&](const QString& text) { reported = text; });
    EXPECT_EQ(reported, "Install Brimvo Studio in a folder you can write to, to get updates.");
}

TEST_F(UpdateRules, MenuCheckReportsEachOutcome) {
    // Runs one check to its end and returns its text. The callback writes to a local of this
    // lambda, so the wait has to outlast the callback.
    const auto check = [&] {
        QString reported;
        updater().checkNow([&](const QString& text) { reported = text; });
        EXPECT_TRUE(waitUntil([&] { return !reported.isEmpty(); }));
        return reported;
    };
    m_settings->setString("updateFeed", m_server.url("/feed.json").toString().toStdString());

    m_server.set("/feed.json", {404, "gone"});
    EXPECT_EQ(check(), "Couldn't check for updates: The update server didn't answer properly.");

    // Build numbers decide, not version texts: 56 equals the running build, and 40 in the next
    // answer is below it, so neither is offered.
    m_server.set("/feed.json", {200, R"({"version": "1.0", "build": 56, "url": "http://x.test/a.zip", "sha256": "a"})"});
    EXPECT_EQ(check(), "Brimvo Studio is up to date.");
    m_server.set("/feed.json", {200, R"({"version": "0.9", "build": 40, "url": "http://x.test/a.zip", "sha256": "a"})"});
    EXPECT_EQ(check(), "Brimvo Studio is up to date.");

    // The sha256 is missing. Only the start of the message is compared, leaving room for details
    // after it.
    m_server.set("/feed.json", {200, R"({"version": "1.1", "build": 57, "url": "http://x.test/a.zip"})"});
    EXPECT_TRUE(check().startsWith("Couldn't check for updates: The update information is not valid"));

    // Build 57 is newer than 56, but with canInstall refusing, the check only announces it for the
    // next start.
    updater().canInstall = [] { return false; };
    m_server.set("/feed.json", {200, R"({"version": "1.1", "build": 57, "url": "http://x.test/a.zip", "sha256": "a"})"});
    EXPECT_EQ(check(), "Version 1.1 will be installed the next time you open Brimvo Studio.");
    EXPECT_EQ(m_server.hits("/a.zip"), 0);

    // 66560 bytes are too many for a feed: the message blames the server's answer, not the
    // manifest's content.
    m_server.set("/feed.json", {200, QByteArray(65 * 1024, 'x')});
    EXPECT_EQ(check(), "Couldn't check for updates: The update server didn't answer properly.");
}

TEST_F(UpdateRules, BackOffAfterASwapThatDidNotTake) {
    m_settings->setString("updateFeed", m_server.url("/feed.json").toString().toStdString());
    // The feed offers the running build, 56, so a launch that does ask finds nothing to install.
    m_server.set("/feed.json", {200, R"({"version": "1.0", "build": 56, "url": "http://x.test/a.zip", "sha256": "a"})"});
    // Build 60 was tried while 56 still runs, which is how a swap that did not take is recognised.
    m_settings->setInteger("updateTriedBuild", 60);
    (void)m_settings->setDouble("updateTriedAt", m_now - 599);
    updater().updateAtLaunch();
    // A request that must not come cannot be waited for, so the event loop runs for a while to
    // give one the chance to arrive.
    runEventsFor(300);
    EXPECT_EQ(m_server.hits("/feed.json"), 0);

    (void)m_settings->setDouble("updateTriedAt", m_now - 600);
    // The bound itself is tested: an attempt 599 old holds the launch back, one exactly 600 old
    // does not.
    updater().updateAtLaunch();
    EXPECT_TRUE(waitUntil([&] { return m_server.hits("/feed.json") == 1; }));

    // Once the running build has reached the tried one, the back-off never applies.
    m_settings->setInteger("updateTriedBuild", 56);
    (void)m_settings->setDouble("updateTriedAt", m_now);
    // By its age of 0 this attempt would hold the launch back; the tried 56 against the running 56
    // lets it through.
    updater().updateAtLaunch();
    EXPECT_TRUE(waitUntil([&] { return m_server.hits("/feed.json") == 2; }));
}

TEST_F(UpdateRules, StalledServerTimesOut) {
    m_settings->setString("updateFeed", m_server.url("/feed.json").toString().toStdString());
    // The last value makes the server take the request and leave it unanswered.
    m_server.set("/feed.json", {200, {}, true});
    QString reported;
    QElapsedTimer started;
    started.start();
    updater().checkNow([&](const QString& text) { reported = text; });
    EXPECT_TRUE(waitUntil([&] { return !reported.isEmpty(); }, 20000));
    // A report sooner than 7.5 seconds would mean the check failed in some other way than by
    // running out of time.
    EXPECT_GE(started.elapsed(), 7500);
    EXPECT_TRUE(reported.startsWith("Couldn't check for updates: ")) << reported.toStdString();
    // The check must be over as well as reported, or the updater would still count as busy.
    EXPECT_FALSE(updater().working());
}

}  // namespace
}  // namespace tessary::test
