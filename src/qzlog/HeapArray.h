// A growable array of plain values on the C heap, for the Sys.dat reader and
// QZ_Log.dll. It neither throws nor calls into the C++ runtime library, so the
// DLL links without it (a few hundred bytes of our own code in place of about
// 250 KB of runtime). Running out of memory is not an exception here: the
// array remembers it, every later change is ignored, and the owner asks
// Failed() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

template <class T> class HeapArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved with memcpy");

public:
    HeapArray() = default;
    HeapArray(HeapArray&& other) noexcept
        : data_(other.data_), size_(other.size_), capacity_(other.capacity_), failed_(other.failed_)
    {
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
        other.failed_ = false;
    }
    HeapArray& operator=(HeapArray&& other) noexcept
    {
        if (this != &other) {
            std::free(data_);
            data_ = other.data_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            failed_ = other.failed_;
            other.data_ = nullptr;
            other.size_ = other.capacity_ = 0;
            other.failed_ = false;
        }
        return *this;
    }
    HeapArray(const HeapArray&) = delete;
    HeapArray& operator=(const HeapArray&) = delete;
    ~HeapArray() { std::free(data_); }

    T* Data() { return data_; }
    const T* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    bool Failed() const { return failed_; }

    // Room for n elements in all; false (and Failed) when memory ran out.
    bool Reserve(std::size_t n)
    {
        if (failed_)
            return false;
        if (n <= capacity_)
            return true;
        if (n > SIZE_MAX / sizeof(T))
            return Fail();
        T* grown = static_cast<T*>(std::realloc(data_, n * sizeof(T)));
        if (grown == nullptr)
            return Fail();
        data_ = grown;
        capacity_ = n;
        return true;
    }

    void Push(const T& value)
    {
        if (size_ == capacity_ && !Reserve(Grown(1)))
            return;
        data_[size_++] = value;
    }

    void Append(const T* values, std::size_t n)
    {
        if (n == 0 || (n > capacity_ - size_ && !Reserve(Grown(n))))
            return;
        std::memcpy(data_ + size_, values, n * sizeof(T));
        size_ += n;
    }

    // n elements, the new ones zero.
    void Resize(std::size_t n)
    {
        if (n > size_) {
            if (!Reserve(n))
                return;
            std::memset(data_ + size_, 0, (n - size_) * sizeof(T));
        }
        size_ = n;
    }

    void RemoveLast()
    {
        if (size_ > 0)
            --size_;
    }

    std::u16string_view View() const requires std::is_same_v<T, char16_t>
    {
        return std::u16string_view(data_, size_);
    }

private:
    bool Fail()
    {
        failed_ = true;
        return false;
    }

    // Doubling keeps appends linear; the sum saturates, and Reserve refuses it.
    std::size_t Grown(std::size_t more) const
    {
        const std::size_t need = size_ + more < size_ ? SIZE_MAX : size_ + more;
        const std::size_t doubled = capacity_ > SIZE_MAX / 2 ? SIZE_MAX : capacity_ * 2;
        return need > doubled ? need : (doubled < 16 ? 16 : doubled);
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool failed_ = false;
};
