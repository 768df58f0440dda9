/*
 * Shortens a label to the 15 characters Linux accepts and gives it to the calling thread.
 */
#include "platform/devices/ThreadName.h"

#include <pthread.h>

#include <string>

namespace tessary {

std::string_view shortThreadName(std::string_view label) {
    constexpr std::string_view prefix = "app.tessary.";
    if (label.size() > 15 && label.substr(0, prefix.size()) == prefix) label.remove_prefix(prefix.size());
    // A longer name would be refused by pthread_setname_np, not cut.
    return label.substr(0, 15);
}

void setCurrentThreadName(std::string_view label) {
    // The copy supplies the terminating null that a string_view need not have.
    const std::string name(shortThreadName(label));
    pthread_setname_np(pthread_self(), name.c_str());
}

} // namespace tessary
