#include "flat_set.hpp"

#include <cstring>

namespace faultline {

void merge_runs(char* items, std::size_t a, std::size_t b, std::size_t end, std::size_t elem,
                bool (*less)(const void*, const void*)) {
    std::size_t bytes = (end - a) * elem;
    char* scratch = static_cast<char*>(allocate(bytes));
    std::size_t i = a, j = b;
    char* out = scratch;
    while (i < b && j < end) {
        bool right = less(items + j * elem, items + i * elem);
        std::memcpy(out, items + (right ? j++ : i++) * elem, elem);
        out += elem;
    }
    // What is left of the left run moves up behind the merged part; the right run's rest
    // is already in place.
    std::size_t merged = static_cast<std::size_t>(out - scratch) / elem;
    if (i < b) std::memmove(items + (a + merged) * elem, items + i * elem, (b - i) * elem);
    std::memcpy(items + a * elem, scratch, merged * elem);
    release(scratch, bytes);
}

}  // namespace faultline
