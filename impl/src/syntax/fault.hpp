// Faults of the derive itself: a broken invariant of the engine, or memory exhausted.
//
// The engine is built without exceptions (every clean build of a user's crate compiles it,
// and unwinding code is about a tenth of that compile), so a fault leaves by longjmp to
// the innermost `guarded` call, which returns its message. Nothing between the fault and
// the guard is destroyed: what the derive allocated up to then is not freed, and nothing else
// is touched, since the engine holds no locks or files and its one cache (quote.cpp) is
// consistent at every allocation; under an `ArenaScope` (below) even that memory comes
// back when the scope ends. A fault with no guard to reach aborts.
#pragma once

#include "syntax/cstd.hpp"

namespace faultline {

[[noreturn]] void internal_error(const char* message);
[[noreturn]] void out_of_memory();

// The engine's memory: never null (exhaustion is a fault), given back with `release` and
// the size it was asked for. From malloc, or from this thread's arena while one lives.
void* allocate(std::size_t bytes);
// `count` elements of `size` bytes, the product checked. Inline: only element types that
// are not relocatable need it, and the engine has none.
inline void* allocate_array(std::size_t count, std::size_t size) {
    if (count > std::size_t(-1) / size) out_of_memory();
    return allocate(count * size);
}
// A buffer of `count` elements of `size` bytes that holds the first `used` bytes of `data`
// (a block of `data_bytes`, released), or null with `data` kept when memory is exhausted:
// growth that must not fault (`Vec::try_reserve_one`). Ordinary growth is `VecBuffer`'s.
void* try_regrow(void* data, std::size_t used, std::size_t data_bytes, std::size_t count, std::size_t size);
// As `allocate`, but null when memory is exhausted.
void* try_allocate(std::size_t bytes);
void release(void* block, std::size_t bytes);

// Whether this thread's engine memory comes from an arena now.
bool in_arena();

// While one lives, this thread's engine memory comes from one arena, all of it freed when
// the arena dies: a derive call makes and frees thousands of small blocks, which malloc
// and free made a sixth of its run, and a fault's memory is freed with the rest. Nothing
// allocated under it may outlive it. Under AddressSanitizer it does nothing, so that every
// block stays checked.
class ArenaScope {
   public:
    ArenaScope();
    ~ArenaScope();
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;

   private:
    void* arena_;
    void* outer_;
};

// This thread's arena left (its memory then comes from malloc) until `enter_arena` is given
// what `leave_arena` returned: for the little that outlives a derive call, the groups
// quote.cpp builds once per thread.
void* leave_arena();
void enter_arena(void* held);

// Runs `body(context)`. Null when it returned; when it faulted, the fault's message, which
// stays valid until the next fault on this thread.
const char* guarded(void (*body)(void*), void* context);

template <typename F>
const char* run_guarded(F& body) {
    return guarded([](void* f) { (*static_cast<F*>(f))(); }, &body);
}

}  // namespace faultline
