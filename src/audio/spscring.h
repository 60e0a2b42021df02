#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace audio {

// A single-producer single-consumer ring of trivially copyable items, without locks. Indices count
// every item ever written or read, so a position in the stream of items is a plain number.
// The producer calls write() and writable(); the consumer calls readable(), at(), peek(), skip().
template <typename T> class SpscRing {
public:
    // capacity is rounded up to a power of two.
    explicit SpscRing(std::size_t capacity)
    {
        std::size_t size = 1;
        while (size < capacity)
            size *= 2;
        m_items = std::make_unique<T[]>(size);
        m_mask = size - 1;
    }

    std::size_t capacity() const { return m_mask + 1; }

    // Producer side.
    std::uint64_t writeIndex() const { return m_write.load(std::memory_order_relaxed); }
    std::size_t writable() const
    {
        const std::uint64_t used
            = m_write.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire);
        return capacity() - static_cast<std::size_t>(used);
    }
    // Writes as many of the items as fit; returns how many.
    std::size_t write(const T* items, std::size_t count)
    {
        const std::size_t room = writable(); // once: the consumer may free more meanwhile
        const std::size_t n = count < room ? count : room;
        const std::uint64_t start = m_write.load(std::memory_order_relaxed);
        const std::size_t at = static_cast<std::size_t>(start) & m_mask;
        const std::size_t first = std::min(n, capacity() - at);
        std::copy_n(items, first, m_items.get() + at);
        std::copy_n(items + first, n - first, m_items.get());
        m_write.store(start + n, std::memory_order_release);
        return n;
    }
    bool push(const T& item) { return write(&item, 1) == 1; }

    // Consumer side.
    std::uint64_t readIndex() const { return m_read.load(std::memory_order_relaxed); }
    std::size_t readable() const
    {
        return static_cast<std::size_t>(
            m_write.load(std::memory_order_acquire) - m_read.load(std::memory_order_relaxed));
    }
    // The item `offset` places after the next one to read; offset < readable().
    const T& at(std::size_t offset) const
    {
        return m_items[static_cast<std::size_t>(m_read.load(std::memory_order_relaxed) + offset)
            & m_mask];
    }
    // Copies count items (count <= readable()) without consuming them.
    void peek(T* out, std::size_t count) const
    {
        const std::size_t at
            = static_cast<std::size_t>(m_read.load(std::memory_order_relaxed)) & m_mask;
        const std::size_t first = std::min(count, capacity() - at);
        std::copy_n(m_items.get() + at, first, out);
        std::copy_n(m_items.get(), count - first, out + first);
    }
    void skip(std::size_t count)
    {
        m_read.store(m_read.load(std::memory_order_relaxed) + count, std::memory_order_release);
    }

private:
    std::unique_ptr<T[]> m_items;
    std::size_t m_mask = 0;
    alignas(64) std::atomic<std::uint64_t> m_write { 0 };
    alignas(64) std::atomic<std::uint64_t> m_read { 0 };
};

} // namespace audio
