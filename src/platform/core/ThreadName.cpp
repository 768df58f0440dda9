#include "platform/core/ThreadName.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tessary {

std::string shortThreadName(std::string_view label) {
    constexpr std::size_t limit = 15;  // TASK_COMM_LEN less the terminating zero
    constexpr std::string_view prefix = "app.tessary.";
    if (label.size() > limit && label.substr(0, prefix.size()) == prefix) label.remove_prefix(prefix.size());
    return std::string(label.substr(0, limit));
}

void setCurrentThreadName(std::string_view label) {
    const std::string name = shortThreadName(label);
    pthread_setname_np(pthread_self(), name.c_str());
}

void lowerCurrentThreadPriority() {
    // On Linux a thread id names one thread to setpriority(); the nice value is per thread.
    // Failing leaves the normal priority, which is only slower for the rest of the system.
    (void)setpriority(PRIO_PROCESS, id_t(gettid()), 10);
}

}  // namespace tessary
