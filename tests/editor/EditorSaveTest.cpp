// Saving the edit where it can go wrong: a full disk, and a second editor of the same recording.
// Nothing is lost silently: the stored edit stays whole and the user is told, naming the file.
#include "EditorFixture.h"

#include "support/FullFileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <optional>

using namespace tessary;
using namespace tessary::editortest;

namespace {

QString noticeText(const QSignalSpy& spy, int at) { return spy.at(at).at(0).toString(); }

}  // namespace

TEST(EditorSave, AFullDiskIsToldNamingTheFileAndTheStoredEditStays) {
    Recording r(2);
    ASSERT_TRUE(QDir().mkpath(files::sidecarFolder(r.movie)));
    test::FullFileSystem disk(files::sidecarFolder(r.movie));
    if (!disk.isMounted()) GTEST_SKIP() << disk.skipReason();
    Editor e(r);
    QSignalSpy notices(e.model.get(), &EditorModel::notice);

    EditDocument d = e->document();
    d.volume = 0.5;
    e->apply(d, QStringLiteral("Change Volume"));
    e.idle();
    ASSERT_FALSE(e->saveError().has_value());
    const QByteArray before = *files::readAll(r.sidecar(EditStore::suffix));
    ASSERT_TRUE(disk.fill());

    ASSERT_TRUE(d.split(1.0));
    e->apply(d, QStringLiteral("Split"));
    e.idle();
    ASSERT_TRUE(e->saveError().has_value());
    ASSERT_EQ(notices.count(), 1);
    EXPECT_TRUE(noticeText(notices, 0).contains(QStringLiteral("Clip.mp4.json"))) << noticeText(notices, 0).toStdString();
    EXPECT_TRUE(noticeText(notices, 0).contains(QStringLiteral("No space left"))) << noticeText(notices, 0).toStdString();
    EXPECT_EQ(*files::readAll(r.sidecar(EditStore::suffix)), before);

    // The same failure again is not told twice; once there is room the next change is saved.
    d.volume = 0.25;
    e->apply(d, QStringLiteral("Change Volume"));
    e.idle();
    EXPECT_EQ(notices.count(), 1);
    disk.makeRoom();
    d.volume = 0.75;
    e->apply(d, QStringLiteral("Change Volume"));
    e.idle();
    EXPECT_FALSE(e->saveError().has_value());
    EXPECT_EQ(*EditStore::load(r.movie), d);
    e->close();
}

TEST(EditorSave, TwoEditorsOfOneRecordingKeepBothEdits) {
    Recording r(3);
    Editor first(r);
    Editor second(r);
    QSignalSpy firstNotices(first.model.get(), &EditorModel::notice);
    QSignalSpy secondNotices(second.model.get(), &EditorModel::notice);

    EditDocument cut = first->document();
    ASSERT_TRUE(cut.split(1.5));
    first->apply(cut, QStringLiteral("Split"));
    first.idle();
    EXPECT_EQ(firstNotices.count(), 0);

    EditDocument quiet = second->document();
    quiet.volume = 0.2;
    second->apply(quiet, QStringLiteral("Change Volume"));
    second.idle();
    ASSERT_EQ(secondNotices.count(), 1);
    EXPECT_TRUE(noticeText(secondNotices, 0).contains(QStringLiteral("Clip.mp4 (changed elsewhere).json")))
        << noticeText(secondNotices, 0).toStdString();
    EXPECT_FALSE(second->saveError().has_value());
    EXPECT_EQ(*EditStore::load(r.movie), quiet);
    const std::string keptText = files::readAll(r.sidecar(" (changed elsewhere).json"))->toStdString();
    auto kept = decodeJson<EditDocument>(std::string_view(keptText));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->segments.size(), 2u);
    first->close();
    second->close();
}

// Saving runs off the GUI thread; an edit committed just before the editor goes away is on disk
// when it is opened again, whether the editor was closed or destroyed without a turn of the
// event loop.
TEST(EditorSave, AnEditCommittedJustBeforeTheEditorGoesAwayIsThereWhenItOpensAgain) {
    struct Case {
        const char* name;
        bool destroyWithoutClose;
    };
    for (const Case c : {Case{"closed", false}, Case{"destroyed", true}}) {
        SCOPED_TRACE(c.name);
        Recording r(2);
        // A closed editor may live on (its views let go later) while the recording opens again.
        std::optional<Editor> e;
        e.emplace(r);
        EditDocument d = (*e)->document();
        ASSERT_TRUE(d.split(0.8));
        (*e)->apply(d, QStringLiteral("Split"));
        d.volume = 0.3;
        (*e)->apply(d, QStringLiteral("Change Volume"));
        const EditDocument last = (*e)->document();
        if (c.destroyWithoutClose) e->model.reset();
        else (*e)->close();
        Editor again(r);
        EXPECT_EQ(again->document(), last);
        EXPECT_EQ(*EditStore::load(r.movie), last);
    }
}

