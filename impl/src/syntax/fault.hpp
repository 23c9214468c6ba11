// Faults of the derive itself: a broken invariant of the engine, or memory exhausted.
//
// The engine is built without exceptions (every clean build of a user's crate compiles it,
// and unwinding code is about a tenth of that compile), so a fault leaves by longjmp to
// the innermost `guarded` call, which returns its message. Nothing between the fault and
// the guard is destroyed: what the derive allocated up to then is leaked, and nothing else
// is touched, since the engine holds no locks or files and its one cache (quote.cpp) is
// consistent at every allocation. A fault with no guard to reach aborts.
#pragma once

#include <cstddef>

namespace faultline {

[[noreturn]] void internal_error(const char* message);
[[noreturn]] void out_of_memory();

// Memory from malloc that is never null: exhaustion is a fault. Freed with std::free.
void* allocate(std::size_t bytes);
// `count` elements of `size` bytes, the product checked.
void* allocate_array(std::size_t count, std::size_t size);

// Runs `body(context)`. Null when it returned; when it faulted, the fault's message, which
// stays valid until the next fault on this thread.
const char* guarded(void (*body)(void*), void* context);

template <typename F>
const char* run_guarded(F& body) {
    return guarded([](void* f) { (*static_cast<F*>(f))(); }, &body);
}

}  // namespace faultline
