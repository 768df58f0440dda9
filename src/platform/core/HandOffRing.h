#pragma once

#include "platform/core/SlotRing.h"

#include <cstddef>
#include <mutex>

namespace tessary {

// A fixed number of reusable slots through which one producer thread hands work to one
// consumer (a serial queue). Slots keep their memory between uses (a PCM vector keeps its
// capacity, a value is assigned over the old one), so a steady stream does not allocate. When
// every slot is taken, push() refuses and the producer counts a drop: it never waits.
template <class T>
class HandOffRing {
public:
    explicit HandOffRing(std::size_t capacity) : m_slots(capacity) {}

    // Fills the next free slot with `fill(T&)` and returns true, or returns false when full.
    // `then()` runs under the same lock, so hand-offs made in one order are announced in it.
    template <class Fill, class Then>
    bool push(Fill&& fill, Then&& then) {
        std::lock_guard guard(m_lock);
        if (m_slots.full()) return false;
        fill(m_slots.pushBack());
        then();
        return true;
    }

    // The oldest filled slot (consumer only; the ring must not be empty). It stays the
    // consumer's until pop().
    T& front() {
        std::lock_guard guard(m_lock);
        return m_slots.front();
    }
    void pop() {
        std::lock_guard guard(m_lock);
        m_slots.popFront();
    }
    // The filled slots, the one the consumer is working on included. Any thread.
    std::size_t size() const {
        std::lock_guard guard(m_lock);
        return m_slots.size();
    }

private:
    mutable std::mutex m_lock;  // guards the ring's indexes; a slot belongs to whoever they say
    SlotRing<T> m_slots;
};

}  // namespace tessary
