/*
 * Compares shortThreadName with a table of labels, then sets each label on a real thread and reads
 * back what the kernel stored. Linux keeps 15 bytes and a terminator, so longer results are cut.
 */
#include "platform/core/ThreadName.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <string>
#include <thread>

using namespace tessary;

TEST(ThreadName, LabelsBecomeWhatTheKernelKeeps) {
    struct Case {
        const char* label;
        const char* shown;
    };
    const Case cases[] = {
        {"app.tessary.screen", "screen"},
        {"app.tessary.camera.session", "camera.session"},
        {"app.tessary.render.camera", "render.camera"},
        {"app.tessary.", "app.tessary."},  // fits: kept whole
        {"app.tessary.aLabelFarTooLongToFit", "aLabelFarTooLon"},
        {"someOtherProgram.queue", "someOtherProgra"},  // no prefix to drop: cut
        {"short", "short"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortThreadName(c.label), c.shown) << c.label;
        std::string seen;
        // A new thread takes the name, leaving the test runner's own alone; join() makes reading
        // seen afterwards safe.
        std::thread([&] {
            setCurrentThreadName(c.label);
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            seen = name;
        }).join();
        EXPECT_EQ(seen, c.shown) << c.label;
    }
}
