// Ring-buffer queue template. One slot always stays empty (head == tail means empty); an
// insertion opens its gap in place by moving the fewer elements, and a full queue grows by
// exactly one slot, its elements laid out again in order from slot 0.
#ifndef VASK_ARRAY_QUEUE_T_H
#define VASK_ARRAY_QUEUE_T_H

#include <stdint.h>

#include <new>
#include <utility>

#include "VaskQueueT.h"
#include "VaskRawStorage.h"

template <typename T> class VaskArrayQueueT;

// Walks a queue from its head in poll order; the queue must not change meanwhile.
template <typename T> class VaskArrayQueueIteratorT : public VaskIteratorT<T>
{
  public:
    explicit VaskArrayQueueIteratorT(VaskArrayQueueT<T>* queue) : m_queue(queue), m_index(0) {}
    bool hasNext() override { return m_index < m_queue->size(); }
    T& next() override { return m_queue->at(m_index++); }
    bool remove() override { return false; }

  private:
    VaskArrayQueueT<T>* m_queue;
    int32_t m_index;
};

template <typename T> class VaskArrayQueueT : public VaskQueueT<T>
{
  public:
    // Storage of max(1, capacity) + 1 slots. When that allocation fails the queue is empty
    // and its first offer tries again.
    explicit VaskArrayQueueT(int capacity = 1) : m_head(0), m_tail(0), m_last(0), m_storage(nullptr)
    {
        int usable = capacity < 1 ? 1 : capacity;
        m_storage = vaskRawStorage::Allocate<T>(static_cast<int64_t>(usable) + 1);
        if (m_storage != nullptr) {
            m_last = usable;
        }
    }

    ~VaskArrayQueueT() override
    {
        destroyAll();
        vaskRawStorage::Free(m_storage);
    }

    bool add(const T& x) override { return offer(x); }

    void clear() override
    {
        destroyAll();
        m_head = 0;
        m_tail = 0;
    }

    bool contains(const T& x) const override
    {
        int n = size();
        for (int k = 0; k < n; ++k) {
            if (m_storage[slotOf(k)] == x) {
                return true;
            }
        }
        return false;
    }

    bool isEmpty() const override { return m_head == m_tail; }

    // Removes every element equal to x, closing each hole from the nearer side.
    bool remove(const T& x) override
    {
        const T key(x); // x may be one of our elements
        bool removed = false;
        int k = 0;
        while (k < size()) {
            int s = slotOf(k);
            if (!(m_storage[s] == key)) {
                ++k;
                continue;
            }
            m_storage[s].~T();
            removed = true;
            bool closeFromBack;
            if (m_head <= m_tail) {
                closeFromBack = (s - m_head) >= (m_tail - s - 1);
            } else {
                closeFromBack = s < m_tail;
            }
            if (closeFromBack) {
                // Later elements move one slot toward the front; the tail retreats.
                for (int t = s; t + 1 < m_tail; ++t) {
                    vaskRawStorage::Relocate(m_storage + t, m_storage + t + 1);
                }
                --m_tail;
            } else {
                // Earlier elements move one slot toward the back; the head advances.
                for (int t = s; t > m_head; --t) {
                    vaskRawStorage::Relocate(m_storage + t, m_storage + t - 1);
                }
                m_head = m_head == m_last ? 0 : m_head + 1;
            }
            // Either way the next element now has logical index k.
        }
        return removed;
    }

    int size() const override
    {
        int n = m_tail - m_head;
        return n < 0 ? n + m_last + 1 : n;
    }

    // The number of elements that fit before the next insertion grows the storage.
    int capacity() const { return m_last; }

    VaskIteratorT<T>* iterator() override { return new (std::nothrow) VaskArrayQueueIteratorT<T>(this); }

    bool offer(const T& x) override
    {
        int p = getPosition(x);
        if (!isInsertPosition(p)) {
            return false;
        }
        T copy(x); // x may be one of our elements, which opening the gap moves
        int slot = acquireSpace(p);
        if (slot < 0) {
            return false;
        }
        ::new (static_cast<void*>(m_storage + slot)) T(std::move(copy));
        return true;
    }

    bool poll(T* out) override
    {
        if (isEmpty()) {
            return false;
        }
        if (out != nullptr) {
            *out = std::move(m_storage[m_head]);
        }
        m_storage[m_head].~T();
        m_head = m_head == m_last ? 0 : m_head + 1;
        return true;
    }

    bool peek(T* out) const override
    {
        if (isEmpty()) {
            return false;
        }
        if (out != nullptr) {
            *out = m_storage[m_head];
        }
        return true;
    }

    int getPosition(const T&) override { return m_tail; }

    VaskArrayQueueT(const VaskArrayQueueT&) = delete;
    VaskArrayQueueT& operator=(const VaskArrayQueueT&) = delete;

  protected:
    friend class VaskArrayQueueIteratorT<T>;

    // Ring slot of the element at logical index k (0 is the head).
    int slotOf(int k) const
    {
        int64_t s = static_cast<int64_t>(m_head) + k;
        int64_t slots = static_cast<int64_t>(m_last) + 1;
        return static_cast<int>(s >= slots ? s - slots : s);
    }

    T& at(int k) { return m_storage[slotOf(k)]; }
    const T& at(int k) const { return m_storage[slotOf(k)]; }

    // A ring slot between head and tail inclusive.
    bool isInsertPosition(int p) const
    {
        if (p < 0 || p > m_last) {
            return false;
        }
        int k = p - m_head;
        if (k < 0) {
            k += m_last + 1;
        }
        return k <= size();
    }

    // Opens a gap of one slot at ring position p and returns the slot to construct in, or -1
    // when the storage cannot grow.
    int acquireSpace(int p)
    {
        int n = size();
        if (n >= m_last) {
            return growWithGap(p, n);
        }
        if (n == 0) {
            int slot = m_tail;
            m_tail = m_tail == m_last ? 0 : m_tail + 1;
            return slot;
        }
        bool moveFront;
        if (m_head > m_tail) {
            moveFront = p >= m_head; // wrapped: the gap goes into the segment p lies in
        } else {
            int fromHead = p - m_head;
            int fromTail = m_tail - p;
            moveFront = (fromHead <= fromTail && m_head > 0) || (fromHead > fromTail && m_tail == m_last);
        }
        if (moveFront) {
            for (int s = m_head; s < p; ++s) {
                vaskRawStorage::Relocate(m_storage + s - 1, m_storage + s);
            }
            --m_head;
            return p - 1;
        }
        for (int s = m_tail - 1; s >= p; --s) {
            vaskRawStorage::Relocate(m_storage + s + 1, m_storage + s);
        }
        m_tail = m_tail == m_last ? 0 : m_tail + 1;
        return p;
    }

    int32_t m_head; // slot of the first element
    int32_t m_tail; // slot after the last element
    int32_t m_last; // index of the last slot: the ring has m_last + 1 slots
    T* m_storage;

  private:
    // A full queue: new storage of n + 2 slots, the elements in order from slot 0 with the gap
    // at the logical place of p.
    int growWithGap(int p, int n)
    {
        int64_t slots = static_cast<int64_t>(n) + 2;
        if (slots - 1 > INT32_MAX) {
            return -1;
        }
        T* storage = vaskRawStorage::Allocate<T>(slots);
        if (storage == nullptr) {
            return -1;
        }
        int gap = p - m_head;
        if (gap < 0) {
            gap += m_last + 1;
        }
        for (int k = 0; k < n; ++k) {
            vaskRawStorage::Relocate(storage + (k < gap ? k : k + 1), m_storage + slotOf(k));
        }
        vaskRawStorage::Free(m_storage);
        m_storage = storage;
        m_head = 0;
        m_tail = n + 1;
        m_last = n + 1;
        return gap;
    }

    void destroyAll()
    {
        int n = size();
        for (int k = 0; k < n; ++k) {
            m_storage[slotOf(k)].~T();
        }
    }
};

#endif
