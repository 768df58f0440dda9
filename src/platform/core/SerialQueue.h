#pragma once

#include "platform/core/SlotRing.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessary {

// A move-only task that keeps small callables (up to `inlineBytes`, e.g. a lambda holding a
// Frame, a time and a few flags) inside itself, so handing one to a queue does not allocate.
// Larger callables are kept on the heap.
class SerialTask {
public:
    static constexpr std::size_t inlineBytes = 160;

    SerialTask() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SerialTask>>>
    SerialTask(F&& f) {  // NOLINT(google-explicit-constructor): tasks are written as lambdas
        using Fn = std::decay_t<F>;
        if constexpr (sizeof(Fn) <= inlineBytes && alignof(Fn) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<Fn>) {
            new (m_storage) Fn(std::forward<F>(f));
            m_ops = &inlineOps<Fn>;
        } else {
            *reinterpret_cast<Fn**>(m_storage) = new Fn(std::forward<F>(f));
            m_ops = &heapOps<Fn>;
        }
    }
    SerialTask(SerialTask&& other) noexcept { moveFrom(other); }
    SerialTask& operator=(SerialTask&& other) noexcept {
        if (this != &other) {
            reset();
            moveFrom(other);
        }
        return *this;
    }
    SerialTask(const SerialTask&) = delete;
    SerialTask& operator=(const SerialTask&) = delete;
    ~SerialTask() { reset(); }

    explicit operator bool() const { return m_ops != nullptr; }
    void operator()() { m_ops->call(m_storage); }
    void reset() {
        if (m_ops) m_ops->destroy(m_storage);
        m_ops = nullptr;
    }

private:
    struct Ops {
        void (*call)(void*);
        void (*move)(void* from, void* to);  // move-constructs into `to` and destroys `from`
        void (*destroy)(void*);
    };
    template <class Fn>
    static constexpr Ops inlineOps{[](void* p) { (*static_cast<Fn*>(p))(); },
                                   [](void* from, void* to) {
                                       new (to) Fn(std::move(*static_cast<Fn*>(from)));
                                       static_cast<Fn*>(from)->~Fn();
                                   },
                                   [](void* p) { static_cast<Fn*>(p)->~Fn(); }};
    template <class Fn>
    static constexpr Ops heapOps{[](void* p) { (**static_cast<Fn**>(p))(); },
                                 [](void* from, void* to) { *static_cast<Fn**>(to) = *static_cast<Fn**>(from); },
                                 [](void* p) { delete *static_cast<Fn**>(p); }};

    void moveFrom(SerialTask& other) {
        if (other.m_ops) other.m_ops->move(other.m_storage, m_storage);
        m_ops = std::exchange(other.m_ops, nullptr);
    }

    alignas(std::max_align_t) unsigned char m_storage[inlineBytes];
    const Ops* m_ops = nullptr;
};

// One named worker thread that runs tasks one after another, in the order they were handed
// over. It stands in for a serial dispatch queue: the object that owns the state a queue
// protects owns the queue too, and touches that state only from tasks on it.
//
// The waiting list is a ring that grows when needed and never shrinks, so a steady stream of
// small tasks does not allocate once it has warmed up. Tasks must not throw.
class SerialQueue {
public:
    // `label` names the queue (e.g. "app.tessary.writer"); the thread is named after it
    // (setCurrentThreadName: "writer").
    explicit SerialQueue(std::string label);
    // Runs every task already handed over, then stops the thread. Must not be called on the
    // queue itself.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }

    // Hands a task over and returns at once. Any thread.
    void async(SerialTask task);
    // Hands a task over and waits until it has run. On the queue's own thread it runs the
    // task at once instead (waiting would deadlock).
    void sync(SerialTask task);
    // True on the queue's own thread.
    bool isCurrent() const { return std::this_thread::get_id() == m_threadId; }

private:
    void run();

    const std::string m_label;
    std::mutex m_lock;  // guards m_ring and m_stopping; the thread owns the rest
    std::condition_variable m_wake;
    SlotRing<SerialTask> m_ring{64};
    bool m_stopping = false;
    std::thread::id m_threadId;
    std::thread m_thread;
};

}  // namespace tessary
