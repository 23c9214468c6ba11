// The engine's one growable array. std::vector costs a clean build about twenty out-of-line
// functions per element type at the optimisation levels a build script uses (iterator
// wrappers, allocator traits, relocation helpers); this one costs a handful, and the
// engine instantiates it for a few dozen element types.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <new>

#include "syntax/core.hpp"
#include "syntax/fault.hpp"

namespace faultline {

// The growth of every Vec of relocatable elements, so that no element type instantiates
// its own: `data` (`size` of `capacity` elements of `elem` bytes) moved to a buffer of at
// least `at_least`, doubling; `capacity` updated.
void* grow_relocatable(void* data, std::size_t size, std::size_t& capacity, std::size_t at_least, std::size_t elem);
// `release` of a buffer that may be null.
void free_buffer(void* data, std::size_t bytes);
// A fresh buffer holding `bytes` bytes of `data`; null for none.
void* copy_buffer(const void* data, std::size_t bytes);

template <typename T>
class Vec {
   public:
    using relocatable = void;  // syntax/core.hpp
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    Vec() = default;
    Vec(std::initializer_list<T> values) { append(values.begin(), values.end()); }
    Vec(const Vec& other) {
        // Bytes copied by one out-of-line function, not a loop for every such element type.
        if constexpr (__is_trivially_copyable(T)) {
            data_ = static_cast<T*>(copy_buffer(other.data_, other.size_ * sizeof(T)));
            size_ = capacity_ = other.size_;
        } else {
            append(other.begin(), other.end());
        }
    }
    Vec(Vec&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }
    explicit Vec(std::size_t n) {
        reserve(n);
        while (size_ < n) emplace_back();
    }
    template <typename It>
    Vec(It first, It last) {
        append(first, last);
    }
    ~Vec() {
        // Trivial elements: one out-of-line function frees every such vector's buffer.
        if constexpr (__has_trivial_destructor(T))
            free_buffer(data_, capacity_ * sizeof(T));
        else
            release();
    }
    Vec& operator=(const Vec& other) {
        if (this != &other) {
            Vec copy(other);
            swap(copy);
        }
        return *this;
    }
    Vec& operator=(Vec&& other) noexcept {
        if (this != &other) {
            release();
            data_ = other.data_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            other.data_ = nullptr;
            other.size_ = other.capacity_ = 0;
        }
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& front() { return data_[0]; }
    const T& front() const { return data_[0]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    // Checked access and the editing members below serve the tests and tools; a member
    // of a class template costs nothing until something calls it.
    T& at(std::size_t i) {
        if (i >= size_) internal_error("Vec::at: index out of range");
        return data_[i];
    }
    const T& at(std::size_t i) const {
        if (i >= size_) internal_error("Vec::at: index out of range");
        return data_[i];
    }
    void resize(std::size_t n) {
        while (size_ > n) pop_back();
        reserve(n);
        while (size_ < n) emplace_back();
    }
    T* erase(T* first, T* last) {
        T* out = first;
        for (T* in = last; in != end(); ++in, ++out) *out = faultline::move(*in);
        while (end() != out) pop_back();
        return first;
    }
    T* erase(T* at) { return erase(at, at + 1); }
    template <typename It>
    void assign(It first, It last) {
        clear();
        append(first, last);
    }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(faultline::move(value)); }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == capacity_) {
            // Inline for relocatable elements, so that their types have no growth function.
            if constexpr (is_relocatable_v<T>)
                data_ = static_cast<T*>(grow_relocatable(data_, size_, capacity_, size_ + 1, sizeof(T)));
            else
                grow(size_ + 1);
        }
        T* slot = new (data_ + size_) T(faultline::forward<Args>(args)...);
        ++size_;
        return *slot;
    }
    void pop_back() { data_[--size_].~T(); }
    void clear() {
        // Not through pop_back: that would be one more function for every element type.
        if constexpr (!__has_trivial_destructor(T))
            while (size_ > 0) data_[--size_].~T();
        size_ = 0;
    }
    void reserve(std::size_t n) {
        if (n > capacity_) grow(n);
    }
    // Room for one more without faulting: false when memory is exhausted.
    bool try_reserve_one() {
        static_assert(is_relocatable_v<T>, "grown in place of a fault only by copying bytes");
        if (size_ < capacity_) return true;
        std::size_t capacity = capacity_ < 4 ? 4 : capacity_ * 2;
        void* fresh = regrow(data_, size_ * sizeof(T), capacity_ * sizeof(T), capacity, sizeof(T), true);
        if (!fresh) return false;
        data_ = static_cast<T*>(fresh);
        capacity_ = capacity;
        return true;
    }
    // Only appending is needed: every caller inserts at the end.
    template <typename It>
    void append(It first, It last) {
        for (; first != last; ++first) emplace_back(*first);
    }
    // Moves `other`'s elements from `from` on to the end as bytes; `other` keeps the rest.
    void append_relocated(Vec& other, std::size_t from = 0) {
        static_assert(is_relocatable_v<T>, "moved as bytes only when relocatable");
        if (other.size_ <= from) return;
        std::size_t n = other.size_ - from;
        reserve(size_ + n);
        __builtin_memcpy(static_cast<void*>(data_ + size_), other.data_ + from, n * sizeof(T));
        size_ += n;
        other.size_ = from;
    }
    // Drops the elements and the buffer without destroying or freeing them, for memory an
    // arena takes back whole.
    void abandon() {
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
    void swap(Vec& other) noexcept {
        faultline::swap(data_, other.data_);
        faultline::swap(size_, other.size_);
        faultline::swap(capacity_, other.capacity_);
    }

   private:
    // Inline: a relocatable element type then has no growth function of its own.
    __attribute__((always_inline)) void grow(std::size_t at_least) {
        if constexpr (is_relocatable_v<T>)
            data_ = static_cast<T*>(grow_relocatable(data_, size_, capacity_, at_least, sizeof(T)));
        else
            grow_moving(at_least);
    }
    void grow_moving(std::size_t at_least) {
        {
            std::size_t capacity = capacity_ < 4 ? 4 : capacity_ * 2;
            if (capacity < at_least) capacity = at_least;
            T* fresh = static_cast<T*>(allocate_array(capacity, sizeof(T)));
            for (std::size_t i = 0; i < size_; ++i) {
                new (fresh + i) T(faultline::move(data_[i]));
                data_[i].~T();
            }
            if (data_) faultline::release(data_, capacity_ * sizeof(T));
            data_ = fresh;
            capacity_ = capacity;
        }
    }
    void release() {
        // The loop of `clear`, not a call: one function less for every element type.
        while (size_ > 0) data_[--size_].~T();
        free_buffer(data_, capacity_ * sizeof(T));
        data_ = nullptr;
        capacity_ = 0;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

template <typename T>
bool operator==(const Vec<T>& a, const Vec<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}
template <typename T>
bool operator!=(const Vec<T>& a, const Vec<T>& b) {
    return !(a == b);
}

}  // namespace faultline