// Quick commits are written in order: the file ends as the last one, never as an earlier one
// written after it, and nothing is told.
TEST(EditorSave, QuickCommitsEndAsTheLastOne) {
    Recording r(3);
    Editor e(r);
    QSignalSpy notices(e.model.get(), &EditorModel::notice);
    EditDocument d = e->document();
    for (int i = 1; i <= 40; ++i) {
        d.volume = 1 - i * 0.02;
        if (i % 10 == 0) {
            ASSERT_TRUE(d.split(0.05 * i));
        }
        e->apply(d, QStringLiteral("Change"));
    }
    e.idle();
    EXPECT_EQ(*EditStore::load(r.movie), d);
    EXPECT_EQ(notices.count(), 0);
    EXPECT_FALSE(e->saveError().has_value());
}

// A save that fails while the editor closes is still reported before close() returns.
TEST(EditorSave, ASaveThatFailsAsTheEditorClosesIsReported) {
    Recording r(2);
    Editor e(r);
    QSignalSpy notices(e.model.get(), &EditorModel::notice);
    ASSERT_TRUE(QDir().mkpath(r.sidecar(EditStore::suffix)));  // a folder where the file goes
    EditDocument d = e->document();
    d.volume = 0.5;
    e->apply(d, QStringLiteral("Change Volume"));
    e->close();
    EXPECT_TRUE(e->saveError().has_value());
    ASSERT_EQ(notices.count(), 1);
    EXPECT_TRUE(noticeText(notices, 0).contains(QStringLiteral("Clip.mp4.json"))) << noticeText(notices, 0).toStdString();
}

// A stored edit that cannot be read opens as a new edit, and the editor says so and names where
// the old file went: it is moved aside at once, byte for byte, and no later save touches it. A
// stored edit that reads, or none at all, is not spoken of.
TEST(EditorSave, AnUnreadableStoredEditIsToldAndKeptAside) {
    const auto document = [](auto change) {
        EditDocument d(2);
        change(d);
        return QByteArray::fromStdString(encodeJson(d)->dump());
    };
    struct Case {
        const char* name;
        std::optional<QByteArray> stored;
        bool told;
    };
    const std::vector<Case> cases{
        {"no stored edit", std::nullopt, false},
        {"a stored edit that reads", document([](EditDocument& d) { d.volume = 0.5; }), false},
        {"cut off half way", document([](EditDocument&) {}).left(20), true},
        {"a caption word of 10 kB", document([](EditDocument& d) {
             d.captions = Captions{};
             d.captions->words = {CaptionWord{Uuid::create(), std::string(10000, 'a'), 0.5, 1}};
         }),
         true},
        {"twenty thousand segments", document([](EditDocument& d) {
             d.segments.clear();
             for (int i = 0; i < 20000; ++i)
                 d.segments.push_back(Segment{Uuid::create(), i * 1e-4, (i + 1) * 1e-4, 1, false});
         }),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording r(2);
        const QString kept = QDir(files::sidecarFolder(r.movie)).filePath(QStringLiteral("Clip.mp4 (unreadable).json"));
        if (c.stored) {
            ASSERT_TRUE(QDir().mkpath(files::sidecarFolder(r.movie)));
            ASSERT_TRUE(files::writeAtomically(r.sidecar(EditStore::suffix), *c.stored).ok());
        }
        Editor e(r);
        ASSERT_EQ(e->unreadableEdit().has_value(), c.told);
        if (!c.told) {
            EXPECT_FALSE(QFileInfo::exists(kept));
            e->close();
            continue;
        }
        EXPECT_EQ(*e->unreadableEdit(),
                  QStringLiteral("The saved edit of this recording could not be read, so it opens as a "
                                 "new edit. The old edit was kept as \u201CClip.mp4 (unreadable).json\u201D "
                                 "in the \u201C.edits\u201D folder beside the recording."));
        EXPECT_EQ(e->document().segments.size(), 1u);
        EXPECT_EQ(*files::readAll(kept), *c.stored);
        EXPECT_FALSE(QFileInfo::exists(r.sidecar(EditStore::suffix)));

        EditDocument d = e->document();
        d.volume = 0.25;
        e->apply(d, QStringLiteral("Change Volume"));
        e.idle();
        EXPECT_EQ(*EditStore::load(r.movie), d);
        EXPECT_EQ(*files::readAll(kept), *c.stored);
        e->close();
    }
}
