// A sorted set kept in vectors. It iterates in the same order as std::set and keeps each
// value once, but costs a fraction of the red-black tree to compile, which every user of
// the derive pays for on a clean build.
//
// The values sit in one vector as consecutive sorted runs whose sizes at least double
// from the newest to the oldest: an insertion appends a run of one and merges it with
// neighbours of similar size, so each value is moved a logarithmic number of times, not
// once per later insertion as in one sorted vector (a struct with 30,000 fields spent
// seconds shifting). Iteration merges the runs into one, in place.
#pragma once

#include "syntax/core.hpp"
#include "syntax/cstd.hpp"
#include "syntax/vec.hpp"

namespace faultline {

// Merges the newest of the sorted runs (beginning at `starts`) of `size` values `elem`
// bytes each, moved as bytes and compared by `less`, with the ones before while they are
// no more than twice its size, or all of them into one when `all`: one merge for every
// relocatable element type.
void settle_runs(char* items, std::size_t size, Vec<std::size_t>& starts, std::size_t elem,
                 bool (*less)(const void*, const void*), bool all);

// A lookup in the sorted runs (beginning at `starts`) of `size` values `elem` bytes each:
// the position of the value equal to `value` when `exact`, else of the least value not
// less than it; `size` for none. One search for every relocatable element type.
std::size_t search_runs(const char* items, std::size_t size, const std::size_t* starts, std::size_t runs,
                        const void* value, std::size_t elem, bool (*less)(const void*, const void*), bool exact);

template <typename T>
class FlatSet {
   public:
    using relocatable = void;  // syntax/core.hpp
    using value_type = T;
    using iterator = const T*;
    using const_iterator = const T*;

    FlatSet() = default;
    FlatSet(std::initializer_list<T> values) {
        for (const T& v : values) insert(v);
    }

    // Whether `value` was not there before.
    bool insert(T value) {
        // Most sets here hold one or two values: the first needs no search.
        if (!items_.empty() && contains(value)) return false;
        starts_.push_back(items_.size());
        items_.push_back(faultline::move(value));
        if constexpr (is_relocatable_v<T>) {
            settle_runs(reinterpret_cast<char*>(items_.data()), items_.size(), starts_, sizeof(T), &less, false);
        } else {
            while (starts_.size() > 1 && run_size(starts_.size() - 2) <= 2 * run_size(starts_.size() - 1))
                merge_last_two();
        }
        return true;
    }
    bool contains(const T& value) const {
        if constexpr (is_relocatable_v<T>) {
            return search_runs(reinterpret_cast<const char*>(items_.data()), items_.size(), starts_.data(),
                               starts_.size(), &value, sizeof(T), &less, true) != items_.size();
        } else {
            for (std::size_t r = 0; r < starts_.size(); ++r) {
                std::size_t at = lower_bound(r, value);
                if (at < run_end(r) && !(value < items_[at])) return true;
            }
            return false;
        }
    }
    // The least item not less than `value`, or end(). A lookup leaves the runs as they
    // are, so a map built by lookup-then-insert stays linear; the result is for reading
    // and for comparing with end(), not a position to iterate on from.
    const T* find_not_less(const T& value) const {
        if constexpr (is_relocatable_v<T>) {
            return items_.data() + search_runs(reinterpret_cast<const char*>(items_.data()), items_.size(),
                                               starts_.data(), starts_.size(), &value, sizeof(T), &less, false);
        } else {
            const T* best = end();
            for (std::size_t r = 0; r < starts_.size(); ++r) {
                std::size_t at = lower_bound(r, value);
                if (at < run_end(r) && (best == end() || items_[at] < *best)) best = items_.data() + at;
            }
            return best;
        }
    }

    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    // Merging never reallocates, so end() is the same before and after begin().
    const T* begin() const {
        flatten();
        return items_.data();
    }
    const T* end() const { return items_.data() + items_.size(); }
    bool operator==(const FlatSet& other) const {
        flatten();
        other.flatten();
        return items_ == other.items_;
    }
    bool operator!=(const FlatSet& other) const { return !(*this == other); }

   private:
    std::size_t run_end(std::size_t r) const { return r + 1 < starts_.size() ? starts_[r + 1] : items_.size(); }
    std::size_t run_size(std::size_t r) const { return run_end(r) - starts_[r]; }

    // The first position in run `r` whose item is not less than `value`.
    FAULTLINE_INLINE std::size_t lower_bound(std::size_t r, const T& value) const {
        std::size_t lo = starts_[r], hi = run_end(r);
        while (lo < hi) {
            std::size_t mid = lo + (hi - lo) / 2;
            if (items_[mid] < value)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    static bool less(const void* a, const void* b) { return *static_cast<const T*>(a) < *static_cast<const T*>(b); }

    // Runs never share a value, so the merge only interleaves.
    void merge_last_two() const {
        std::size_t a = starts_[starts_.size() - 2], b = starts_.back(), end = items_.size();
        starts_.pop_back();
        Vec<T> scratch;
        scratch.reserve(end - a);
        std::size_t i = a, j = b;
        while (i < b && j < end) scratch.push_back(faultline::move(items_[j] < items_[i] ? items_[j++] : items_[i++]));
        while (i < b) scratch.push_back(faultline::move(items_[i++]));
        while (j < end) scratch.push_back(faultline::move(items_[j++]));
        for (std::size_t k = 0; k < scratch.size(); ++k) items_[a + k] = faultline::move(scratch[k]);
    }
    void flatten() const {
        if constexpr (is_relocatable_v<T>) {
            settle_runs(reinterpret_cast<char*>(items_.data()), items_.size(), starts_, sizeof(T), &less, true);
        } else {
            while (starts_.size() > 1) merge_last_two();
        }
    }

    // Mutable: merging the runs for iteration changes no value, only where it sits.
    mutable Vec<T> items_;
    mutable Vec<std::size_t> starts_;  // where each run begins, oldest first
};

}  // namespace faultline
