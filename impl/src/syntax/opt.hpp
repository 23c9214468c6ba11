// An optional value. std::optional's layered storage costs a clean build a dozen small
// functions per value type; the engine needs only these few.
#pragma once

#include "syntax/core.hpp"

namespace faultline {

template <typename T>
class Opt {
   public:
    Opt() {}
    Opt(T value) : has_(true) { new (&value_) T(faultline::move(value)); }
    Opt(const Opt& other) : has_(other.has_) {
        if (has_) new (&value_) T(other.value_);
    }
    Opt(Opt&& other) noexcept : has_(other.has_) {
        if (has_) new (&value_) T(faultline::move(other.value_));
    }
    ~Opt() { reset(); }
    // Each form builds the value in place once: through a by-value `Opt`, assigning a value
    // was three moves and three destructions at every call.
    Opt& operator=(const Opt& other) {
        if (this != &other) {
            if (other.has_)
                emplace(other.value_);
            else
                reset();
        }
        return *this;
    }
    Opt& operator=(Opt&& other) noexcept {
        if (this != &other) {
            if (other.has_)
                emplace(faultline::move(other.value_));
            else
                reset();
        }
        return *this;
    }
    // Its own value assigned back is left as it is: emplacing would destroy it first.
    Opt& operator=(T&& value) {
        if (!has_ || &value != &value_) emplace(faultline::move(value));
        return *this;
    }
    Opt& operator=(const T& value) {
        if (!has_ || &value != &value_) emplace(value);
        return *this;
    }

    bool has_value() const { return has_; }
    explicit operator bool() const { return has_; }
    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }
    T& value() { return value_; }
    const T& value() const { return value_; }

    T value_or(T fallback) const { return has_ ? value_ : fallback; }

    template <typename... Args>
    T& emplace(Args&&... args) {
        reset();
        new (&value_) T(faultline::forward<Args>(args)...);
        has_ = true;
        return value_;
    }
    void reset() {
        if (has_) value_.~T();
        has_ = false;
    }

   private:
    union {
        T value_;
    };
    bool has_ = false;
};
template <typename T>
constexpr bool is_relocatable_v<Opt<T>, void> = is_relocatable_v<T>;

}  // namespace faultline
