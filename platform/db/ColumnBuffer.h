#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace db {

namespace detail {

// A block of zeroed bytes that grows in place where the system allows. Large blocks are mapped
// from the system directly: they come zeroed, so growing them writes nothing, and they grow by
// moving their pages instead of copying them.
struct ZeroBlock {
    void* data = nullptr;
    size_t bytes = 0;
    bool mapped = false;

    void grow(size_t atLeast);
    void release();
};

} // namespace detail

// The values of one column, for values that are plain bytes. Grown only; what is not yet written
// reads as zero, so a new row needs no writes at all.
template <class T>
class ColumnBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ColumnBuffer() = default;
    ~ColumnBuffer() { block_.release(); }
    ColumnBuffer(const ColumnBuffer&) = delete;
    ColumnBuffer& operator=(const ColumnBuffer&) = delete;
    ColumnBuffer(ColumnBuffer&& other) noexcept : block_(std::exchange(other.block_, {})), size_(std::exchange(other.size_, 0)) {}
    ColumnBuffer& operator=(ColumnBuffer&& other) noexcept
    {
        if (this != &other) {
            block_.release();
            block_ = std::exchange(other.block_, {});
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }

    size_t size() const { return size_; }
    size_t capacity() const { return block_.bytes / sizeof(T); }
    T* data() { return static_cast<T*>(block_.data); }
    const T* data() const { return static_cast<const T*>(block_.data); }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }

    // More zeroed values at the end.
    void resize(size_t n)
    {
        if (n > capacity())
            block_.grow(n * sizeof(T));
        size_ = n;
    }
    void push_back(const T& value)
    {
        if (size_ == capacity())
            block_.grow((size_ < 8 ? 16 : size_ * 2) * sizeof(T));
        data()[size_++] = value;
    }
    void append(const T* values, size_t n)
    {
        if (n == 0)
            return;
        if (size_ + n > capacity())
            block_.grow(std::max(size_ + n, size_ * 2) * sizeof(T));
        std::memcpy(data() + size_, values, n * sizeof(T));
        size_ += n;
    }

private:
    detail::ZeroBlock block_;
    size_t size_ = 0;
};

} // namespace db
