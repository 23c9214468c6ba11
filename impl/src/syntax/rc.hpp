// Shared ownership for the engine's immutable trees (group contents, parsed types), with
// a plain count: the engine runs on one thread, so std::shared_ptr's atomic counts, weak
// references and type-erased control blocks are paid for at every clean build and never used.
#pragma once

#include "syntax/core.hpp"
#include "syntax/cstd.hpp"
#include "syntax/fault.hpp"

namespace faultline {

// One box type for `Rc<T>` and `Rc<const T>`, so the const conversion shares it.
template <typename V>
struct RcBox {
    std::size_t count;
    V value;
};

// The count's upkeep, one for `Rc<T>` and `Rc<const T>`.
template <typename V>
class RcBase {
   protected:
    using Box = RcBox<V>;
    void retain() {
        if (box_) ++box_->count;
    }
    void reset_box() {
        if (box_ && --box_->count == 0) {
            box_->~Box();
            release(box_, sizeof(Box));
        }
        box_ = nullptr;
    }
    Box* box_ = nullptr;
};

template <typename T>
class Rc : private RcBase<remove_const_t<T>> {
    using Value = remove_const_t<T>;
    using Base = RcBase<Value>;
    using Base::box_;
    using Base::retain;
    using typename Base::Box;
    template <typename>
    friend class Rc;

   public:
    using relocatable = void;  // syntax/core.hpp
    Rc() = default;
    Rc(std::nullptr_t) {}
    Rc(const Rc& other) {
        box_ = other.box_;
        retain();
    }
    Rc(Rc&& other) noexcept {
        box_ = other.box_;
        other.box_ = nullptr;
    }
    // Rc<Type> to Rc<const Type>.
    template <typename U, typename = enable_if_t<is_same_v<const U, T> && !is_same_v<U, T>>>
    Rc(Rc<U> other) {
        box_ = other.box_;
        other.box_ = nullptr;
    }
    FAULTLINE_INLINE ~Rc() { this->reset_box(); }
    Rc& operator=(Rc other) noexcept {
        Box* held = box_;
        box_ = other.box_;
        other.box_ = held;
        return *this;
    }

    template <typename... Args>
    static Rc make(Args&&... args) {
        Rc rc;
        rc.box_ = new (allocate(sizeof(Box))) Box{1, Value(faultline::forward<Args>(args)...)};
        return rc;
    }

    T* get() const { return box_ ? &box_->value : nullptr; }
    T& operator*() const { return box_->value; }
    T* operator->() const { return &box_->value; }
    explicit operator bool() const { return box_ != nullptr; }
    std::size_t use_count() const { return box_ ? box_->count : 0; }
    void reset() { this->reset_box(); }
    friend bool operator==(const Rc& a, std::nullptr_t) { return a.box_ == nullptr; }
    friend bool operator!=(const Rc& a, std::nullptr_t) { return a.box_ != nullptr; }
};

template <typename T, typename... Args>
FAULTLINE_INLINE inline Rc<T> make_rc(Args&&... args) {
    return Rc<T>::make(faultline::forward<Args>(args)...);
}

}  // namespace faultline
