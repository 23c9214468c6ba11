// The engine's one growable array. std::vector costs a clean build about twenty out-of-line
// functions per element type at the optimisation levels a build script uses (iterator
// wrappers, allocator traits, relocation helpers); this one costs a handful, and the
// engine instantiates it for a few dozen element types.
#pragma once

#include "syntax/core.hpp"
#include "syntax/cstd.hpp"
#include "syntax/fault.hpp"

namespace faultline {

// What a Vec holds, whatever its element type, and the members that need only the
// element's size (vec.cpp): relocatable elements grow, trivial ones are freed and copied
// through these, so that no element type instantiates its own.
class VecBuffer {
   public:
    // The public members that need no element type are here, compiled once: each member of
    // `Vec` is one more that every element type instantiates (one unit -10 M for these five).
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    // The next `n` slots' elements, built by the caller in room already made (`reserve`), counted.
    void count_built(std::size_t n) { size_ += n; }
    // Drops the elements and the buffer without destroying or freeing them, for memory an
    // arena takes back whole.
    void abandon() {
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

   protected:
    VecBuffer() = default;
    // Room for at least `at_least` elements of `elem` bytes (doubling), the elements moved as bytes.
    void grow_bytes(std::size_t at_least, std::size_t elem);
    // The buffer given back (elements already destroyed); empty after.
    void free_bytes(std::size_t elem);
    // The elements destroyed by `destroy`, last first, and the buffer given back: one loop
    // for every element type whose destructor is its own function.
    void free_destroying(void (*destroy)(void*), std::size_t elem);
    // A copy of `other`'s elements as bytes, into this empty one. Inline, with the
    // assignment below: the engine copies no vector of trivial elements, so no clean build
    // compiles them.
    void copy_bytes(const VecBuffer& other, std::size_t elem) {
        if (other.size_ == 0) return;
        data_ = allocate(other.size_ * elem);
        __builtin_memcpy(data_, other.data_, other.size_ * elem);
        size_ = capacity_ = other.size_;
    }
    // Where one more element of `elem` bytes goes, grown first when full (the size is the
    // caller's to count once the element is built).
    void* end_slot(std::size_t elem);
    // The same, counted in the size at once (the element is built there next).
    void* push_slot(std::size_t elem);
    // `other`'s buffer taken over, `other` left empty: a call where a move would be six stores.
    void take_bytes(VecBuffer& other);
    // Assignment of a copy of `other`, and of `other` itself (left empty), as bytes.
    void assign_bytes(const VecBuffer& other, std::size_t elem) {
        if (this == &other) return;
        free_bytes(elem);
        copy_bytes(other, elem);
    }
    void move_bytes(VecBuffer& other, std::size_t elem);

    void* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// An element's destructor as a plain function, for `VecBuffer::free_destroying`.
template <typename T>
void destroy_element(void* element) {
    static_cast<T*>(element)->~T();
}

// Element types that say `using pushed_often = void;`.
template <typename T, typename = void>
constexpr bool is_pushed_often_v = false;
template <typename T>
constexpr bool is_pushed_often_v<T, typename T::pushed_often> = true;

template <typename T>
class Vec : public VecBuffer {
   public:
    using relocatable = void;  // syntax/core.hpp
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    Vec() = default;
    Vec(std::initializer_list<T> values) { append(values.begin(), values.end()); }
    Vec(const Vec& other) {
        if constexpr (__is_trivially_copyable(T))
            copy_bytes(other, sizeof(T));
        else
            append(other.begin(), other.end());
    }
    Vec(Vec&& other) noexcept { take_bytes(other); }
    explicit Vec(std::size_t n) {
        reserve(n);
        while (size_ < n) emplace_back();
    }
    template <typename It>
    Vec(It first, It last) {
        append(first, last);
    }
    ~Vec() { release(); }
    // Trivial elements: assigned by the buffer's out-of-line members, no function per type.
    FAULTLINE_INLINE Vec& operator=(const Vec& other) {
        if constexpr (__is_trivially_copyable(T))
            assign_bytes(other, sizeof(T));
        else
            copy_from(other);
        return *this;
    }
    FAULTLINE_INLINE Vec& operator=(Vec&& other) noexcept {
        if constexpr (__has_trivial_destructor(T))
            move_bytes(other, sizeof(T));
        else
            move_from(other);
        return *this;
    }

    T* data() { return ptr(); }
    const T* data() const { return ptr(); }
    T* begin() { return ptr(); }
    T* end() { return ptr() + size_; }
    const T* begin() const { return ptr(); }
    const T* end() const { return ptr() + size_; }
    T& operator[](std::size_t i) { return ptr()[i]; }
    const T& operator[](std::size_t i) const { return ptr()[i]; }
    T& front() { return ptr()[0]; }
    const T& front() const { return ptr()[0]; }
    T& back() { return ptr()[size_ - 1]; }
    const T& back() const { return ptr()[size_ - 1]; }

    // Checked access and the editing members below serve the tests and tools; a member
    // of a class template costs nothing until something calls it.
    T& at(std::size_t i) {
        if (i >= size_) internal_error("Vec::at: index out of range");
        return ptr()[i];
    }
    const T& at(std::size_t i) const {
        if (i >= size_) internal_error("Vec::at: index out of range");
        return ptr()[i];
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
    void push_back(T&& value) {
        // A trivial element's move is its copy: one instance of emplace_back serves both.
        if constexpr (__is_trivially_copyable(T))
            emplace_back(static_cast<const T&>(value));
        else
            emplace_back(faultline::move(value));
    }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        void* at;
        // The elements pushed in the engine's hot loops keep the room check inline; the rest
        // share one out-of-line check.
        if constexpr (is_relocatable_v<T> && !is_pushed_often_v<T>) {
            at = end_slot(sizeof(T));
        } else {
            if (size_ == capacity_) grow(size_ + 1);
            at = ptr() + size_;
        }
        T* slot = new (at) T(faultline::forward<Args>(args)...);
        ++size_;
        return *slot;
    }
    // A default element: the model's and the syntax's records are appended so and filled in
    // place. Inline, so that no such element type has a function of its own for it.
    FAULTLINE_INLINE T& emplace_back() {
        if constexpr (is_relocatable_v<T> && !is_pushed_often_v<T>)
            return *new (push_slot(sizeof(T))) T();
        else
            return this->template emplace_back<>();
    }
    void pop_back() { ptr()[--size_].~T(); }
    void clear() {
        // Not through pop_back: that would be one more function for every element type.
        if constexpr (!__has_trivial_destructor(T))
            while (size_ > 0) ptr()[--size_].~T();
        size_ = 0;
    }
    FAULTLINE_INLINE void reserve(std::size_t n) {
        if (n > capacity_) grow(n);
    }
    // Room for one more without faulting: false when memory is exhausted.
    bool try_reserve_one() {
        static_assert(is_relocatable_v<T>, "grown in place of a fault only by copying bytes");
        if (size_ < capacity_) return true;
        std::size_t capacity = capacity_ < 4 ? 4 : capacity_ * 2;
        void* fresh = try_regrow(data_, size_ * sizeof(T), capacity_ * sizeof(T), capacity, sizeof(T));
        if (!fresh) return false;
        data_ = fresh;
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
        __builtin_memcpy(static_cast<void*>(ptr() + size_), other.ptr() + from, n * sizeof(T));
        size_ += n;
        other.size_ = from;
    }
    // Appends `n` elements copied as bytes from `bytes`, for elements that own nothing
    // (whose bytes are a copy), into room already made (`reserve`); returns the first.
    T* append_bytes(const void* bytes, std::size_t n) {
        static_assert(is_relocatable_v<T>, "copied as bytes only when relocatable");
        T* at = ptr() + size_;
        __builtin_memcpy(static_cast<void*>(at), bytes, n * sizeof(T));
        size_ += n;
        return at;
    }

   private:
    T* ptr() const { return static_cast<T*>(data_); }
    void copy_from(const Vec& other) {
        // The copy is made before this one's elements go, in case `other` lies among them.
        if (this != &other) {
            Vec copy(other);
            release();
            take_bytes(copy);
        }
    }
    void move_from(Vec& other) {
        if (this != &other) {
            release();
            take_bytes(other);
        }
    }
    // Inline for relocatable elements, which then have no growth function of their own.
    // Every member is one more declaration for each element type to instantiate, so the
    // rare moving growth is a branch of this one.
    void grow(std::size_t at_least) {
        if constexpr (is_relocatable_v<T>) {
            grow_bytes(at_least, sizeof(T));
        } else {
            std::size_t capacity = capacity_ < 4 ? 4 : capacity_ * 2;
            if (capacity < at_least) capacity = at_least;
            T* fresh = static_cast<T*>(allocate_array(capacity, sizeof(T)));
            for (std::size_t i = 0; i < size_; ++i) {
                new (fresh + i) T(faultline::move(ptr()[i]));
                ptr()[i].~T();
            }
            if (data_) faultline::release(data_, capacity_ * sizeof(T));
            data_ = fresh;
            capacity_ = capacity;
        }
    }
    void release() {
        // The elements of the hot loops keep their destructor's call in a loop of their own.
        if constexpr (!__has_trivial_destructor(T) && !is_pushed_often_v<T>) {
            free_destroying(&destroy_element<T>, sizeof(T));
        } else {
            if constexpr (!__has_trivial_destructor(T))
                while (size_ > 0) ptr()[--size_].~T();
            free_bytes(sizeof(T));
        }
    }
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
