#include "platform/core/ThreadName.h"

#include <pthread.h>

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

} // namespace tessary
