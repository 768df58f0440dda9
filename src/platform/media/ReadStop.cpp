/*
 * Keeps a per-thread pointer to the stop in force, which scopes swap in and restore, so nested
 * scopes must end in reverse order.
 */
#include "platform/media/ReadStop.h"

#include <utility>

namespace tessary {

namespace {

std::shared_ptr<const std::atomic_bool>& innermost() {
    thread_local std::shared_ptr<const std::atomic_bool> stop;
    return stop;
}

}  // namespace

ReadStop::Scope::Scope(const ReadStop& stop) : m_outer(std::exchange(innermost(), stop.m_flag)) {}

// The empty owner makes a pointer that frees nothing.
ReadStop::Scope::Scope(const std::atomic_bool* stop)
    : m_outer(std::exchange(innermost(), std::shared_ptr<const std::atomic_bool>(std::shared_ptr<const void>(), stop))) {}

ReadStop::Scope::~Scope() { innermost() = std::move(m_outer); }

std::shared_ptr<const std::atomic_bool> ReadStop::current() { return innermost(); }

}  // namespace tessary
