/*
 * Merges and searches the sorted runs behind FlatSet as raw bytes, with the element size and
 * comparison passed in. An insertion appends a run of one and calls settle_runs, which merges
 * backwards from the newest; iteration and equality ask it for a single run. Lookups go run by
 * run, so they need no merge first.
 */
#include "flat_set.hpp"

#include "syntax/cstd.hpp"

namespace faultline {

namespace flat_set_local {

// Interleaves the sorted runs [a, b) and [b, end).
void merge_runs(char* items, std::size_t a, std::size_t b, std::size_t end, std::size_t elem,
                bool (*less)(const void*, const void*)) {
    std::size_t bytes = (end - a) * elem;
    char* scratch = static_cast<char*>(allocate(bytes));
    std::size_t i = a, j = b;
    char* out = scratch;
    while (i < b && j < end) {
        bool right = less(items + j * elem, items + i * elem);
        cstd::memcpy(out, items + (right ? j++ : i++) * elem, elem);
        out += elem;
    }
    // What is left of the left run moves up behind the merged part; the right run's rest
    // is already in place.
    std::size_t merged = static_cast<std::size_t>(out - scratch) / elem;
    // Must precede the copy back, which would overwrite left items not yet moved: with [1, 5, 6]
    // and [2], 5 and 6 shift up one place before 1, 2 land.
    if (i < b) cstd::memmove(items + (a + merged) * elem, items + i * elem, (b - i) * elem);
    cstd::memcpy(items + a * elem, scratch, merged * elem);
    release(scratch, bytes);
}

}  // namespace flat_set_local

void settle_runs(char* items, std::size_t size, Vec<std::size_t>& starts, std::size_t elem,
                 bool (*less)(const void*, const void*), bool all) {
    while (starts.size() > 1) {
        std::size_t n = starts.size(), a = starts[n - 2], b = starts[n - 1];
        // Runs of 3, 1 and 1 become 3 and 2, then 5, since 3 is not above 4; 3 and 1 stay apart.
        if (!all && b - a > 2 * (size - b)) return;
        starts.pop_back();
        flat_set_local::merge_runs(items, a, b, size, elem, less);
    }
}

std::size_t search_runs(const char* items, std::size_t size, const std::size_t* starts, std::size_t runs,
                        const void* value, std::size_t elem, bool (*less)(const void*, const void*), bool exact) {
    std::size_t best = size;
    for (std::size_t r = 0; r < runs; ++r) {
        std::size_t lo = starts[r], hi = r + 1 < runs ? starts[r + 1] : size, end = hi;
        while (lo < hi) {
            std::size_t mid = lo + (hi - lo) / 2;
            if (less(items + mid * elem, value))
                lo = mid + 1;
            else
                hi = mid;
        }
        // The whole run is less than the value, so it has no candidate.
        if (lo == end) continue;
        if (exact) {
            // Neither is less than the other, which makes them equal.
            if (!less(value, items + lo * elem)) return lo;
        } else if (best == size || less(items + lo * elem, items + best * elem)) {
            best = lo;
        }
    }
    return best;
}

}  // namespace faultline
