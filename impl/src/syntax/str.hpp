// The engine's one string type and a view into one. <string> and <string_view> cost every
// unit of a user's clean build far more to parse than the engine's own uses of them need;
// these keep the same short-string layout (identifiers fit inline, so copying a token
// allocates nothing) with the non-trivial members compiled once, in str.cpp.
#pragma once

#include "syntax/core.hpp"
#include "syntax/cstd.hpp"
#include "syntax/fault.hpp"

namespace faultline {

// A run of bytes owned by someone else.
class StrView {
   public:
    using relocatable = void;  // syntax/core.hpp
    static constexpr std::size_t npos = std::size_t(-1);

    constexpr StrView() = default;
    constexpr StrView(const char* text, std::size_t length) : text_(text), length_(length) {}
    StrView(const char* text) : text_(text), length_(cstd::strlen(text)) {}

    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    const char* data() const { return text_; }
    const char* begin() const { return text_; }
    const char* end() const { return text_ + length_; }
    char operator[](std::size_t i) const { return text_[i]; }
    char front() const { return text_[0]; }
    char back() const { return text_[length_ - 1]; }
    // Like the standard view's, but a start past the end gives an empty view.
    StrView substr(std::size_t start, std::size_t count = npos) const {
        if (start > length_) start = length_;
        if (count > length_ - start) count = length_ - start;
        return StrView(text_ + start, count);
    }
    void remove_prefix(std::size_t n) {
        text_ += n;
        length_ -= n;
    }
    std::size_t find(char c, std::size_t from = 0) const;

   private:
    const char* text_ = "";
    std::size_t length_ = 0;
};

class Str {
    // The standard library's strings (and views) meet these at the tests' edges: taken in
    // and handed out by conversion, without the engine naming their header.
    template <typename S>
    using if_std_string = enable_if_t<sizeof(typename S::traits_type) != 0, int>;
    template <typename S>
    using if_made_from_bytes =
        enable_if_t<!is_same_v<S, Str> && !is_same_v<S, StrView> && __is_constructible(S, const char*, std::size_t),
                    int>;

   public:
    using relocatable = void;  // syntax/core.hpp; see `heap_`
    static constexpr std::size_t npos = std::size_t(-1);
    // Text up to this long is kept inline: such a string owns nothing.
    static constexpr std::size_t INLINE = 15;

    Str() noexcept : heap_(nullptr), length_(0) { inline_[0] = 0; }
    Str(const char* text) { init(text, cstd::strlen(text)); }
    Str(const char* text, std::size_t length) { init(text, length); }
    Str(std::size_t count, char c);
    explicit Str(StrView view) { init(view.data(), view.size()); }
    template <typename S, if_std_string<S> = 0>
    Str(const S& other) {
        init(other.data(), other.size());
    }
    Str(const Str& other);
    Str(Str&& other) noexcept { take(other); }
    ~Str() {
        if (heap_) release(heap_, capacity_ + 1);
    }
    Str& operator=(const Str& other) {
        if (this != &other) assign(other.ptr(), other.length_);
        return *this;
    }
    Str& operator=(Str&& other) noexcept;
    Str& operator=(const char* text) {
        assign(text, cstd::strlen(text));
        return *this;
    }

    template <typename S, if_made_from_bytes<S> = 0>
    operator S() const {
        return S(ptr(), length_);
    }
    operator StrView() const { return StrView(ptr(), length_); }

    std::size_t size() const { return length_; }
    std::size_t length() const { return length_; }
    bool empty() const { return length_ == 0; }
    const char* data() const { return ptr(); }
    const char* c_str() const { return ptr(); }
    char* begin() { return ptr(); }
    char* end() { return ptr() + length_; }
    const char* begin() const { return ptr(); }
    const char* end() const { return ptr() + length_; }
    char& operator[](std::size_t i) { return ptr()[i]; }
    char operator[](std::size_t i) const { return ptr()[i]; }
    char front() const { return ptr()[0]; }
    char back() const { return ptr()[length_ - 1]; }

    void clear() {
        length_ = 0;
        ptr()[0] = 0;
    }
    void reserve(std::size_t capacity);
    Str& append(const char* text, std::size_t length);
    Str& append(StrView view) { return append(view.data(), view.size()); }
    Str& append(const Str& other) { return append(other.ptr(), other.length_); }
    Str& append(const char* text) { return append(text, cstd::strlen(text)); }
    void push_back(char c);
    Str& operator+=(char c) {
        push_back(c);
        return *this;
    }
    Str& operator+=(const char* text) { return append(text); }
    Str& operator+=(const Str& other) { return append(other); }
    Str& operator+=(StrView view) { return append(view); }

    Str substr(std::size_t start, std::size_t count = npos) const;
    std::size_t find(char c, std::size_t from = 0) const { return StrView(*this).find(c, from); }
    // Only the tests look for text; inline, so that no clean build compiles it.
    std::size_t find(const char* text) const {
        std::size_t n = cstd::strlen(text);
        if (n > length_) return npos;
        for (std::size_t i = 0; i + n <= length_; ++i)
            if (cstd::memcmp(ptr() + i, text, n) == 0) return i;
        return npos;
    }
    std::size_t rfind(char c) const;
    bool starts_with(StrView prefix) const {
        return prefix.size() <= length_ && cstd::memcmp(ptr(), prefix.data(), prefix.size()) == 0;
    }

    void assign(const char* text, std::size_t length);

    // Whether the text lives in a block of its own (longer than INLINE): what a byte
    // copy of this string would share, and so what a copy must take up anew.
    bool on_heap() const { return heap_ != nullptr; }

   private:
    void init(const char* text, std::size_t length);
    void take(Str& other) noexcept;
    std::size_t capacity() const { return heap_ ? capacity_ : INLINE; }
    char* ptr() { return heap_ ? heap_ : inline_; }
    const char* ptr() const { return heap_ ? heap_ : inline_; }

    // Null while the text fits inline: no pointer into itself, so a Str (and what holds
    // one) moves by copying its bytes, which is how a Vec grows.
    // Both set by every constructor itself (`init`, `take`): a default here would be
    // stored first and then again in each of them.
    char* heap_;
    std::size_t length_;
    union {
        std::size_t capacity_;
        char inline_[INLINE + 1];
    };
};

bool operator==(StrView a, StrView b);
inline bool operator==(const Str& a, const Str& b) { return StrView(a) == StrView(b); }
// Against a word, mostly the engine's own: compared as it is read, no length taken first.
bool operator==(const Str& a, const char* b);
inline bool operator==(const char* a, const Str& b) { return b == a; }
inline bool operator!=(const Str& a, const Str& b) { return !(a == b); }
inline bool operator!=(const Str& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const Str& b) { return !(a == b); }
bool operator<(const Str& a, const Str& b);
inline bool operator>(const Str& a, const Str& b) { return b < a; }

Str operator+(const char* a, const Str& b);
Str operator+(const Str& a, char b);
Str operator+(Str&& a, const char* b);
// The forms the engine itself never calls are inline, so that no clean build compiles them.
inline Str operator+(Str&& a, const Str& b) { return faultline::move(a.append(b)); }
inline Str operator+(const Str& a, const Str& b) { return Str(a) + b; }
inline Str operator+(const Str& a, const char* b) { return Str(a) + b; }

// Decimal digits of `value`.
Str decimal(std::uint64_t value);

// A fault with a built message (syntax/fault.hpp).
[[noreturn]] void internal_error(Str message);

}  // namespace faultline
