#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tessary {

// Reusable slots in a circle: filled slots oldest first, free ones behind them. A slot keeps
// its value when it is freed (a vector its capacity, a frame handle until overwritten), so a
// steady stream through the ring does not allocate. Not synchronised: the owner's lock guards
// it (HandOffRing, SerialQueue, the movie writer's queue).
template <class T>
class SlotRing {
public:
    explicit SlotRing(std::size_t capacity = 0) : m_slots(capacity) {}

    std::size_t size() const { return m_count; }
    std::size_t capacity() const { return m_slots.size(); }
    bool empty() const { return m_count == 0; }
    bool full() const { return m_count == m_slots.size(); }

    // The next free slot, now counted as filled; the caller fills it. The ring must not be full.
    T& pushBack() {
        T& slot = m_slots[(m_head + m_count) % m_slots.size()];
        ++m_count;
        return slot;
    }
    // The oldest filled slot. The ring must not be empty.
    T& front() { return m_slots[m_head]; }
    // Frees the oldest filled slot (its value stays in it).
    void popFront() {
        m_head = (m_head + 1) % m_slots.size();
        --m_count;
    }
    // Frees every slot.
    void clear() { m_count = 0; }

    // Moves the filled slots, oldest first, into a ring of `capacity` slots (at least size()).
    void grow(std::size_t capacity) {
        std::vector<T> larger(capacity);
        for (std::size_t i = 0; i < m_count; ++i) larger[i] = std::move(m_slots[(m_head + i) % m_slots.size()]);
        m_slots = std::move(larger);
        m_head = 0;
    }

    // Every slot, filled or free (to let go of what freed slots still hold).
    template <class F>
    void forEachSlot(F&& f) {
        for (T& slot : m_slots) f(slot);
    }

private:
    std::vector<T> m_slots;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};

}  // namespace tessary
