// The set against std::set: same members in the same order, the same answer from every
// insertion and lookup, whatever order the values arrive in and however lookups, copies
// and iteration interleave with insertions.
#include "flat_set.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace faultline {
namespace {

std::vector<int> members(const FlatSet<int>& s) { return std::vector<int>(s.begin(), s.end()); }
std::vector<int> members(const std::set<int>& s) { return std::vector<int>(s.begin(), s.end()); }

TEST(FlatSet, BehavesAsAnOrderedSet) {
    struct Case {
        const char* name;
        int count;
        int modulus;  // values repeat once the count passes it
        std::uint32_t seed;
    };
    const Case cases[] = {
        {"ascending", 3000, 1 << 30, 0},
        {"descending", 3000, 1 << 30, 1},
        {"scattered with repeats", 5000, 700, 2},
        {"scattered, all distinct", 5000, 1 << 30, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlatSet<int> flat;
        std::set<int> tree;
        std::uint32_t state = c.seed * 2654435761u + 1;
        for (int i = 0; i < c.count; ++i) {
            state = state * 1664525u + 1013904223u;
            int v = c.seed == 0 ? i : c.seed == 1 ? c.count - i : static_cast<int>(state >> 8) % c.modulus;
            ASSERT_EQ(flat.insert(v), tree.insert(v).second) << v;
            // A lookup between insertions, as a map built by lookup-then-insert makes.
            int probe = v + 1;
            const int* found = flat.find_not_less(probe);
            auto expected = tree.lower_bound(probe);
            ASSERT_EQ(found == flat.end(), expected == tree.end()) << probe;
            if (expected != tree.end()) {
                ASSERT_EQ(*found, *expected);
            }
            ASSERT_TRUE(flat.contains(v));
            ASSERT_EQ(flat.size(), tree.size());
            if (i % 997 == 0) {
                FlatSet<int> copy = flat;
                ASSERT_EQ(members(copy), members(tree));
                ASSERT_TRUE(copy == flat);
            }
        }
        EXPECT_EQ(members(flat), members(tree));
        EXPECT_FALSE(flat.contains(-1));
    }
}

TEST(FlatSet, PairsFindTheFirstOfAKey) {
    // The form the engine uses as a map: key and position, the first position sorting first.
    FlatSet<std::pair<std::string, std::size_t>> index;
    const char* keys[] = {"b", "a", "c", "a", "b"};
    for (std::size_t i = 0; i < 5; ++i) index.insert({keys[i], i});
    const auto* a = index.find_not_less({"a", 0});
    ASSERT_NE(a, index.end());
    EXPECT_EQ(*a, (std::pair<std::string, std::size_t>{"a", 1}));
    const auto* d = index.find_not_less({"d", 0});
    EXPECT_EQ(d, index.end());
}

}  // namespace
}  // namespace faultline
