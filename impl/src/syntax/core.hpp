// The few pieces of <utility> and <type_traits> the engine uses. Those headers cost every
// unit of a user's clean build more to parse than all the engine's own headers; these are
// the same few lines the standard library has behind them.
#pragma once

// On the smallest inline members: at the build's -Og each would otherwise be one more
// out-of-line function, compiled for every type that uses it, for less code than its call.
#if defined(__GNUC__) || defined(__clang__)
#define FAULTLINE_INLINE __attribute__((always_inline))
#else
#define FAULTLINE_INLINE
#endif

// Placement new and `std::initializer_list`. <new> and <initializer_list> cost a unit
// about 13 M instructions to parse (nearly all of it the library's configuration header
// behind them), more than any engine header but the largest. In the proc macro's build with
// GCC (FAULTLINE_OWN_DECLS, see syntax/cstd.hpp) they are declared here as libstdc++
// declares them, under its own include guards: a header that includes <initializer_list>
// after this one finds it declared, and none of the engine's files includes <new>. Clang
// and the tests take the headers, and so does a GCC newer than 15: <new> included after
// this placement new would be a redefinition, so the two library headers the engine still
// includes (<cstdio> and <csetjmp>, in str.cpp) must not bring it in, as libstdc++ 12's do
// not and as those of the releases up to 15 are not known to.
#if defined(FAULTLINE_OWN_DECLS) && defined(__GNUC__) && !defined(__clang__) && __GNUC__ <= 15 && !defined(_NEW) && \
    !defined(_INITIALIZER_LIST)
#define FAULTLINE_OWN_LANGUAGE_DECLS
inline void* operator new(decltype(sizeof 0), void* at) noexcept { return at; }
inline void operator delete(void*, void*) noexcept {}

#define _INITIALIZER_LIST
namespace std {
template <class E>
class initializer_list {
   public:
    using value_type = E;
    using reference = const E&;
    using const_reference = const E&;
    using size_type = decltype(sizeof 0);
    using iterator = const E*;
    using const_iterator = const E*;

    constexpr initializer_list() noexcept : array_(nullptr), len_(0) {}
    constexpr size_type size() const noexcept { return len_; }
    constexpr const E* begin() const noexcept { return array_; }
    constexpr const E* end() const noexcept { return array_ + len_; }

   private:
    // The compiler builds a list through this constructor, from the array and its length in
    // this order.
    constexpr initializer_list(const E* array, size_type len) : array_(array), len_(len) {}
    const E* array_;
    size_type len_;
};
}  // namespace std
#else
#include <initializer_list>
#include <new>
#endif

namespace faultline {

template <typename T>
struct RemoveReference {
    using type = T;
};
template <typename T>
struct RemoveReference<T&> {
    using type = T;
};
template <typename T>
struct RemoveReference<T&&> {
    using type = T;
};

// Called qualified (`faultline::move`), so that argument-dependent lookup never brings
// in std::move beside it where a test's element type comes from the standard library.
template <typename T>
constexpr typename RemoveReference<T>::type&& move(T&& value) noexcept {
    return static_cast<typename RemoveReference<T>::type&&>(value);
}
template <typename T>
FAULTLINE_INLINE constexpr T&& forward(typename RemoveReference<T>::type& value) noexcept {
    return static_cast<T&&>(value);
}
template <typename T>
constexpr T&& forward(typename RemoveReference<T>::type&& value) noexcept {
    return static_cast<T&&>(value);
}
template <typename T>
void swap(T& a, T& b) noexcept {
    T t = faultline::move(a);
    a = faultline::move(b);
    b = faultline::move(t);
}

template <bool B, typename T = void>
struct EnableIf {};
template <typename T>
struct EnableIf<true, T> {
    using type = T;
};
template <bool B, typename T = void>
using enable_if_t = typename EnableIf<B, T>::type;

template <typename A, typename B>
constexpr bool is_same_v = false;
template <typename A>
constexpr bool is_same_v<A, A> = true;

// Whether a T moves to another address by copying its bytes, which is how a Vec grows
// such elements (one memcpy, in one function for all of them): trivially copyable types,
// and those that say so with `using relocatable = void;`, which holds for a type whose
// members all are (none may point into the object itself; a Str's pointer stays null while
// its text is inline for this reason). The standard library's strings are not.
template <typename T, typename = void>
constexpr bool is_relocatable_v = __is_trivially_copyable(T);
template <typename T>
constexpr bool is_relocatable_v<T, typename T::relocatable> = true;

template <typename T>
struct RemoveConst {
    using type = T;
};
template <typename T>
struct RemoveConst<const T> {
    using type = T;
};
template <typename T>
using remove_const_t = typename RemoveConst<T>::type;

// Two values, ordered by the first and then the second, like std::pair.
template <typename A, typename B>
struct Pair {
    A first;
    B second;
};
template <typename A, typename B>
constexpr bool is_relocatable_v<Pair<A, B>, void> = is_relocatable_v<A>&& is_relocatable_v<B>;
template <typename A, typename B>
bool operator==(const Pair<A, B>& x, const Pair<A, B>& y) {
    return x.first == y.first && x.second == y.second;
}
template <typename A, typename B>
bool operator!=(const Pair<A, B>& x, const Pair<A, B>& y) {
    return !(x == y);
}
template <typename A, typename B>
FAULTLINE_INLINE inline bool operator<(const Pair<A, B>& x, const Pair<A, B>& y) {
    return x.first < y.first || (!(y.first < x.first) && x.second < y.second);
}

}  // namespace faultline
