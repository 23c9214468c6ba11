#include "syntax/str.hpp"

#include <csetjmp>
#include <cstdio>

#include "syntax/cstd.hpp"

namespace faultline {

std::size_t StrView::find(char c, std::size_t from) const {
    // The library's search reads a word at a time, where a loop here read one byte.
    const void* at = from < length_ ? cstd::memchr(text_ + from, c, length_ - from) : nullptr;
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text_) : npos;
}

bool operator==(StrView a, StrView b) {
    return a.size() == b.size() && (a.empty() || cstd::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool operator==(const Str& a, const char* b) {
    const char* p = a.data();
    std::size_t n = a.size();
    // `b` ends at its first NUL, which is never read past.
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] == 0 || p[i] != b[i]) return false;
    return b[n] == 0;
}

bool operator<(const Str& a, const Str& b) {
    // A string's data is never null, so an empty compare needs no case of its own.
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    int c = cstd::memcmp(a.data(), b.data(), n);
    return c < 0 || (c == 0 && a.size() < b.size());
}

// Every Str built from text comes here, a few hundred times per derive.
void Str::init(const char* text, std::size_t length) {
    length_ = length;
    char* p = inline_;
    heap_ = nullptr;
    if (length > INLINE) {
        if (length >= std::size_t(-1) / 2) out_of_memory();
        p = heap_ = static_cast<char*>(allocate(length + 1));
        capacity_ = length;
    }
    if (length != 0) cstd::memcpy(p, text, length);
    p[length] = 0;
}

// Out of line, and an inline text copied as the string's bytes, without a length's copy.
Str::Str(const Str& other) {
    if (other.heap_) {
        init(other.heap_, other.length_);
        return;
    }
    cstd::memcpy(static_cast<void*>(this), &other, sizeof(Str));
}

Str::Str(std::size_t count, char c) : heap_(nullptr), length_(0) {
    inline_[0] = 0;
    reserve(count);
    cstd::memset(ptr(), c, count);
    length_ = count;
    ptr()[count] = 0;
}

void Str::take(Str& other) noexcept {
    heap_ = other.heap_;
    length_ = other.length_;
    cstd::memcpy(inline_, other.inline_, sizeof inline_);
    other.heap_ = nullptr;
    other.length_ = 0;
    other.inline_[0] = 0;
}

