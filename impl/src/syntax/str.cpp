#include "syntax/str.hpp"

#include <csetjmp>
#include <cstdio>

namespace faultline {

std::size_t StrView::find(char c, std::size_t from) const {
    for (std::size_t i = from; i < length_; ++i)
        if (text_[i] == c) return i;
    return npos;
}

bool operator==(StrView a, StrView b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool operator<(const Str& a, const Str& b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    return c < 0 || (c == 0 && a.size() < b.size());
}

void Str::init(const char* text, std::size_t length) {
    text_ = inline_;
    length_ = 0;
    inline_[0] = 0;
    append(text, length);
}

Str::Str(std::size_t count, char c) : text_(inline_) {
    inline_[0] = 0;
    reserve(count);
    std::memset(text_, c, count);
    length_ = count;
    text_[count] = 0;
}

void Str::take(Str& other) noexcept {
    if (other.text_ == other.inline_) {
        text_ = inline_;
        std::memcpy(inline_, other.inline_, other.length_ + 1);
    } else {
        text_ = other.text_;
        capacity_ = other.capacity_;
        other.text_ = other.inline_;
    }
    length_ = other.length_;
    other.length_ = 0;
    other.inline_[0] = 0;
}

Str& Str::operator=(Str&& other) noexcept {
    if (this != &other) {
        if (text_ != inline_) std::free(text_);
        take(other);
    }
    return *this;
}

void Str::assign(const char* text, std::size_t length) {
    length_ = 0;
    append(text, length);
}

void Str::reserve(std::size_t wanted) {
    std::size_t have = capacity();
    if (wanted <= have) return;
    std::size_t grown = have * 2;
    if (grown < wanted) grown = wanted;
    if (grown >= std::size_t(-1) / 2) out_of_memory();
    char* fresh = static_cast<char*>(allocate(grown + 1));
    std::memcpy(fresh, text_, length_ + 1);
    if (text_ != inline_) std::free(text_);
    text_ = fresh;
    capacity_ = grown;
}

Str& Str::append(const char* text, std::size_t length) {
    if (length_ + length > capacity()) {
        // `text` may lie inside this string, which growing frees.
        if (text >= text_ && text < text_ + length_) {
            Str copy(text, length);
            return append(copy.text_, copy.length_);
        }
        reserve(length_ + length);
    }
    if (length != 0) std::memmove(text_ + length_, text, length);
    length_ += length;
    text_[length_] = 0;
    return *this;
}

void Str::push_back(char c) {
    if (length_ == capacity()) reserve(length_ + 1);
    text_[length_++] = c;
    text_[length_] = 0;
}

Str Str::substr(std::size_t start, std::size_t count) const {
    return Str(StrView(text_, length_).substr(start, count));
}

std::size_t Str::find(const char* text) const {
    std::size_t n = std::strlen(text);
    if (n > length_) return npos;
    for (std::size_t i = 0; i + n <= length_; ++i)
        if (std::memcmp(text_ + i, text, n) == 0) return i;
    return npos;
}

std::size_t Str::rfind(char c) const {
    for (std::size_t i = length_; i-- > 0;)
        if (text_[i] == c) return i;
    return npos;
}

namespace {

Str concat(StrView a, StrView b) {
    Str out;
    out.reserve(a.size() + b.size());
    out.append(a);
    out.append(b);
    return out;
}

}  // namespace

Str operator+(const Str& a, const Str& b) { return concat(a, b); }

Str operator+(const Str& a, const char* b) { return concat(a, b); }

Str operator+(const char* a, const Str& b) { return concat(a, b); }

Str operator+(const Str& a, char b) { return concat(a, StrView(&b, 1)); }

Str operator+(Str&& a, const Str& b) {
    a.append(b);
    return faultline::move(a);
}

Str operator+(Str&& a, const char* b) {
    a.append(b);
    return faultline::move(a);
}

Str decimal(std::uint64_t value) {
    char digits[20];
    std::size_t n = 0;
    do {
        digits[sizeof digits - ++n] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return Str(digits + sizeof digits - n, n);
}

namespace {

struct Guard {
    std::jmp_buf jump;
    Guard* outer;
};
thread_local Guard* innermost = nullptr;
thread_local char fault_message[1024];

[[noreturn]] void fault(const char* message, std::size_t length) {
    if (length >= sizeof fault_message) length = sizeof fault_message - 1;
    std::memmove(fault_message, message, length);
    fault_message[length] = 0;
    Guard* guard = innermost;
    if (!guard) {
        std::fprintf(stderr, "faultline: %s\n", fault_message);
        std::abort();
    }
    std::longjmp(guard->jump, 1);
}

}  // namespace

const char* guarded(void (*body)(void*), void* context) {
    Guard guard;
    guard.outer = innermost;
    if (setjmp(guard.jump) != 0) {
        innermost = guard.outer;
        return fault_message;
    }
    innermost = &guard;
    body(context);
    innermost = guard.outer;
    return nullptr;
}

void internal_error(const char* message) { fault(message, std::strlen(message)); }

void internal_error(Str message) {
    {
        // Copied out first and freed here: nothing runs this string's destructor after the jump.
        Str dying = faultline::move(message);
        std::size_t length = dying.size() < sizeof fault_message ? dying.size() : sizeof fault_message - 1;
        std::memcpy(fault_message, dying.data(), length);
        fault_message[length] = 0;
    }
    fault(fault_message, std::strlen(fault_message));
}

void out_of_memory() { internal_error("internal error: out of memory in the derive"); }

void* allocate(std::size_t bytes) {
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (!p) out_of_memory();
    return p;
}

void* allocate_array(std::size_t count, std::size_t size) {
    if (count > std::size_t(-1) / size) out_of_memory();
    return allocate(count * size);
}

}  // namespace faultline
