/*
 * Runs the updater against a local server and checks what ends up on disk: a signed newer build
 * replaces the install, and a refused one leaves it as it was. The flow under test is download,
 * check, unpack to the staging folder, swap into place, then relaunch and quit. Some tests drive
 * the whole flow through checkNow, install or updateAtLaunch, others call fetch, unpackZip or the
 * staging functions directly to see the exact refusal. The updater works asynchronously, so
 * results are read only after waitUntil has seen the callback, the quit or the end of work.
 */
#include "UpdateFixture.h"

#include "app/UpdateArchive.h"
#include "app/UpdateStaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tessary::test {
namespace {

using UpdateInstall = UpdateFixture;

TEST_F(UpdateInstall, SignedNewerBuildReplacesTheInstallAndRelaunches) {
    // The folder in the archive has another name than the install on purpose, so the test can tell
    // that the install's own name is kept.
    const QByteArray archive = zipArchive(appEntries("Brimvo Studio 57", kId, 57));
    serve(archive, manifestFor(archive, "1.57", 57, kId, m_server.url("/update.zip"), &m_key));

    std::vector<AppUpdater::Phase> phases;
    // Connected before the check starts; otherwise the first phase change could be missed. This
    // call also creates the updater, and with it fixes the environment.
    QObject::connect(&updater(), &AppUpdater::phaseChanged, [&] { phases.push_back(updater().phase()); });
    QString reported;
    updater().checkNow([&](const QString& text) { reported = text; });
    // Quitting comes after the swap and the relaunch, so the files can be examined once it has
    // been counted.
    ASSERT_TRUE(waitUntil([&] { return m_quits == 1; }));

    // A check that ends in an install tells the menu's callback nothing; the text is for the other
    // outcomes.
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(updater().incomingVersion(), "1.57");
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), AppUpdater::Phase::downloading);
    EXPECT_EQ(phases.back(), AppUpdater::Phase::installing);
    // The install keeps its own folder name and now holds the new build.
    QFile program(m_install + "/bin/brimvo-studio");
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(program.readAll(), "new program");
    EXPECT_EQ(AppInfo::read(m_install)->build, 57);
    EXPECT_EQ(m_relaunched, QStringList{m_install + "/bin/brimvo-studio"});
    // The attempt is remembered with its build and the time of the fixture's clock.
    EXPECT_EQ(m_settings->integer("updateTriedBuild"), 57);
    EXPECT_EQ(m_settings->doubleValue("updateTriedAt"), m_now);
    // Nothing left behind: no build folder, no swap folder beside the install.
    EXPECT_FALSE(QDir(m_staging + "/57").exists());
    // Hidden entries are listed too, so a leftover swap folder with a leading dot would fail this.
    EXPECT_EQ(QDir(m_root.filePath("apps")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Brimvo Studio"});
    EXPECT_FALSE(updater().working());
}

// Every refusal leaves the install byte for byte as it was and starts nothing.
TEST_F(UpdateInstall, RefusedDownloadsLeaveTheInstallUntouched) {
    // A well-formed application of the fixture's id. The cases add a single fault to it, so the
    // refusal can be put down to that fault.
    const auto app = [](std::int64_t build = 57) { return appEntries("Brimvo Studio", kId, build); };
    const auto with = [&](ArchiveEntry extra) {
        auto entries = app();
        entries.push_back(std::move(extra));
        return entries;
    };
    SigningKey stranger;
    const QString damaged = "The download was damaged.";
    const QString untrusted = "The download isn't a genuine version of Brimvo Studio.";
    struct Case {
        const char* name;
        std::vector<ArchiveEntry> entries;
        std::int64_t build = 57;
        const SigningKey* key = nullptr;  // null: the fixture's key
        bool unsigned_ = false;
        std::function<void(QByteArray& archive, QByteArray& manifest)> tamper;
        QString message;
        QString detail = {};  // what the log says, for the archive refusals
    };
    std::vector<Case> cases;
    // Hash and contents are right here; only the signature is absent.
    cases.push_back({"no signature", app(), 57, nullptr, true, {}, untrusted});
    // The signature is valid in itself but made by a key other than the one the environment gives
    // the updater.
    cases.push_back({"another key", app(), 57, &stranger, false, {}, untrusted});
    // The manifest was made from the intact archive, so one changed bit in the middle is enough
    // for the hashes to differ.
    cases.push_back(
        {"flipped byte", app(), 57, nullptr, false,
         [](QByteArray& archive, QByteArray&) { archive[archive.size() / 2] = char(archive[archive.size() / 2] ^ 1); },
         damaged});
    cases.push_back({"manifest hash differs", app(), 57, nullptr, false,
                     [](QByteArray&, QByteArray& manifest) {
                         // The searched text is 11 characters long, so at is the first hex digit.
                         // Swapping it between a and b always changes the hash and keeps it valid
                         // hex, so the manifest still decodes.
                         const int at = manifest.indexOf("\"sha256\": \"") + 11;
                         manifest[at] = manifest[at] == 'a' ? 'b' : 'a';
                     },
                     damaged});
    // This build and the next are correctly signed. They are refused because the install has build
    // 56 and only a higher number counts as an update: 55 and 56 both fail.
    cases.push_back({"older build", app(55), 55, nullptr, false, {}, untrusted});
    cases.push_back({"equal build", app(56), 56, nullptr, false, {}, untrusted});
    // The manifest is signed for the fixture's id and the hash matches, so only the id stated
    // inside the archive can give this one away.
    cases.push_back({"another application", appEntries("Other", "org.example.Other", 57), 57, nullptr, false, {}, untrusted});
    cases.push_back(
        {"no application",
         {{"Brimvo Studio/", ArchiveEntry::Kind::folder, {}, 0755}, {"Brimvo Studio/readme", ArchiveEntry::Kind::file, "x"}},
         57,
         nullptr,
         false,
         {},
         damaged,
         "no application"});
    // From "Brimvo Studio", the first ".." reaches the unpack folder and the second leaves it, so
    // "evil" would be written beside it.
    cases.push_back({"parent entry",
                     with({"Brimvo Studio/../../evil", ArchiveEntry::Kind::file, "x"}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "leaves the folder"});
    cases.push_back(
        {"absolute path", with({"/tmp/brimvo-evil", ArchiveEntry::Kind::file, "x"}), 57, nullptr, false, {}, damaged, "absolute"});
    // The link itself lies inside; its target climbs three levels from a folder that is only one
    // level deep.
    cases.push_back({"link leaving",
                     with({"Brimvo Studio/out", ArchiveEntry::Kind::symlink, "../../../etc"}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "symbolic link leaves"});
    // Links that stay inside one by one but leave together, in either order.
    const auto withAll = [&](std::vector<ArchiveEntry> extra) {
        auto entries = app();
        for (ArchiveEntry& e : extra) entries.push_back(std::move(e));
        return entries;
    };
    using K = ArchiveEntry::Kind;
    // Read as text, "s/../.." from the application folder ends in the unpack folder. Followed for
    // real, s is the application folder itself, so the two steps up end one level higher, outside
    // the unpack folder.
    cases.push_back({"link chain",
                     withAll({{"Brimvo Studio/s", K::symlink, "."}, {"Brimvo Studio/t", K::symlink, "s/../.."}}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "symbolic link leaves"});
    // When t is read, s is not known yet, so a check made entry by entry would miss it. Targets
    // can be judged only with the whole set of links at hand.
    cases.push_back({"link chain made backwards",
                     withAll({{"Brimvo Studio/t", K::symlink, "s/../.."}, {"Brimvo Studio/s", K::symlink, "."}}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "symbolic link leaves"});
    // Here it is the entry's own path that runs through a link: "up" is the unpack folder, so
    // "up/out" would be created there and not below the application folder. The refusal therefore
    // names the path, not the link's target.
    cases.push_back({"link through a linked folder",
                     withAll({{"Brimvo Studio/up", K::symlink, ".."}, {"Brimvo Studio/up/out", K::symlink, ".."}}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "leaves the folder"});
    // b leads to the unpack folder, so "b/.." is the folder above it, although as text it looks
    // like the application folder.
    cases.push_back({"link to a link that leaves",
                     withAll({{"Brimvo Studio/a", K::symlink, "b/.."}, {"Brimvo Studio/b", K::symlink, ".."}}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "symbolic link leaves"});
    // Links that stay inside the unpack folder but not inside the application folder, which is
    // installed under another name: after the swap they would name the install's parent.
    cases.push_back({"link to the application's parent",
                     with({"Brimvo Studio/up", K::symlink, ".."}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "symbolic link leaves"});
    // From "d", ".." is the application folder, s stays there, and the last ".." reaches its
    // parent. As text, "../s/.." would seem to end inside.
    cases.push_back({"link chain to the application's parent",
                     withAll({{"Brimvo Studio/s", K::symlink, "."},
                              {"Brimvo Studio/d/", K::folder, {}, 0755},
                              {"Brimvo Studio/d/s2", K::symlink, "../s/.."}}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "symbolic link leaves"});
    // p needs q and q needs p, so following them never ends. Resolving has to give up at some
    // point and treat the link as one that leaves.
    cases.push_back({"links in a loop",
                     withAll({{"Brimvo Studio/p", K::symlink, "q/x"}, {"Brimvo Studio/q", K::symlink, "p/x"}}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "symbolic link leaves"});
    cases.push_back({"device file",
                     with({"Brimvo Studio/null", ArchiveEntry::Kind::device, {}}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "special file"});
    // The leading 4 in 04755 is the set-user-ID bit; the rest is an ordinary program mode.
    cases.push_back({"set-id file",
                     with({"Brimvo Studio/bin/su", ArchiveEntry::Kind::file, "x", 04755}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "set-id bit"});
    // 300000 bytes against the cap of 200000 set below. The other cases hold only a few short
    // files and stay well under it.
    cases.push_back({"over the size cap",
                     with({"Brimvo Studio/big", ArchiveEntry::Kind::file, QByteArray(300000, 'z')}),
                     57,
                     nullptr,
                     false,
                     {},
                     damaged,
                     "larger than"});

    // Has to come before the first call of updater(), which copies the cap into its environment.
    m_maxArchiveBytes = 200000;
    // Taken of the parent folder, not just the install, so a stray file or swap folder beside it
    // counts as a change as well.
    const auto before = snapshot(m_root.filePath("apps"));
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray archive = zipArchive(c.entries);
        QByteArray manifest = manifestFor(archive, "1.x", c.build, kId, m_server.url("/update.zip"),
                                          c.unsigned_ ? nullptr : (c.key ? c.key : &m_key));
        // Runs after hash and signature are made and before serving, so the altered bytes are what
        // the updater receives.
        if (c.tamper) c.tamper(archive, manifest);
        serve(archive, manifest);
        // A new updater for each case, so nothing remembered from the previous refusal can
        // influence this one.
        m_updater.reset();
        auto decoded = UpdateManifest::decode(manifest);
        ASSERT_TRUE(decoded);
        std::optional<Result<QString, UpdateError>> outcome;
        // fetch is called directly because its result carries the error with its detail, which the
        // text given to checkNow's callback would not show separately.
        updater().fetch(
            *decoded, [](double) {}, [&](Result<QString, UpdateError> r) { outcome = std::move(r); });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        ASSERT_FALSE(*outcome);
        EXPECT_EQ(outcome->error().description(), c.message);
        EXPECT_TRUE(outcome->error().detail.contains(c.detail)) << outcome->error().detail.toStdString();
        EXPECT_EQ(snapshot(m_root.filePath("apps")), before);
        EXPECT_TRUE(m_relaunched.isEmpty());
        // Whatever was unpacked goes with the refusal, before anything looks at the staging folder.
        EXPECT_TRUE(QDir(m_staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << QDir(m_staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(", ").toStdString();
        // Nor is there a valid staged build at the next look.
        std::optional<std::optional<StagedBuild>> staged;
        // The outer optional tells that the answer has come, the inner one whether a build was
        // found. With a single optional, "nothing staged" would look like "still waiting".
        updater().stagedApp([&](std::optional<StagedBuild> s) { staged = s; });
        ASSERT_TRUE(waitUntil([&] { return staged.has_value(); }));
        EXPECT_FALSE(*staged);
        EXPECT_TRUE(QDir(m_staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
}

// Chains of links that stay inside are what real installs hold: they unpack as they are.
TEST(UpdateArchive, LinkChainsThatStayInsideAreUnpacked) {
    using K = ArchiveEntry::Kind;
    // x goes through "current" to "lib", there to libx.so and on to libx.so.1. "top" goes through
    // "here" back to App itself, which is the highest place a link may reach.
    const QByteArray archive = zipArchive({
        {"App/", K::folder, {}, 0755},
        {"App/lib/", K::folder, {}, 0755},
        {"App/lib/libx.so.1", K::file, "library"},
        {"App/lib/libx.so", K::symlink, "libx.so.1"},
        {"App/current", K::symlink, "lib"},
        {"App/x", K::symlink, "current/libx.so"},
        {"App/here", K::symlink, "."},
        {"App/lib/top", K::symlink, "../here"},
    });
    QTemporaryDir dir;
    QFile file(dir.filePath("a.zip"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archive);
    file.close();
    const QString into = dir.filePath("into");
    ASSERT_TRUE(QDir().mkpath(into));
    auto unpacked = updatearchive::unpackZip(file.fileName(), into, 1 << 20);
    ASSERT_TRUE(unpacked) << unpacked.error().toStdString();
    QFile x(into + "/App/x");
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    // Reading through x proves the whole chain survived, since only libx.so.1 holds any bytes.
    EXPECT_EQ(x.readAll(), "library");
    EXPECT_EQ(QFileInfo(into + "/App/lib/top").canonicalFilePath(), QFileInfo(into + "/App").canonicalFilePath());
}

// Every link must resolve inside the top folder it lies in, through every link of the archive,
// without climbing to that folder's parent: the application folder is installed under another
// name, so even a way back into it through its parent would lead elsewhere. A refused archive
// writes nothing.
TEST(UpdateArchive, LinksThatLeaveTheirTopFolderAreRefused) {
    using K = ArchiveEntry::Kind;
    struct Case {
        const char* name;
        std::vector<ArchiveEntry> links;
    };
    const ArchiveEntry sub{"App/d/", K::folder, {}, 0755};
    // "back in through the parent" names a folder that does exist after unpacking, yet "../App"
    // would be gone once App is installed under another name. In "to a link replaced later",
    // "b/.." is App while b names d, but App's parent once the second b names ".", so the last
    // entry of a name decides. "at the top" lies in no top folder, so it has nothing to stay
    // inside.
    const std::vector<Case> cases = {
        {"parent", {{"App/up", K::symlink, ".."}}},
        {"parent from a subfolder", {sub, {"App/d/up", K::symlink, "../.."}}},
        {"chain of two", {{"App/s", K::symlink, "."}, sub, {"App/d/s2", K::symlink, "../s/.."}}},
        {"chain of two made backwards", {sub, {"App/d/s2", K::symlink, "../s/.."}, {"App/s", K::symlink, "."}}},
        {"chain of three", {{"App/a", K::symlink, "."}, {"App/b", K::symlink, "a"}, sub, {"App/d/c", K::symlink, "../b/.."}}},
        {"absolute", {{"App/abs", K::symlink, "/usr"}}},
        {"absolute to the root", {{"App/root", K::symlink, "/"}}},
        {"back in through the parent", {{"App/again", K::symlink, "../App/bin"}}},
        {"to a link replaced later",
         {sub, {"App/b", K::symlink, "d"}, {"App/a", K::symlink, "b/.."}, {"App/b", K::symlink, "."}}},
        {"at the top", {{"up", K::symlink, "App"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto entries = appEntries("App", "org.example.App", 2);
        // The links follow a complete application, so the archive would unpack if it were not for
        // them.
        entries.insert(entries.end(), c.links.begin(), c.links.end());
        QTemporaryDir dir;
        QFile file(dir.filePath("a.zip"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zipArchive(entries));
        file.close();
        const QString into = dir.filePath("into");
        ASSERT_TRUE(QDir().mkpath(into));
        auto unpacked = updatearchive::unpackZip(file.fileName(), into, 1 << 20);
        EXPECT_FALSE(unpacked);
        if (!unpacked) {
            EXPECT_TRUE(unpacked.error().contains("link")) << unpacked.error().toStdString();
        }
        // The good files come before the links in the archive, so an empty folder shows that links
        // are judged before the first write. The System filter also lists links whose target is
        // missing.
        EXPECT_TRUE(QDir(into).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    }
}

TEST_F(UpdateInstall, VisibleInstallFailureHidesTheOverlay) {
    const QByteArray archive = zipArchive(appEntries("Brimvo Studio", kId, 57));
    serve(archive, manifestFor(archive, "1.57", 57, kId, m_server.url("/update.zip"), nullptr));
    // Both manifests leave the signature out, so the download succeeds and the check after it
    // fails.
    updater().install(*UpdateManifest::decode(manifestFor(archive, "1.57", 57, kId, m_server.url("/update.zip"), nullptr)));
    // Read without waiting: the phase must be set by the time install returns, so the overlay
    // shows at once.
    EXPECT_EQ(updater().phase(), AppUpdater::Phase::downloading);
    EXPECT_TRUE(updater().working());
    ASSERT_TRUE(waitUntil([&] { return !updater().working(); }));
    EXPECT_EQ(updater().phase(), AppUpdater::Phase::none);
    EXPECT_EQ(m_quits, 0);
}

// Started from the menu, a failed install is told; the same failure in a quiet check is not.
TEST_F(UpdateInstall, FailedInstallFromTheMenuIsReported) {
    const QByteArray archive = zipArchive(appEntries("Brimvo Studio", kId, 57));
    serve(archive, manifestFor(archive, "1.57", 57, kId, m_server.url("/update.zip"), nullptr));
    QStringList reported;
    updater().checkNow([&](const QString& text) { reported << text; });
    ASSERT_TRUE(waitUntil([&] { return !reported.isEmpty(); }));
    // Comparing the whole list also checks that the failure is told once only, with the reason
    // after the prefix.
    EXPECT_EQ(reported, QStringList{"Couldn't install the update: The download isn't a genuine version of Brimvo Studio."});
    EXPECT_EQ(updater().phase(), AppUpdater::Phase::none);
    EXPECT_FALSE(updater().working());
    EXPECT_EQ(m_quits, 0);
}

TEST_F(UpdateInstall, RefusedInstallLeavesTheBuildStagedForTheNextLaunch) {
    const QByteArray archive = zipArchive(appEntries("Brimvo Studio", kId, 57));
    const QByteArray manifest = manifestFor(archive, "1.57", 57, kId, m_server.url("/update.zip"), &m_key);
    serve(archive, manifest);
    // Stands for an app that cannot be replaced just now. The build is fetched and checked as
    // usual, and only the swap is held back.
    updater().canInstall = [] { return false; };
    updater().install(*UpdateManifest::decode(manifest));
    ASSERT_TRUE(waitUntil([&] { return !updater().working(); }));
    EXPECT_EQ(updater().phase(), AppUpdater::Phase::none);
    EXPECT_TRUE(QDir(m_staging + "/57").exists());
    EXPECT_EQ(AppInfo::read(m_install)->build, 56);

    // The next launch installs it without downloading again.
    m_updater.reset();
    // Counted before the launch check, so an equal count afterwards proves the staged copy was
    // used.
    const int downloads = m_server.hits("/update.zip");
    updater().updateAtLaunch();
    ASSERT_TRUE(waitUntil([&] { return m_quits == 1; }));
    EXPECT_EQ(m_server.hits("/update.zip"), downloads);
    EXPECT_EQ(AppInfo::read(m_install)->build, 57);
}

// Stages three builds by hand and looks at them as two different running versions. What is kept
// depends on the running build alone: newer ones stay, the rest goes.
TEST_F(UpdateInstall, StagedChoiceKeepsTheNewestAndCleansTheRest) {
    const auto stageBuild = [&](std::int64_t build) {
        const QByteArray archive = zipArchive(appEntries("Brimvo Studio", kId, build));
        QFile file(m_root.filePath("download.zip"));
        file.open(QIODevice::WriteOnly);
        file.write(archive);
        file.close();
        // The address is never contacted, because the archive is handed to stage as a local file.
        // The manifest is still needed for its hash and signature.
        auto manifest = UpdateManifest::decode(
            manifestFor(archive, "v" + QString::number(build), build, kId, QUrl("http://x.test/a.zip"), &m_key));
        updatestaging::Running running{kId, 56, m_key.publicKey()};
        ASSERT_TRUE(updatestaging::stage(file.fileName(), *manifest, m_staging + "/" + QString::number(build), running));
    };
    stageBuild(57);
    stageBuild(58);
    stageBuild(59);
    // Something in the staging folder that belongs to no build; choosing has to clear it away.
    QFile junk(m_staging + "/.hidden");
    junk.open(QIODevice::WriteOnly);
    junk.close();

    updatestaging::Running at56{kId, 56, m_key.publicKey()};
    // Seen from build 56 all three are newer, so they stay and the highest is chosen.
    auto best = updatestaging::chooseStaged(m_staging, at56);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->build, 59);
    EXPECT_EQ(best->version, "1.59");
    EXPECT_EQ(QDir(m_staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"57", "58", "59"}));

    // Once 58 is running, 57 and 58 are no longer updates and their folders are removed.
    updatestaging::Running at58{kId, 58, m_key.publicKey()};
    EXPECT_EQ(updatestaging::chooseStaged(m_staging, at58)->build, 59);
    EXPECT_EQ(QDir(m_staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"59"});

    // A staged build changed after it was verified is refused before it is put in place.
    QFile kept(m_staging + "/59/archive.zip");
    ASSERT_TRUE(kept.open(QIODevice::ReadWrite));
    // ReadWrite keeps the contents, so one byte is overwritten in place and the length stays the
    // same. Only a new look at the kept archive's contents can notice it.
    kept.seek(10);
    kept.write("X");
    kept.close();
    const auto before = snapshot(m_root.filePath("apps"));
    // best was chosen while the build was intact, so swapIn must check again for itself and not
    // rely on the earlier choice. It has to refuse before touching the install, as the snapshot
    // shows.
    EXPECT_FALSE(updatestaging::swapIn(best->app, 59, m_install, at58));
    EXPECT_EQ(snapshot(m_root.filePath("apps")), before);
    // The damaged build was the last one left, so there is nothing to choose any more.
    EXPECT_FALSE(updatestaging::chooseStaged(m_staging, at58));
}

}  // namespace
}  // namespace tessary::test
