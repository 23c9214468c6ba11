// The C library's few functions and types the engine uses, as `cstd::` names.
//
// The proc macro's build (impl/build.rs) sets FAULTLINE_OWN_DECLS for GCC and clang: the
// types then come from the compiler's own macros and the functions from its builtins,
// which compile to the same library calls, so that no unit of a user's clean build parses
// <cstdlib>, <cstring>, <cstdint> and <cstddef> (about 1 % of the engine's compile). The
// tests, tools and other compilers take the standard headers.
#pragma once

#include "syntax/core.hpp"

#if defined(FAULTLINE_OWN_DECLS) && defined(__GNUC__) && defined(__SIZE_TYPE__) && defined(__UINT8_TYPE__) && \
    defined(__UINT32_TYPE__) && defined(__UINT64_TYPE__) && defined(__UINTPTR_TYPE__)
// The same typedefs the standard headers make: a second one, if a header adds it, is
// the same declaration again.
namespace std {
typedef __SIZE_TYPE__ size_t;
typedef __UINT8_TYPE__ uint8_t;
typedef __UINT32_TYPE__ uint32_t;
typedef __UINT64_TYPE__ uint64_t;
typedef __UINTPTR_TYPE__ uintptr_t;
typedef decltype(nullptr) nullptr_t;
}  // namespace std

namespace faultline::cstd {
FAULTLINE_INLINE inline void* malloc(std::size_t n) { return __builtin_malloc(n); }
FAULTLINE_INLINE inline void* realloc(void* p, std::size_t n) { return __builtin_realloc(p, n); }
FAULTLINE_INLINE inline void free(void* p) { __builtin_free(p); }
FAULTLINE_INLINE inline void* memcpy(void* to, const void* from, std::size_t n) {
    return __builtin_memcpy(to, from, n);
}
FAULTLINE_INLINE inline void* memmove(void* to, const void* from, std::size_t n) {
    return __builtin_memmove(to, from, n);
}
FAULTLINE_INLINE inline void* memset(void* to, int c, std::size_t n) { return __builtin_memset(to, c, n); }
FAULTLINE_INLINE inline int memcmp(const void* a, const void* b, std::size_t n) { return __builtin_memcmp(a, b, n); }
FAULTLINE_INLINE inline std::size_t strlen(const char* s) { return __builtin_strlen(s); }
FAULTLINE_INLINE inline int strncmp(const char* a, const char* b, std::size_t n) { return __builtin_strncmp(a, b, n); }
FAULTLINE_INLINE inline const char* strchr(const char* s, int c) { return __builtin_strchr(s, c); }
FAULTLINE_INLINE inline const void* memchr(const void* s, int c, std::size_t n) { return __builtin_memchr(s, c, n); }
[[noreturn]] FAULTLINE_INLINE inline void abort() { __builtin_abort(); }
}  // namespace faultline::cstd
#else
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace faultline::cstd {
using std::abort;
using std::free;
using std::malloc;
using std::memchr;
using std::memcmp;
using std::memcpy;
using std::memmove;
using std::memset;
using std::realloc;
using std::strchr;
using std::strlen;
using std::strncmp;
}  // namespace faultline::cstd
#endif