Str& Str::operator=(Str&& other) noexcept {
    if (this != &other) {
        if (heap_) release(heap_, capacity_ + 1);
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
    cstd::memcpy(fresh, ptr(), length_ + 1);
    if (heap_) release(heap_, capacity_ + 1);
    heap_ = fresh;
    capacity_ = grown;
}

Str& Str::append(const char* text, std::size_t length) {
    if (length_ + length > capacity()) {
        // `text` may lie inside this string, whose bytes growing moves: it is found again at
        // the same place in the new buffer (1 + its offset; 0 when it lies elsewhere).
        const char* p = ptr();
        std::size_t inside = text >= p && text < p + length_ ? static_cast<std::size_t>(text - p) + 1 : 0;
        reserve(length_ + length);
        if (inside) text = ptr() + (inside - 1);
    }
    char* p = ptr();
    if (length != 0) cstd::memmove(p + length_, text, length);
    length_ += length;
    p[length_] = 0;
    return *this;
}

void Str::push_back(char c) {
    if (length_ == capacity()) reserve(length_ + 1);
    char* p = ptr();
    p[length_++] = c;
    p[length_] = 0;
}

Str Str::substr(std::size_t start, std::size_t count) const {
    return Str(StrView(ptr(), length_).substr(start, count));
}

std::size_t Str::rfind(char c) const {
    for (std::size_t i = length_; i-- > 0;)
        if (ptr()[i] == c) return i;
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

Str operator+(const char* a, const Str& b) { return concat(a, b); }

Str operator+(const Str& a, char b) { return concat(a, StrView(&b, 1)); }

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
    cstd::memmove(fault_message, message, length);
    fault_message[length] = 0;
    Guard* guard = innermost;
    if (!guard) {
        std::fprintf(stderr, "faultline: %s\n", fault_message);
        cstd::abort();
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

void internal_error(const char* message) { fault(message, cstd::strlen(message)); }

void internal_error(Str message) {
    {
        // Copied out first and freed here: nothing runs this string's destructor after the jump.
        Str dying = faultline::move(message);
        std::size_t length = dying.size() < sizeof fault_message ? dying.size() : sizeof fault_message - 1;
        cstd::memcpy(fault_message, dying.data(), length);
        fault_message[length] = 0;
    }
    fault(fault_message, cstd::strlen(fault_message));
}

void out_of_memory() { internal_error("internal error: out of memory in the derive"); }

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define FAULTLINE_NO_ARENA 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAULTLINE_NO_ARENA 1
#endif
#endif

// Small and medium blocks come from chunks, one free list per size class; a block given
// back is reused for the next of its class. Larger blocks (long token lists, the input)
// come from malloc behind a header that links them, so that the arena can free any still
// held.
constexpr std::size_t GRAIN = 16;
constexpr std::size_t SMALL_MAX = 512;
// Blocks above SMALL_MAX up to MEDIUM_MAX come from chunks too, in classes of powers of
// two: growing token lists free such blocks at every doubling, and a class that wide is
// reused by the next list to grow past the same size (classes 16 bytes apart were not,
// and a very large derive touched three times the memory).
constexpr std::size_t MEDIUM_MAX = 8192;
constexpr std::size_t MEDIUM_CLASSES = 4;  // 1, 2, 4 and 8 KB
constexpr std::size_t CHUNK = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};
struct alignas(16) Big {
    Big* prev;
    Big* next;
};
struct Chunk {
    Chunk* next;
};

// Chunks kept for this thread's next derive call, up to SPARE_MAX: a crate runs the derive
// once per type, and each call would otherwise take its chunks from malloc and give them
// back. Freed when the thread ends.
constexpr std::size_t SPARE_MAX = 16;
struct Spares {
    Chunk* head = nullptr;
    std::size_t count = 0;

    Chunk* take() {
        Chunk* chunk = head;
        if (chunk) {
            head = chunk->next;
            --count;
        }
        return chunk;
    }
    // Whether `chunk` was kept.
    bool keep(Chunk* chunk) {
        if (count == SPARE_MAX) return false;
        chunk->next = head;
        head = chunk;
        ++count;
        return true;
    }
    ~Spares() {
        while (Chunk* chunk = take()) cstd::free(chunk);
    }
};
thread_local Spares spares;

struct Arena {
    char* cursor = nullptr;
    char* limit = nullptr;
    Chunk* chunks = nullptr;
    FreeBlock* free[SMALL_MAX / GRAIN + MEDIUM_CLASSES] = {};
    Big bigs{&bigs, &bigs};

    // Above SMALL_MAX: the class of a block of `bytes` (at most MEDIUM_MAX) and its size.
    static std::size_t medium_class(std::size_t bytes, std::size_t& size) {
        std::size_t k = SMALL_MAX / GRAIN;
        for (size = 2 * SMALL_MAX; size < bytes; size *= 2) ++k;
        return k;
    }

    // The commonest case, inline in `allocate`: a small block from its free list or the
    // chunk; null when it is not that case.
    FAULTLINE_INLINE void* take_small(std::size_t bytes) {
        // Unsigned: 0 wraps past SMALL_MAX, to the general case.
        if (bytes - 1 < SMALL_MAX) {
            std::size_t k = (bytes - 1) / GRAIN;
            if (FreeBlock* b = free[k]) {
                free[k] = b->next;
                return b;
            }
            std::size_t size = (k + 1) * GRAIN;
            if (static_cast<std::size_t>(limit - cursor) >= size) {
                void* block = cursor;
                cursor += size;
                return block;
            }
        }
        return nullptr;
    }
    void* take(std::size_t bytes) {
        std::size_t k, size;
        if (bytes <= SMALL_MAX) {
            k = bytes == 0 ? 0 : (bytes - 1) / GRAIN;
            size = (k + 1) * GRAIN;
        } else if (bytes <= MEDIUM_MAX) {
            k = medium_class(bytes, size);
        } else {
            if (bytes > std::size_t(-1) - sizeof(Big)) return nullptr;
            void* p = cstd::malloc(sizeof(Big) + bytes);
            if (!p) return nullptr;
            Big* big = static_cast<Big*>(p);
            big->prev = &bigs;
            big->next = bigs.next;
            bigs.next->prev = big;
            bigs.next = big;
            return big + 1;
        }
        if (FreeBlock* b = free[k]) {
            free[k] = b->next;
            return b;
        }
        if (static_cast<std::size_t>(limit - cursor) < size) {
            void* p = spares.take();
            if (!p) p = cstd::malloc(CHUNK);
            if (!p) return nullptr;
            Chunk* chunk = static_cast<Chunk*>(p);
            chunk->next = chunks;
            chunks = chunk;
            // The chunk's header takes one grain, so that blocks stay 16-byte aligned.
            cursor = static_cast<char*>(p) + GRAIN;
            limit = static_cast<char*>(p) + CHUNK;
        }
        void* block = cursor;
        cursor += size;
        return block;
    }

    // Inline in `release`, its one caller: a call less per block given back.
    FAULTLINE_INLINE void give(void* block, std::size_t bytes) {
        std::size_t k, size;
        if (bytes <= SMALL_MAX) {
            k = bytes == 0 ? 0 : (bytes - 1) / GRAIN;
        } else if (bytes <= MEDIUM_MAX) {
            k = medium_class(bytes, size);
        } else {
            Big* big = static_cast<Big*>(block) - 1;
            big->prev->next = big->next;
            big->next->prev = big->prev;
            cstd::free(big);
            return;
        }
        FreeBlock* b = static_cast<FreeBlock*>(block);
        b->next = free[k];
        free[k] = b;
    }

    ~Arena() {
        for (Big* big = bigs.next; big != &bigs;) {
            Big* next = big->next;
            cstd::free(big);
            big = next;
        }
        while (chunks) {
            Chunk* next = chunks->next;
            if (!spares.keep(chunks)) cstd::free(chunks);
            chunks = next;
        }
    }
};

thread_local Arena* arena = nullptr;

}  // namespace

bool in_arena() { return arena != nullptr; }

void* try_allocate(std::size_t bytes) {
    if (Arena* a = arena) return a->take(bytes);
    return cstd::malloc(bytes == 0 ? 1 : bytes);
}

void* allocate(std::size_t bytes) {
    if (Arena* a = arena)
        if (void* block = a->take_small(bytes)) return block;
    void* p = try_allocate(bytes);
    if (!p) out_of_memory();
    return p;
}

void* try_regrow(void* data, std::size_t used, std::size_t data_bytes, std::size_t count, std::size_t size) {
    if (count > std::size_t(-1) / size) return nullptr;
    void* fresh = try_allocate(count * size);
    if (!fresh) return nullptr;
    if (used != 0) cstd::memcpy(fresh, data, used);
    if (data) release(data, data_bytes);
    return fresh;
}

void release(void* block, std::size_t bytes) {
    if (Arena* a = arena)
        a->give(block, bytes);
    else
        cstd::free(block);
}

void* leave_arena() {
    Arena* held = arena;
    arena = nullptr;
    return held;
}
void enter_arena(void* held) { arena = static_cast<Arena*>(held); }

#ifdef FAULTLINE_NO_ARENA
ArenaScope::ArenaScope() : arena_(nullptr), outer_(nullptr) {}
ArenaScope::~ArenaScope() {}
#else
ArenaScope::ArenaScope() : arena_(nullptr), outer_(arena) {
    void* p = cstd::malloc(sizeof(Arena));
    if (!p) return;  // then plain malloc serves
    arena_ = p;
    arena = new (p) Arena;
}
ArenaScope::~ArenaScope() {
    if (!arena_) return;
    static_cast<Arena*>(arena_)->~Arena();
    cstd::free(arena_);
    arena = static_cast<Arena*>(outer_);
}
#endif

}  // namespace faultline
