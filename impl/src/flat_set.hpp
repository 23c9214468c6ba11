// A sorted set kept in one vector. It iterates in the same order as std::set and keeps
// each value once, but costs a fraction of the red-black tree to compile, which every
// user of the derive pays for on a clean build.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace faultline {

template <typename T>
class FlatSet {
   public:
    using value_type = T;
    using iterator = const T*;
    using const_iterator = const T*;

    FlatSet() = default;
    FlatSet(std::initializer_list<T> values) {
        for (const T& v : values) insert(v);
    }

    // Whether `value` was not there before.
    bool insert(T value) {
        std::size_t at = lower_bound(value);
        if (at < items_.size() && !(value < items_[at])) return false;
        // Appended, then moved down into place: no other vector member to instantiate.
        items_.push_back(std::move(value));
        for (std::size_t i = items_.size() - 1; i > at; --i) std::swap(items_[i], items_[i - 1]);
        return true;
    }
    bool contains(const T& value) const {
        std::size_t at = lower_bound(value);
        return at < items_.size() && !(value < items_[at]);
    }
    // The first item not less than `value`, or end().
    const T* find_not_less(const T& value) const { return begin() + lower_bound(value); }

    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + items_.size(); }
    bool operator==(const FlatSet& other) const { return items_ == other.items_; }
    bool operator!=(const FlatSet& other) const { return !(items_ == other.items_); }

   private:
    // The first position whose item is not less than `value`.
    std::size_t lower_bound(const T& value) const {
        std::size_t lo = 0, hi = items_.size();
        while (lo < hi) {
            std::size_t mid = lo + (hi - lo) / 2;
            if (items_[mid] < value)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    std::vector<T> items_;
};

}  // namespace faultline
