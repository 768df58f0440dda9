// The library's delays: the index written 2 s after the last change of a burst, background
// results published together.
#include "studio/Library.h"

#include "studio/LibraryFixtures.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(LibraryTimingTest, ABurstOfIndexChangesIsWrittenOnce2sAfterTheLast) {
    TempLibraryFolder f;
    Library library(Library::Options{f.folder, f.cache, {}});
    const QString index = LibraryIndex::filePath(f.folder);
    // Ten calls over a second. The clock restarts before each call, so that it never reads less
    // than the time since the last one (timers never fire early, however busy the machine).
    QElapsedTimer sinceLastCall;
    for (int i = 0; i < 10; ++i) {
        sinceLastCall.start();
        library.saveIndexSoon();
        runEventsFor(100);
    }
    ASSERT_TRUE(waitUntil(
        "the index written", [&] { return QFileInfo::exists(index); }, 10000));
    EXPECT_GE(sinceLastCall.elapsed(), 2000) << "written before the last call's delay was over";
    EXPECT_TRUE(LibraryIndex::read(f.folder).isEmpty());
}

TEST(LibraryTimingTest, BackgroundResultsArePublishedTogether) {
    TempLibraryFolder f;
    // Exports, so there is no hero to want: every load is the background sweep's.
    for (const char* name : {"A Edited.mp4", "B Edited.mp4", "C Edited.mp4", "D Edited.mp4"})
        writeFile(f.path(name), "not a movie");
    QElapsedTimer clock;
    clock.start();
    Library library(Library::Options{f.folder, f.cache, {}});
    QSignalSpy kinds(&library, &Library::kindsChanged);
    ASSERT_TRUE(waitUntil([&] { return library.kinds().size() == 4; }, 5000));
    EXPECT_GE(clock.elapsed(), 1400);
    runEventsFor(300);
    EXPECT_EQ(kinds.count(), 1);
    // The index learns them 2 s after the publication.
    ASSERT_TRUE(waitUntil([&] { return LibraryIndex::read(f.folder).size() == 4; }, 3000));
    EXPECT_EQ(LibraryIndex::read(f.folder).value("A Edited.mp4").kind, rawValue(RecordingKind::cameraVertical));
}
